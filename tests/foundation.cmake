# A private virtual screen for the tests that show real windows: the display number is derived
# from the build tree, so two build trees can run their tests at the same time.
string(MD5 hc_tree_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${hc_tree_hash}" 0 3 hc_tree_hex)
math(EXPR HC_X_DISPLAY "0x${hc_tree_hex} % 800 + 100")
set(HC_X_ENV "DISPLAY=:${HC_X_DISPLAY}")
add_test(NAME xvfb_start COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/xvfb start ${HC_X_DISPLAY}
                                 ${CMAKE_CURRENT_BINARY_DIR}/xvfb)
add_test(NAME xvfb_stop COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/xvfb stop ${HC_X_DISPLAY}
                                ${CMAKE_CURRENT_BINARY_DIR}/xvfb)
set_tests_properties(xvfb_start PROPERTIES FIXTURES_SETUP xvfb)
set_tests_properties(xvfb_stop PROPERTIES FIXTURES_CLEANUP xvfb)

hc_test(test_gdi SOURCES test_gdi.cpp LIBS hc_gdi LABELS "threads")
hc_test(test_fourier SOURCES test_fourier.cpp LIBS hc_fourier LABELS "threads")
hc_test(test_picture SOURCES test_picture.cpp LIBS hc_picture hc_assets)
hc_test(test_form_runtime SOURCES test_form_runtime.cpp LIBS hc_form Qt6::Widgets
        ENV "QT_QPA_PLATFORM=offscreen")

# Support for tests that run the real program on the virtual screen.
add_library(hc_test_screen STATIC support/screen.cpp support/screen.h support/window_layout.cpp
                                  support/window_layout.h)
target_include_directories(hc_test_screen PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hc_test_screen PUBLIC X11::X11 X11::Xtst hc_window_definition)
hc_warnings(hc_test_screen)
