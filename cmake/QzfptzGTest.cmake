# GoogleTest for the test programs. Native builds use the installed one
# (find_package); cross builds (mingw-w64, -m32) compile Debian's sources
# in /usr/src/googletest with the project's compiler, since the packaged
# libraries are built for the host only.
if(CMAKE_CROSSCOMPILING)
  set(_qzfptz_gtest_default /usr/src/googletest)
else()
  set(_qzfptz_gtest_default "")
endif()
set(QZFPTZ_GTEST_SOURCE_DIR "${_qzfptz_gtest_default}" CACHE PATH
  "GoogleTest sources to build with the project (empty: find_package(GTest))")

if(QZFPTZ_GTEST_SOURCE_DIR)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  # On Windows GoogleTest has its own Win32 locking; keep winpthread out.
  if(WIN32)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  endif()
  # Static, whatever BUILD_SHARED_LIBS says about qzfptz's own libraries.
  set(_qzfptz_shared ${BUILD_SHARED_LIBS})
  set(BUILD_SHARED_LIBS OFF)
  add_subdirectory(${QZFPTZ_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(BUILD_SHARED_LIBS ${_qzfptz_shared})
  foreach(_t gtest gtest_main)
    # Headers of a foreign project: its warnings are not ours.
    get_target_property(_dirs ${_t} INTERFACE_INCLUDE_DIRECTORIES)
    set_target_properties(${_t} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_dirs}")
    # Its double comparisons (EXPECT_NEAR) in the tests' arithmetic.
    qzfptz_float_flags(${_t} PRIVATE)
    if(NOT TARGET GTest::${_t})
      add_library(GTest::${_t} ALIAS ${_t})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()

# Registers a GoogleTest program with CTest. Natively every case is its own
# test; a program that runs through an emulator (wine) is one test, as every
# start of it is slow and discovery would add one more.
function(qzfptz_add_gtest target)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME ${target} COMMAND ${target})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
