# The Debian package of the build tree (cpack builds only what is out of date first):
#     cpack -G DEB --config <build>/CPackConfig.cmake
# It holds what the install holds, under /usr, with the hack in /usr/libexec/xscreensaver where
# Debian's XScreenSaver looks for hacks, and Debian's own files in /usr/share/doc/vexascr: the
# copyright (machine-readable) and changelog.Debian.gz. The Maintainer and the Homepage are the
# build's VEXA_PACKAGE_MAINTAINER and VEXA_HOME_PAGE (CMakeLists.txt): a packager sets them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexascr)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ostrel")
set(CPACK_PACKAGE_CONTACT "${VEXA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VEXA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D text screen saver for X11")
set(CPACK_PACKAGE_DESCRIPTION
"Morvane shows short messages as solid, lit 3D text that turns and zooms on a
black screen, changing message and colour from time to time and slowing down
in a daily period of your choice. It runs under XScreenSaver or from any
locker helper such as xss-lock or xautolock, shows a live preview inside a
host window, and has a settings dialog in the desktop's settings menu.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VEXA_HOME_PAGE}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries come from dpkg-shlibdeps; the fonts are looked up by name at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2 | fonts-liberation")
# An OpenGL driver (llvmpipe at least), xdg-open for the help and the Support page's links, and
# Qt's wayland platform for the dialog on a Wayland session.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, xdg-utils, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver, xss-lock, xautolock")

# Debian's files of the package, made here and put in by the script below, and README.Debian:
# how a user lists the saver in XScreenSaver. The changelog's date
# is this version's release date, so that the package is the same from one build to the next.
set(VEXA_PACKAGE_FULL_VERSION "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(VEXA_PACKAGE_DATE "Thu, 24 Dec 2026 12:00:00 +0000")
set(CPACK_VEXA_DEBIAN_DOCS ${CMAKE_BINARY_DIR}/packaging/debian)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${CPACK_VEXA_DEBIAN_DOCS}/copyright
               @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in
               ${CPACK_VEXA_DEBIAN_DOCS}/changelog.Debian @ONLY)
set(CPACK_VEXA_README ${PROJECT_SOURCE_DIR}/packaging/README.Debian)
set(CPACK_VEXA_LINTIAN_OVERRIDES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides)
set(CPACK_VEXA_STRIP ${CMAKE_STRIP})
set(CPACK_VEXA_PROGRAMS ${CMAKE_INSTALL_BINDIR}/vexascr ${VEXA_GUARDIAN_DIR}/vexascr-restore)

# After the staging install: the manual pages compressed and Debian's files put in.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageDebianFiles.cmake)
include(CPack)
