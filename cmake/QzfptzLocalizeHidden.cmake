# cmake -DOBJCOPY=... -DREADELF=... -DOBJECT=file.o -P QzfptzLocalizeHidden.cmake
#
# Makes every hidden symbol defined in OBJECT local, like objcopy
# --localize-hidden, except the signatures of COMDAT groups (the 32-bit x86
# __x86.get_pc_thunk.* helpers): the linker keeps one copy of a group per
# program, and a local signature would leave this object's calls pointing
# into a discarded copy. Those helpers are identical everywhere.
cmake_minimum_required(VERSION 3.16)
foreach(var OBJCOPY READELF OBJECT)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${READELF} -gW ${OBJECT} OUTPUT_VARIABLE groups RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "${READELF} -g ${OBJECT} failed")
endif()
set(signatures "")
string(REGEX MATCHALL "COMDAT group section[^\n]*\\[([^]\n]+)\\] contains" lines "${groups}")
foreach(line IN LISTS lines)
  string(REGEX REPLACE ".*\\[([^]\n]+)\\] contains" "\\1" name "${line}")
  list(APPEND signatures "${name}")
endforeach()

execute_process(COMMAND ${READELF} -sW ${OBJECT} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "${READELF} -s ${OBJECT} failed")
endif()
string(REPLACE "\n" ";" rows "${symbols}")
set(hidden "")
foreach(row IN LISTS rows)
  # Num: Value Size Type Bind Vis Ndx Name
  if(row MATCHES "^ *[0-9]+: +[0-9a-f]+ +[0-9]+ +[A-Z_]+ +(GLOBAL|WEAK) +HIDDEN +([0-9]+|ABS|COM) +([^ ]+)$")
    set(name "${CMAKE_MATCH_3}")
    if(NOT name IN_LIST signatures)
      string(APPEND hidden "${name}\n")
    endif()
  endif()
endforeach()
file(WRITE ${OBJECT}.localize "${hidden}")
execute_process(COMMAND ${OBJCOPY} --localize-symbols=${OBJECT}.localize ${OBJECT} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "${OBJCOPY} --localize-symbols failed on ${OBJECT}")
endif()
