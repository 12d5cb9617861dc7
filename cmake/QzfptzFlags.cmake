# Blocks stored by hosts must locate to the same integers on every build:
# strict IEEE double arithmetic, no contraction into fused multiply-adds,
# and SSE2 instead of x87 extended precision on 32-bit x86.
function(qzfptz_strict_flags target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic -Wshadow -Wcast-align -Wnon-virtual-dtor
      -ffp-contract=off -fno-fast-math -fno-math-errno)
    if(QZFPTZ_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "i.86|x86|AMD64|x86_64")
      target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
    endif()
  elseif(MSVC)
    target_compile_options(${target} PRIVATE /W4 /fp:strict)
  endif()
endfunction()

# Only the eight QZFPTZ_ names leave the shared library.
function(qzfptz_export_only_api target)
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/api/qzfptz.def)
  elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE)
    target_link_options(${target} PRIVATE
      "LINKER:--version-script=${PROJECT_SOURCE_DIR}/src/api/qzfptz.map"
      "LINKER:--no-undefined")
  endif()
endfunction()
