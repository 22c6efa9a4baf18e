# Runs in cpack after the staging install: gzips the manual pages as Debian wants them
# (-n: no name or time stamp, so the package is the same from one build to the next).
file(GLOB_RECURSE _pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[0-9]")
foreach(_page IN LISTS _pages)
  execute_process(COMMAND gzip -9nf "${_page}" RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "cannot compress ${_page}")
  endif()
endforeach()
