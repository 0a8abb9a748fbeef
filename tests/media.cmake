# Tests of the embedded media. The test compares the embedded arrays with the committed files,
# so it is told where the source tree keeps them.
hc_test(test_media SOURCES test_media.cpp LIBS hc_assets hc_picture hc_wav)
target_compile_definitions(test_media PRIVATE HC_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets")
