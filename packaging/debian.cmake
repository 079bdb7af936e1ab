# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made by CPack from the installed layout (`make deb`
# configures a clean build with the prefix /usr and runs cpack there).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kelvo developers")
set(CPACK_PACKAGE_CONTACT "Kelvo developers <kelvo@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kelvo developers <kelvo@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# The package's description: its first line is the synopsis, the rest the
# extended description, whose blank lines CPack writes as " .".
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/description.txt KELVO_DESCRIPTION)
string(FIND "${KELVO_DESCRIPTION}" "\n" KELVO_SYNOPSIS_END)
string(SUBSTRING "${KELVO_DESCRIPTION}" 0 ${KELVO_SYNOPSIS_END} CPACK_PACKAGE_DESCRIPTION_SUMMARY)
math(EXPR KELVO_SYNOPSIS_END "${KELVO_SYNOPSIS_END} + 1")
string(SUBSTRING "${KELVO_DESCRIPTION}" ${KELVO_SYNOPSIS_END} -1 KELVO_DESCRIPTION)
string(STRIP "${KELVO_DESCRIPTION}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)

# The libraries the programs link come from dpkg-shlibdeps; what they load at
# run time is invisible to it: Qt's image-format plugins (the pictures people
# keep), Qt's own Japanese texts and a font that has Japanese glyphs, and the
# JPEG XL and HEIF libraries, opened when the first such picture is (with
# the sonames formatlibrary's callers name). Qt's X11 platform plugin comes
# with libqt6gui6 itself on Debian 12, which the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-image-formats-plugins, qt6-translations-l10n, fonts-ipafont-gothic | fonts-japanese-gothic, libheif1 (>= 1.15), libjxl0.7")
# What the desktops keep their wallpaper in, and their own tools to read it
# back: GNOME, Cinnamon and MATE through dconf, XFCE's xfconf, LXQt and LXDE's
# pcmanfm.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS
    "dconf-gsettings-backend, gsettings-desktop-schemas, libglib2.0-bin, xfconf, pcmanfm-qt | pcmanfm")
# swaybg draws the background on sway and the other wlroots compositors,
# which draw none of their own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "swaybg")

# The autostart entry lives under /etc: the package keeps it as a
# configuration file. The maintainer scripts are Kelvo's own: CPack's would
# call ldconfig for a library under usr/lib that the linker never looks up.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/conffiles.in ${CMAKE_CURRENT_BINARY_DIR}/control/conffiles @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/control/conffiles
                                       ${CMAKE_CURRENT_SOURCE_DIR}/maintainer/postinst
                                       ${CMAKE_CURRENT_SOURCE_DIR}/maintainer/postrm)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/stripcomments.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
