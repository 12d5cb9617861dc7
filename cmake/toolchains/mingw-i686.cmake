# 32-bit Windows with the mingw-w64 cross compiler (Debian's
# g++-mingw-w64-i686, posix thread model so std::thread is there).
# Test programs run under 32-bit wine (wine32:i386):
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-i686.cmake
set(QZFPTZ_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QZFPTZ_WINE_NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
