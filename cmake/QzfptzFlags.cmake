include(CheckCXXSourceCompiles)

# 32-bit x86 is asked of the compiler itself: CMAKE_SYSTEM_PROCESSOR says
# i386, i686, x86 or the host's x86_64 (a plain -m32 build) depending on
# who configured the build.
check_cxx_source_compiles("
#if !defined(__i386__) && !defined(_M_IX86)
#error not 32-bit x86
#endif
int main() { return 0; }" QZFPTZ_TARGET_X86_32)

# Blocks stored by hosts must locate to the same integers on every build:
# strict IEEE double arithmetic, no contraction into fused multiply-adds,
# and SSE2 instead of x87 extended precision on 32-bit x86. Everything
# compiled against the internal headers (their inline functions included)
# needs these, so they are also handed on to the internal library's users.
function(qzfptz_float_flags target scope)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} ${scope} -ffp-contract=off -fno-fast-math)
    if(QZFPTZ_TARGET_X86_32)
      target_compile_options(${target} ${scope} -msse2 -mfpmath=sse)
    endif()
  elseif(MSVC)
    target_compile_options(${target} ${scope} /fp:strict)
  endif()
  if(QZFPTZ_SIMD STREQUAL "sse2")
    target_compile_definitions(${target} ${scope} FPTZ_NO_AVX)
  elseif(QZFPTZ_SIMD STREQUAL "scalar")
    target_compile_definitions(${target} ${scope} FPTZ_NO_AVX FPTZ_NO_SSE2)
  elseif(NOT QZFPTZ_SIMD STREQUAL "auto")
    message(FATAL_ERROR "QZFPTZ_SIMD must be auto, sse2 or scalar, not ${QZFPTZ_SIMD}")
  endif()
endfunction()

function(qzfptz_strict_flags target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic -Wshadow -Wcast-align -Wnon-virtual-dtor)
    if(QZFPTZ_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  elseif(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  endif()
  qzfptz_float_flags(${target} PRIVATE)
  # After the float flags: -fno-fast-math turns errno handling back on, and
  # with it a call to the library's sqrt behind every square root. Setting
  # errno changes no result.
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -fno-math-errno)
  endif()
endfunction()

# Only the names a version script (ELF) or module definition file
# (Windows) lists leave a shared library; nothing is exported
# automatically.
function(qzfptz_export_only target map def)
  if(WIN32)
    target_sources(${target} PRIVATE ${def})
    if(MINGW)
      target_link_options(${target} PRIVATE "LINKER:--exclude-all-symbols" "LINKER:--no-undefined")
    endif()
  elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
    # A sanitizer runtime is linked into the executable only (clang), so its
    # symbols stay undefined in the library.
    if(NOT QZFPTZ_SANITIZE AND NOT QZFPTZ_BUILD_FUZZERS)
      target_link_options(${target} PRIVATE "LINKER:--no-undefined")
    endif()
  endif()
endfunction()

# The core: the eight QZFPTZ_ names (QZFPTZ_exit as a second name of
# QZFPTZ_get_version in the module definition file).
function(qzfptz_export_only_api target)
  qzfptz_export_only(${target} ${PROJECT_SOURCE_DIR}/src/api/qzfptz.map
    ${PROJECT_SOURCE_DIR}/src/api/qzfptz.def)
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

# mingw-w64 programs would otherwise need the compiler's libgcc, libstdc++
# and winpthread DLLs beside them; linking those in lets the DLL and the
# test programs load with the system's own DLLs alone.
if(MINGW)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()
