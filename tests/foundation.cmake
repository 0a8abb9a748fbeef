hc_test(test_gdi SOURCES test_gdi.cpp LIBS hc_gdi LABELS "threads")
hc_test(test_fourier SOURCES test_fourier.cpp LIBS hc_fourier LABELS "threads")
hc_test(test_picture SOURCES test_picture.cpp LIBS hc_picture hc_assets)
# How a status bar shares its width among its parts.
hc_test(test_status_layout SOURCES test_status_layout.cpp LIBS hc_status_layout)

hc_test(test_form_runtime SOURCES test_form_runtime.cpp LIBS hc_form Qt6::Widgets
        ENV "QT_QPA_PLATFORM=offscreen")

# Support for tests that run the real program on the virtual screen.
add_library(hc_test_screen STATIC support/screen.cpp support/screen.h support/window_layout.cpp
                                  support/window_layout.h)
target_include_directories(hc_test_screen PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hc_test_screen PUBLIC X11::X11 X11::Xtst hc_window_definition)
hc_warnings(hc_test_screen)

# The language the program speaks: the locale rule and the texts' hook (pure), and the compiled
# catalogues as the program loads them.
hc_test(test_language SOURCES test_language.cpp LIBS hc_text)
hc_test(test_translations SOURCES test_translations.cpp
        LIBS hc_translations hc_command_line hc_level Qt6::Core)
# Every marked text has a finished translation in every catalogue, and no catalogue is behind the
# code.
add_test(NAME translations_complete
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_translations.sh
                 $<TARGET_FILE:Qt6::lupdate> $<TARGET_FILE:Qt6::lrelease>
                 ${CMAKE_CURRENT_BINARY_DIR}/translations-check ${HC_LUPDATE_OPTIONS}
                 -- ${HC_TS_FILES} -- ${HC_MARKED_SOURCES})
