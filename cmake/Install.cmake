# What `cmake --install` puts where, below the prefix (GNU layout):
#
#   bin/vexascr                            the program
#   libexec/vexascr/vexascr-restore        its guardian, a helper that only the program starts: it
#                                          finds it by the way from its own folder
#   share/vexascr/vexascr.hlp              the help; Help opens it by its bare name from the
#                                          current folder, so the desktop entry starts the program
#                                          in this folder (its Path= key)
#   share/mime/packages/vexascr.xml        tells the desktop that vexascr.hlp is plain text (every
#                                          other *.hlp is WinHelp to it); a plain install brings
#                                          the prefix's MIME database up to date, a package leaves
#                                          that to shared-mime-info's trigger
#   share/applications/vexascr.desktop     the settings dialog in the desktop's settings menu
#   share/applications/screensavers/vexascr.desktop
#                                          the saver for the screen-saver front-ends that read
#                                          these entries (MATE's): runs the hack with --root
#   share/man/man6/vexascr.6               the manual page
#   libexec/xscreensaver/vexascr           the hack that XScreenSaver runs: bin/vexascr /S
#   share/xscreensaver/config/vexascr.xml  XScreenSaver's description of the hack
#
# Debian's XScreenSaver looks for hacks in /usr/libexec/xscreensaver and for their descriptions in
# /usr/share/xscreensaver/config, so the package (prefix /usr, cmake/Package.cmake) plugs straight
# in. An install below another prefix can still put these two there:
#   -DVEXA_XSCREENSAVER_HACK_DIR=/usr/libexec/xscreensaver
#   -DVEXA_XSCREENSAVER_CONFIG_DIR=/usr/share/xscreensaver/config
set(VEXA_XSCREENSAVER_HACK_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver CACHE STRING
    "Where XScreenSaver's hack goes, relative to the prefix or absolute")
set(VEXA_XSCREENSAVER_CONFIG_DIR ${CMAKE_INSTALL_DATADIR}/xscreensaver/config CACHE STRING
    "Where XScreenSaver's description of the hack goes, relative to the prefix or absolute")
set(_packaging ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS vexascr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS vexascr-restore RUNTIME DESTINATION ${VEXA_GUARDIAN_DIR})

# The desktop entry and the hack name installed folders by their full paths, which are known only
# when the install runs (cmake --install --prefix, or /usr for the package); DESTDIR is no part of
# them.
function(_vexa_at_install dir out)
  if(IS_ABSOLUTE ${dir})
    set(${out} ${dir} PARENT_SCOPE)
  else()
    set(${out} "\${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

set(VEXA_HELP_SOURCE ${PROJECT_SOURCE_DIR}/settings/vexascr.hlp)
if(EXISTS ${VEXA_HELP_SOURCE})
  install(FILES ${VEXA_HELP_SOURCE} DESTINATION ${VEXA_HELP_DIR})
  install(FILES ${_packaging}/vexascr-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME vexascr.xml)
  # Staged installs (DESTDIR: packages) leave the database to whoever installs the files.
  _vexa_at_install(${CMAKE_INSTALL_DATADIR}/mime _mime_dir)
  install(CODE "
    find_program(_update_mime update-mime-database)
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND _update_mime)
      execute_process(COMMAND \${_update_mime} \"${_mime_dir}\" RESULT_VARIABLE _rc)
      if(NOT _rc EQUAL 0)
        message(WARNING \"update-mime-database ${_mime_dir} failed: Help may not open the help\")
      endif()
    endif()
  ")
else()
  message(WARNING "settings/vexascr.hlp is missing: the help is not installed")
endif()

install(FILES ${_packaging}/vexascr.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${_packaging}/vexascr.xml DESTINATION ${VEXA_XSCREENSAVER_CONFIG_DIR})

_vexa_at_install(${VEXA_HELP_DIR} _help_dir)
_vexa_at_install(${CMAKE_INSTALL_BINDIR} _bin_dir)
_vexa_at_install(${CMAKE_INSTALL_DATADIR}/applications _applications_dir)
_vexa_at_install(${VEXA_XSCREENSAVER_HACK_DIR} _hack_dir)
install(CODE "
  set(VEXA_HELP_PATH \"${_help_dir}\")
  set(VEXA_PROGRAM \"${_bin_dir}/vexascr\")
  set(VEXA_HACK \"${_hack_dir}/vexascr\")
  # The desktop entries' Exec quotes a path with blanks.
  set(VEXA_DESKTOP_EXEC \"\${VEXA_PROGRAM}\")
  set(VEXA_DESKTOP_HACK \"\${VEXA_HACK}\")
  if(VEXA_PROGRAM MATCHES \" \")
    set(VEXA_DESKTOP_EXEC \"\\\"\${VEXA_PROGRAM}\\\"\")
  endif()
  if(VEXA_HACK MATCHES \" \")
    set(VEXA_DESKTOP_HACK \"\\\"\${VEXA_HACK}\\\"\")
  endif()
  # A folder of its own, so that installs running side by side do not meet.
  string(RANDOM LENGTH 12 _tag)
  set(_scratch \"${CMAKE_BINARY_DIR}/packaging/install-\${_tag}\")
  configure_file(\"${_packaging}/vexascr.desktop.in\" \"\${_scratch}/vexascr.desktop\" @ONLY)
  configure_file(\"${_packaging}/xscreensaver-hack.in\" \"\${_scratch}/vexascr\" @ONLY)
  configure_file(\"${_packaging}/vexascr-screensaver.desktop.in\"
                 \"\${_scratch}/screensavers/vexascr.desktop\" @ONLY)
  file(INSTALL \"\${_scratch}/vexascr.desktop\" DESTINATION \"${_applications_dir}\")
  file(INSTALL \"\${_scratch}/screensavers/vexascr.desktop\"
       DESTINATION \"${_applications_dir}/screensavers\")
  file(INSTALL \"\${_scratch}/vexascr\" DESTINATION \"${_hack_dir}\"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
  file(REMOVE_RECURSE \"\${_scratch}\")
")

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
