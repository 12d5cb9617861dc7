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
      "LINKER:--version-script=${PROJECT_SOURCE_DIR}/src/api/qzfptz.map")
    # A sanitizer runtime is linked into the executable only (clang), so its
    # symbols stay undefined in the library.
    if(NOT QZFPTZ_SANITIZE AND NOT QZFPTZ_BUILD_FUZZERS)
      target_link_options(${target} PRIVATE "LINKER:--no-undefined")
    endif()
  endif()
endfunction()

# Sanitizer and fuzzing builds (the CI stages): applied to every target of
# the build, so the library objects, the tests and the fuzz drivers carry
# the same instrumentation. QZFPTZ_SANITIZE is a -fsanitize= list such as
# "address,undefined" or "thread".
function(qzfptz_instrumentation)
  if(NOT QZFPTZ_SANITIZE AND NOT QZFPTZ_BUILD_FUZZERS)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "QZFPTZ_SANITIZE and QZFPTZ_BUILD_FUZZERS need gcc or clang")
  endif()
  set(list "${QZFPTZ_SANITIZE}")
  # gcc leaves float-to-int conversions out of "undefined"; the library
  # must never convert a NaN or an out-of-range double, so check them too.
  if(list MATCHES "undefined")
    string(APPEND list ",float-cast-overflow")
  endif()
  if(list)
    add_compile_options(-fsanitize=${list} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${list} -fno-sanitize-recover=all)
  endif()
  if(QZFPTZ_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(FATAL_ERROR "QZFPTZ_BUILD_FUZZERS needs clang (libFuzzer)")
    endif()
    # Coverage feedback from the library; the fuzz targets link the engine.
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endfunction()
