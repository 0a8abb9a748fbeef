# Installation into the standard freedesktop places under CMAKE_INSTALL_PREFIX, and the Debian
# package that CPack builds from the same rules:
#   cmake --install <build> [--prefix <dir>] [--strip]
#   cpack -G DEB --config <build>/CPackConfig.cmake         (in <build>, after building)
include(GNUInstallDirs)

add_subdirectory(${PROJECT_SOURCE_DIR}/app/desktop ${PROJECT_BINARY_DIR}/app/desktop)

set(hc_desktop_dir ${PROJECT_SOURCE_DIR}/app/desktop)
install(TARGETS headset-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${hc_desktop_dir}/headset-check.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${HC_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${hc_desktop_dir}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Debian package. The shared libraries the program links come from dpkg-shlibdeps (exact
# package names and minimum versions); what it only loads at run time is listed by hand: the
# Wayland platform plugin (the X11 one comes with libqt6gui6) and a font with Chinese glyphs,
# without which every label of the window is empty boxes. Nothing is done at install or removal
# time, so the package has no maintainer scripts and removing it leaves no file behind.
set(HC_PACKAGE_MAINTAINER "headset-check developers" CACHE STRING
                                                           "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME headset-check)
set(CPACK_PACKAGE_VENDOR "headset-check developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "One small window with three checks: a left, right and both-channels voice test for\n"
    "headphones or speakers, a live oscilloscope and 64-band spectrum of the microphone, and a\n"
    "two-second record-and-play-back test. Chinese user interface.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HC_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland, fonts-wqy-microhei | fonts-noto-cjk")
# Qt's own texts in Chinese; without them the program's texts stay Chinese, a few of Qt's English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
