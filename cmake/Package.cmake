# The Debian package of the build tree (cpack builds only what is out of date first):
#     cpack -G DEB --config <build>/CPackConfig.cmake
# It holds what the install holds, under /usr, with the hack in /usr/libexec/xscreensaver where
# Debian's XScreenSaver looks for hacks.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexascr)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ostrel")
set(CPACK_PACKAGE_CONTACT "Vexa maintainers <${VEXA_SUPPORT_MAIL}>")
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
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VEXA_HOME_PAGE})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries come from dpkg-shlibdeps; the fonts are looked up by name at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2 | fonts-liberation")
# An OpenGL driver (llvmpipe at least), and xdg-open for the help and the Support page's links.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver, xss-lock, xautolock")

# Debian keeps manual pages compressed.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageCompressManual.cmake)
include(CPack)
