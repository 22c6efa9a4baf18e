# The hardening that Debian builds its packages with (fortified string and memory functions, the
# stack protector, format checks, read-only relocations bound at start), for the optimised build
# types, which are the ones a package is made from: Release, RelWithDebInfo, MinSizeRel. The flags
# come from dpkg-buildflags where it is installed (hardening=+all), less its -g and -O, which stay
# the build type's; elsewhere from the same list written out. Debug trees go without them
# (fortification needs the optimiser), and so does the sanitizer tree, whose run-time checks
# cover the same ground. A distribution that passes its own flags (CXXFLAGS, LDFLAGS) can turn
# these off with -DVEXA_HARDENING=OFF.
option(VEXA_HARDENING "Build the optimised build types with Debian's hardening flags" ON)

if(VEXA_HARDENING AND NOT VEXA_SANITIZE)
  set(_compile -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
  set(_link -Wl,-z,relro -Wl,-z,now)
  find_program(VEXA_DPKG_BUILDFLAGS dpkg-buildflags)
  mark_as_advanced(VEXA_DPKG_BUILDFLAGS)
  if(VEXA_DPKG_BUILDFLAGS)
    set(_got)
    foreach(_what CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${VEXA_DPKG_BUILDFLAGS} --get ${_what}
        OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
      if(NOT _rc EQUAL 0)
        set(_got)
        break()
      endif()
      separate_arguments(_flags UNIX_COMMAND "${_flags}")
      # The optimisation and the debug information are the build type's; the prefix map names
      # the folder cmake runs in, which is not the source.
      list(FILTER _flags EXCLUDE REGEX "^-(O.*|g.*|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
      set(_got_${_what} ${_flags})
      list(APPEND _got ${_what})
    endforeach()
    if(_got)
      set(_compile ${_got_CPPFLAGS} ${_got_CXXFLAGS})
      set(_link ${_got_LDFLAGS})
    endif()
  endif()
  # A fortify level given from outside stays; a second, different one would only warn.
  if("${CMAKE_CXX_FLAGS} ${CMAKE_C_FLAGS}" MATCHES "_FORTIFY_SOURCE")
    list(FILTER _compile EXCLUDE REGEX "_FORTIFY_SOURCE")
  endif()
  set(_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options("$<${_optimised}:${_compile}>")
  add_link_options("$<${_optimised}:${_link}>")
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    list(JOIN _compile " " _shown_compile)
    list(JOIN _link " " _shown_link)
    message(STATUS "Hardening: ${_shown_compile}; links with ${_shown_link}")
  endif()
endif()
