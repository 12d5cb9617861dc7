# The extension and the benchmarks reach the core through one header,
# engine/fptz_core.h: any other include that names a header of src/ (and not
# one of the extension's own, which share folder names) is a fault.
# Run as: cmake -DSRC=<core src> -DEXT_SRC=<extension src> -DDIRS=<dir;dir> -P check_core_face.cmake
set(face engine/fptz_core.h)

if(NOT SRC OR NOT DIRS)
  message(FATAL_ERROR "pass -DSRC=<core src folder> -DDIRS=<folders to check>")
endif()

set(faults "")
set(checked 0)
foreach(dir IN LISTS DIRS)
  file(GLOB_RECURSE files ${dir}/*.h ${dir}/*.hpp ${dir}/*.c ${dir}/*.cpp)
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" used "${line}")
      if(used STREQUAL face OR NOT EXISTS ${SRC}/${used})
        continue()
      endif()
      if(EXT_SRC AND EXISTS ${EXT_SRC}/${used})
        continue()
      endif()
      file(RELATIVE_PATH shown ${dir}/.. ${file})
      string(APPEND faults "\n  ${shown}: includes ${used} of the core; use ${face}")
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no sources under ${DIRS}")
endif()
if(faults)
  message(FATAL_ERROR "the core face is bypassed:${faults}")
endif()
message(STATUS "${checked} files reach the core through ${face} alone")
