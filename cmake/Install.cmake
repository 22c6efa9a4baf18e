# What `cmake --install` puts where, below the prefix (GNU layout):
#
#   bin/vexascr, bin/vexascr-restore       the program and its guardian side by side: the program
#                                          starts the guardian from its own folder
#   share/vexascr/vexascr.hlp              the help; Help opens it by its bare name from the
#                                          current folder, so the desktop entry starts the program
#                                          in this folder (its Path= key)
#   share/applications/vexascr.desktop     the settings dialog in the desktop's settings menu
#   share/man/man6/vexascr.6               the manual page
#   share/xscreensaver/config/vexascr.xml  XScreenSaver's description of the hack
#   libexec/xscreensaver/vexascr           a link to bin/vexascr where XScreenSaver looks for hacks
#
# cmake/Package.cmake makes the Debian package of the same files under /usr.
include(GNUInstallDirs)

set(VEXA_HELP_DIR ${CMAKE_INSTALL_DATADIR}/vexascr)
set(VEXA_HACK_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
set(_packaging ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS vexascr vexascr-restore RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(VEXA_HELP_SOURCE ${PROJECT_SOURCE_DIR}/settings/vexascr.hlp)
if(EXISTS ${VEXA_HELP_SOURCE})
  install(FILES ${VEXA_HELP_SOURCE} DESTINATION ${VEXA_HELP_DIR})
else()
  message(WARNING "settings/vexascr.hlp is missing: the help is not installed")
endif()

install(FILES ${_packaging}/vexascr.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${_packaging}/vexascr.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)

# A relative link, so that the tree can be moved or packaged; made once here and installed as a
# link (install(FILES) keeps links as they are).
file(RELATIVE_PATH _hack_target /prefix/${VEXA_HACK_DIR} /prefix/${CMAKE_INSTALL_BINDIR}/vexascr)
set(_hack_link ${CMAKE_BINARY_DIR}/packaging/hack/vexascr)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/hack)
file(CREATE_LINK ${_hack_target} ${_hack_link} SYMBOLIC)
install(FILES ${_hack_link} DESTINATION ${VEXA_HACK_DIR})

# The desktop entry names the help's folder by its full path, which is known only when the
# install runs (cmake --install --prefix, or the package's /usr); DESTDIR is not part of it.
install(CODE "
  string(RANDOM LENGTH 12 _scratch)
  set(_scratch \"${CMAKE_BINARY_DIR}/packaging/desktop-\${_scratch}\")
  file(READ \"${_packaging}/vexascr.desktop.in\" _entry)
  string(REPLACE \"@VEXA_HELP_PATH@\" \"\${CMAKE_INSTALL_PREFIX}/${VEXA_HELP_DIR}\" _entry \"\${_entry}\")
  file(WRITE \"\${_scratch}/vexascr.desktop\" \"\${_entry}\")
  file(INSTALL \"\${_scratch}/vexascr.desktop\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  file(REMOVE_RECURSE \"\${_scratch}\")
")

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
