# 64-bit Windows with the mingw-w64 cross compiler (Debian's
# g++-mingw-w64-x86-64, posix thread model so std::thread is there).
# Test programs run under wine:
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-x86_64.cmake
set(QZFPTZ_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QZFPTZ_WINE_NAMES wine64 wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
