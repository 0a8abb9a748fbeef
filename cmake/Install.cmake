# Installation into the standard freedesktop places under CMAKE_INSTALL_PREFIX, and the Debian
# package that CPack builds from the same rules:
#   cmake --install <build> [--prefix <dir>] [--strip]
#   cpack -G DEB --config <build>/CPackConfig.cmake         (in <build>, after building)
include(GNUInstallDirs)

set(HC_PACKAGE_CONTACT "headset-check developers <headset-check@users.noreply.github.com>"
    CACHE STRING "Maintainer of the Debian package and contact in its changelog and copyright")

set(hc_desktop_dir ${PROJECT_SOURCE_DIR}/app/desktop)
install(TARGETS headset-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${hc_desktop_dir}/headset-check.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${HC_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${hc_desktop_dir}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${HC_MANUAL_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${HC_MANUAL_PAGE_ZH}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1)

# The changelog and the copyright file in the places and formats Debian's policy asks for. The
# changelog's date is the release date, not the build's, so rebuilding gives the same package;
# gzip -n leaves the file's name and time out of the header for the same reason.
function(hc_rfc2822_date out iso_date)
    if(NOT iso_date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
        message(FATAL_ERROR "not a YYYY-MM-DD date: ${iso_date}")
    endif()
    set(year ${CMAKE_MATCH_1})
    set(day_text ${CMAKE_MATCH_3})
    # Leading zeros would make math() read octal.
    string(REGEX REPLACE "^0" "" month ${CMAKE_MATCH_2})
    string(REGEX REPLACE "^0" "" day ${day_text})
    # Sakamoto's day of the week, 0 = Sunday: lintian and dpkg-parsechangelog flag a wrong one.
    set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    math(EXPR index "${month} - 1")
    list(GET offsets ${index} offset)
    set(y ${year})
    if(month LESS 3)
        math(EXPR y "${y} - 1")
    endif()
    math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET weekdays ${weekday} weekday_name)
    list(GET months ${index} month_name)
    set(${out} "${weekday_name}, ${day_text} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()
hc_rfc2822_date(hc_changelog_date "${HC_RELEASE_DATE}")
set(hc_package_doc_dir ${PROJECT_BINARY_DIR}/package-doc)
configure_file(cmake/debian/changelog.in ${hc_package_doc_dir}/changelog @ONLY)
configure_file(cmake/debian/copyright.in ${hc_package_doc_dir}/copyright @ONLY)
add_custom_command(OUTPUT ${hc_package_doc_dir}/changelog.gz
                   COMMAND gzip -9 -n -k -f changelog
                   DEPENDS ${hc_package_doc_dir}/changelog
                   WORKING_DIRECTORY ${hc_package_doc_dir} VERBATIM)
add_custom_target(hc_package_doc ALL DEPENDS ${hc_package_doc_dir}/changelog.gz)
install(FILES ${hc_package_doc_dir}/changelog.gz ${hc_package_doc_dir}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian package. The shared libraries the program links come from dpkg-shlibdeps (exact
# package names and minimum versions); what it only loads at run time is listed by hand: the
# Wayland platform plugin (the X11 one comes with libqt6gui6) and a font with Chinese glyphs,
# without which every label of the window is empty boxes. Nothing is done at install or removal
# time, so the package has no maintainer scripts and removing it leaves no file behind.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME headset-check)
set(CPACK_PACKAGE_VENDOR "headset-check developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Debian's tools show the description in 80 columns: no line longer than that.
set(CPACK_PACKAGE_DESCRIPTION
    "One small window with three checks: a left, right and both-channels voice\n"
    "test for headphones or speakers, a live oscilloscope and 64-band spectrum of\n"
    "the microphone, and a two-second record-and-play-back test. Chinese user\n"
    "interface.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "${HC_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HC_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland, fonts-wqy-microhei | fonts-noto-cjk")
# Qt's own texts in Chinese; without them the program's texts stay Chinese, a few of Qt's English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
