# A static library that shows a host nothing but its exports. Archived
# objects keep their hidden functions global, so a host defining a function
# of the same name would clash with them, or silently take the library's
# place. On ELF targets the objects are therefore merged into one
# (ld -r) and every hidden symbol is made local (objcopy, as
# QzfptzLocalizeHidden.cmake tells): the archive defines the exported names
# and nothing else.
#
#   qzfptz_add_static_library(<name>_static <object library>...)
#
# makes lib<name>.a (<name>_static.lib with MSVC) of the object libraries.
#
# Elsewhere (Windows, macOS) the objects are archived as they are.
include_guard(GLOBAL)

function(qzfptz_add_static_library name)
  set(objects ${ARGN})
  set(object_files)
  foreach(o IN LISTS objects)
    list(APPEND object_files $<TARGET_OBJECTS:${o}>)
  endforeach()
  set(merge OFF)
  if(NOT CMAKE_READELF)
    find_program(CMAKE_READELF readelf)
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT WIN32 AND NOT APPLE AND CMAKE_OBJCOPY
     AND CMAKE_READELF)
    set(merge ON)
  endif()
  if(merge)
    set(merged ${CMAKE_CURRENT_BINARY_DIR}/${name}_merged${CMAKE_CXX_OUTPUT_EXTENSION})
    # The compiler driver with the build's flags (-m32 among them) picks the
    # linker's target; -r makes a relocatable object, not a program.
    separate_arguments(driver_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
    add_custom_command(OUTPUT ${merged}
      COMMAND ${CMAKE_CXX_COMPILER} ${driver_flags} -r -nostdlib -o ${merged} ${object_files}
      COMMAND ${CMAKE_COMMAND} -DOBJCOPY=${CMAKE_OBJCOPY} -DREADELF=${CMAKE_READELF}
              -DOBJECT=${merged} -P ${PROJECT_SOURCE_DIR}/cmake/QzfptzLocalizeHidden.cmake
      DEPENDS ${objects} ${object_files} ${PROJECT_SOURCE_DIR}/cmake/QzfptzLocalizeHidden.cmake
      COMMENT "Merging the objects of ${name} into one with only its exports global"
      COMMAND_EXPAND_LISTS VERBATIM)
    add_library(${name} STATIC ${merged})
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  else()
    add_library(${name} STATIC ${object_files})
  endif()
  set_property(TARGET ${name} PROPERTY QZFPTZ_HIDDEN_LOCALIZED ${merge})
  # MSVC names the shared library's import library qzfptz.lib already.
  string(REGEX REPLACE "_static$" "" base ${name})
  if(MSVC)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${base}_static)
  else()
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${base})
  endif()
  # Windows headers mark the functions dllimport unless told otherwise
  # (QZFPTZ_STATIC, QZFPTZ_EXT_STATIC, ...).
  string(TOUPPER ${base} macro)
  target_compile_definitions(${name} INTERFACE ${macro}_STATIC)
  # The library calls the C math functions and nothing of the C++ runtime.
  if(UNIX)
    target_link_libraries(${name} INTERFACE m)
  endif()
endfunction()
