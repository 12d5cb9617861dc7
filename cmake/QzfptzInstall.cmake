# Install rules shared by the libraries of the project. Each library calls
#
#   qzfptz_install_library(<name> STATIC <target> [SHARED <target>]
#     HEADERS <files> DESCRIPTION <text> [PC_REQUIRES <pkg-config modules>]
#     [RUNTIME_COMPONENT <component>])
#
# which installs its headers, its static archive and (when built) its shared
# library with the SONAME, and writes <name>.pc and <name>-static.pc; once
# every library is known, qzfptz_install_package() writes the one CMake
# package, find_package(qzfptz), that holds all their targets.
#
# Everything installed is relocatable: the .pc files derive their prefix
# from their own location (${pcfiledir}) and the CMake package from its
# own, so a tree installed with --prefix, staged with DESTDIR or moved
# afterwards still points at itself.
#
# Install components, split the Debian way by the CPack rules:
#   runtime      the shared libraries (libqzfptz.so.1 and its file)
#   development  headers, static archives, the .so links, pkg-config and CMake files
#   tools        the fptz program and its example installations
include_guard(GLOBAL)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QZFPTZ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qzfptz)
# A distribution package never moves and may prefer plain paths, which
# pkg-config recognises as the system's own and leaves out of the flags.
option(QZFPTZ_RELOCATABLE_PKGCONFIG "pkg-config files find their prefix from their own place" ON)

# How a .pc file in <libdir>/pkgconfig reaches the prefix: one ".." for
# pkgconfig and one for each part of the library folder (lib, or
# lib/x86_64-linux-gnu on Debian). An absolute folder cannot move.
function(qzfptz_pc_relative_prefix out)
  if(NOT QZFPTZ_RELOCATABLE_PKGCONFIG OR IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}"
     OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(${out} "${CMAKE_INSTALL_PREFIX}" PARENT_SCOPE)
    return()
  endif()
  set(prefix "\${pcfiledir}/..")
  string(REPLACE "/" ";" parts "${CMAKE_INSTALL_LIBDIR}")
  foreach(part IN LISTS parts)
    if(part STREQUAL "..")
      message(FATAL_ERROR "CMAKE_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR} climbs out of the prefix")
    endif()
    if(NOT part STREQUAL "" AND NOT part STREQUAL ".")
      string(APPEND prefix "/..")
    endif()
  endforeach()
  set(${out} "${prefix}" PARENT_SCOPE)
endfunction()

function(qzfptz_install_library name)
  cmake_parse_arguments(arg "" "STATIC;SHARED;DESCRIPTION;RUNTIME_COMPONENT"
    "HEADERS;PC_REQUIRES" ${ARGN})
  if(NOT arg_STATIC OR NOT arg_HEADERS OR NOT arg_DESCRIPTION)
    message(FATAL_ERROR "qzfptz_install_library(${name}): STATIC, HEADERS and DESCRIPTION are needed")
  endif()
  if(NOT arg_RUNTIME_COMPONENT)
    set(arg_RUNTIME_COMPONENT runtime)
  endif()

  if(arg_SHARED)
    install(TARGETS ${arg_SHARED} EXPORT qzfptzTargets
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${arg_RUNTIME_COMPONENT}
        NAMELINK_COMPONENT development
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${arg_RUNTIME_COMPONENT}
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
      INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  endif()
  install(TARGETS ${arg_STATIC} EXPORT qzfptzTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(FILES ${arg_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
  set_property(GLOBAL APPEND PROPERTY QZFPTZ_INSTALLED_LIBRARIES ${name})

  # pkg-config: <name> links the shared library (or the archive when none
  # is built); <name>-static always names the archive itself.
  qzfptz_pc_relative_prefix(PC_PREFIX)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
  else()
    set(PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  endif()
  if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
  else()
    set(PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  endif()
  set(PC_NAME ${name})
  set(PC_DESCRIPTION "${arg_DESCRIPTION}")
  set(math_lib "")
  if(UNIX)
    set(math_lib "-lm")
  endif()
  string(TOUPPER "-D${name}_STATIC" static_define)
  get_target_property(static_output ${arg_STATIC} OUTPUT_NAME)
  set(static_file ${CMAKE_STATIC_LIBRARY_PREFIX}${static_output}${CMAKE_STATIC_LIBRARY_SUFFIX})

  list(JOIN arg_PC_REQUIRES ", " PC_REQUIRES)
  set(PC_CFLAGS "")
  if(arg_SHARED)
    set(PC_LIBS "-L\${libdir} -l${name}")
    set(PC_LIBS_PRIVATE "${math_lib}")
  else()
    set(PC_LIBS "-L\${libdir} -l${name} ${math_lib}")
    set(PC_LIBS_PRIVATE "")
    set(PC_CFLAGS "${static_define}")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/package/library.pc.in
    ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc @ONLY)

  set(static_requires "")
  foreach(r IN LISTS arg_PC_REQUIRES)
    list(APPEND static_requires ${r}-static)
  endforeach()
  list(JOIN static_requires ", " PC_REQUIRES)
  set(PC_NAME ${name}-static)
  set(PC_LIBS "\${libdir}/${static_file} ${math_lib}")
  set(PC_LIBS_PRIVATE "")
  set(PC_CFLAGS "${static_define}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/package/library.pc.in
    ${PROJECT_BINARY_DIR}/pkgconfig/${name}-static.pc @ONLY)

  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc ${PROJECT_BINARY_DIR}/pkgconfig/${name}-static.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endfunction()

# The CMake package: every library's targets in one export set, plus
# qzfptz::<name> standing for the static library where no shared one was
# built (BUILD_SHARED_LIBS OFF).
function(qzfptz_install_package)
  get_property(QZFPTZ_PACKAGE_LIBRARIES GLOBAL PROPERTY QZFPTZ_INSTALLED_LIBRARIES)
  install(EXPORT qzfptzTargets NAMESPACE qzfptz:: DESTINATION ${QZFPTZ_CMAKE_DIR}
    COMPONENT development)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/package/qzfptzConfig.cmake.in
    ${PROJECT_BINARY_DIR}/qzfptzConfig.cmake INSTALL_DESTINATION ${QZFPTZ_CMAKE_DIR})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/qzfptzConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/qzfptzConfig.cmake ${PROJECT_BINARY_DIR}/qzfptzConfigVersion.cmake
    DESTINATION ${QZFPTZ_CMAKE_DIR} COMPONENT development)
endfunction()
