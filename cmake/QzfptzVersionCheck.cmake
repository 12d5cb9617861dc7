# The header's version macros must name the release this build installs. The
# header stays hand-written, readable in the source tree, so the build checks
# it instead of generating it: at configure time, and again whenever the
# header changes (CMake then reconfigures).
#
# Also a script: cmake -DHEADER=include/qzfptz.h -DVERSION=1.2.3 -P this file
# (the CTest test header_version runs it).

function(qzfptz_check_header_version header version)
  qzfptz_check_header_version_of(${header} ${version} QZFPTZ_VERSION)
endfunction()

# The same for a header whose macros are <prefix>_MAJOR, _MINOR, _PATCH and
# _STRING (the extension's QZFPTZ_EXT_VERSION_*).
function(qzfptz_check_header_version_of header version prefix)
  file(READ "${header}" text)
  string(REGEX MATCHALL "[0-9]+" parts "${version}")
  list(LENGTH parts count)
  if(NOT count EQUAL 3)
    message(FATAL_ERROR "version ${version} is not major.minor.patch")
  endif()
  list(GET parts 0 major)
  list(GET parts 1 minor)
  list(GET parts 2 patch)
  set(problems "")
  foreach(name major minor patch)
    string(TOUPPER ${name} upper)
    if(text MATCHES "\n#define ${prefix}_${upper} ([0-9]+)\n")
      set(found ${CMAKE_MATCH_1})
    else()
      set(found "(missing)")
    endif()
    if(NOT found STREQUAL ${name})
      string(APPEND problems "\n  ${prefix}_${upper} is ${found}, the build's is ${${name}}")
    endif()
  endforeach()
  if(text MATCHES "\n#define ${prefix}_STRING \"([^\"]*)\"\n")
    set(found "${CMAKE_MATCH_1}")
  else()
    set(found "(missing)")
  endif()
  if(NOT found STREQUAL "${version}")
    string(APPEND problems "\n  ${prefix}_STRING is ${found}, the build's is ${version}")
  endif()
  if(problems)
    message(FATAL_ERROR "${header} does not carry version ${version}:${problems}\n"
      "Set the macros and project(VERSION) in CMakeLists.txt to the same release.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  qzfptz_check_header_version("${HEADER}" "${VERSION}")
endif()
