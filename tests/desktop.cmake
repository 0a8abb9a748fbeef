# Tests of the installed desktop integration: menu entry, metainfo, package, Wayland.
#
# desktop_install and desktop_package install from this very build tree, so they run after a full
# build, as ctest does. They only look at files, so the sanitizer trees leave them out.
find_program(HC_DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
find_program(HC_APPSTREAMCLI appstreamcli REQUIRED)
find_program(HC_DPKG_DEB dpkg-deb REQUIRED)
find_program(HC_LINTIAN lintian REQUIRED)
find_program(HC_WESTON weston REQUIRED)
pkg_check_modules(WESTON REQUIRED IMPORTED_TARGET libweston-10 libweston-desktop-10)

set(HC_DESKTOP_DIR ${CMAKE_CURRENT_BINARY_DIR}/desktop)
set(hc_expected_files ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/desktop-expected-files)

add_test(NAME desktop_install
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/test_desktop_install.sh ${PROJECT_BINARY_DIR}
                 ${HC_DESKTOP_DIR}/install ${hc_expected_files})
add_test(NAME desktop_package
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/test_desktop_package.sh ${PROJECT_BINARY_DIR}
                 ${HC_DESKTOP_DIR}/package ${hc_expected_files} ${PROJECT_VERSION}
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(desktop_install desktop_package PROPERTIES LABELS "desktop;no-sanitize"
                                                                TIMEOUT 120)

# The compositor reports windows and closes them through this plug-in, loaded into weston. weston
# itself is not built with sanitizers, and a sanitized module could not be loaded into it.
add_library(weston_window_control MODULE fixtures/weston_window_control.c)
set_target_properties(weston_window_control PROPERTIES PREFIX "" C_STANDARD 11)
target_link_libraries(weston_window_control PRIVATE PkgConfig::WESTON)
target_compile_options(weston_window_control PRIVATE -Wall -Wextra)
if(HC_SANITIZE)
    target_compile_options(weston_window_control PRIVATE -fno-sanitize=all)
    target_link_options(weston_window_control PRIVATE -fno-sanitize=all)
endif()

# The real program under a headless weston of its own (runtime folder and socket in this tree)
# with Qt's Wayland platform, against the private sound server.
hc_test(test_desktop_wayland SOURCES test_desktop_wayland.cpp
        LIBS hc_test_sound hc_window_definition hc_assets
        LABELS "desktop;e2e" SOUND WHOLE)
target_compile_definitions(test_desktop_wayland PRIVATE
    HC_PROGRAM_PATH="$<TARGET_FILE:headset-check>"
    HC_WESTON_PATH="${HC_WESTON}"
    HC_WESTON_MODULE="$<TARGET_FILE:weston_window_control>"
    HC_WAYLAND_DIR="${HC_DESKTOP_DIR}/wayland")
add_dependencies(test_desktop_wayland headset-check weston_window_control)
