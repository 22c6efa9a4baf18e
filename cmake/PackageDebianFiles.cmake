# Runs in cpack after the staging install. Gzips the manual pages as Debian wants them (-n: no
# name or time stamp, so the package is the same from one build to the next), takes out of the
# programs the sections that Debian's own packages do without (as dh_strip does), and puts in
# Debian's files: /usr/share/doc/vexascr/copyright and README.Debian as they are,
# changelog.Debian gzipped the same way, and lintian's overrides (packaging/lintian-overrides
# says why).
file(GLOB_RECURSE _pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[0-9]")
foreach(_page IN LISTS _pages)
  execute_process(COMMAND gzip -9nf "${_page}" RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "cannot compress ${_page}")
  endif()
endforeach()

set(_doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/vexascr")
file(MAKE_DIRECTORY "${_doc}")
file(COPY "${CPACK_VEXA_DEBIAN_DOCS}/copyright" DESTINATION "${_doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY "${CPACK_VEXA_DEBIAN_DOCS}/changelog.Debian" DESTINATION "${_doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY "${CPACK_VEXA_README}" DESTINATION "${_doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND gzip -9nf "${_doc}/changelog.Debian" RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "cannot compress ${_doc}/changelog.Debian")
endif()

set(_overrides "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides")
file(MAKE_DIRECTORY "${_overrides}")
configure_file("${CPACK_VEXA_LINTIAN_OVERRIDES}" "${_overrides}/vexascr" COPYONLY)
file(CHMOD "${_overrides}/vexascr" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# cpack has stripped the symbols already (CPACK_STRIP_FILES).
if(CPACK_VEXA_STRIP)
  foreach(_program IN LISTS CPACK_VEXA_PROGRAMS)
    set(_file "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${_program}")
    execute_process(COMMAND "${CPACK_VEXA_STRIP}" --remove-section=.comment --remove-section=.note
                            "${_file}" RESULT_VARIABLE _result)
    if(NOT _result EQUAL 0)
      message(FATAL_ERROR "cannot strip ${_file}")
    endif()
  endforeach()
endif()
