# Shared part of the mingw-w64 toolchain files; they set
# QZFPTZ_MINGW_TRIPLET, CMAKE_SYSTEM_PROCESSOR and QZFPTZ_WINE_NAMES first.
set(CMAKE_SYSTEM_NAME Windows)

# Both thread models exist side by side; the posix one consistently, for
# the library, GoogleTest and the test programs alike.
set(CMAKE_C_COMPILER ${QZFPTZ_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QZFPTZ_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QZFPTZ_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QZFPTZ_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and gtest discovery run the test programs through wine; the
# loader itself (Debian keeps it in /usr/lib/wine) rather than a wrapper.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QZFPTZ_WINE NAMES ${QZFPTZ_WINE_NAMES} HINTS /usr/lib/wine)
  if(QZFPTZ_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QZFPTZ_WINE})
  endif()
endif()
