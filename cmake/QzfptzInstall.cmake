# Install rules: the headers, the shared library with its SONAME, a CMake
# package (find_package(qzfptz) -> qzfptz::qzfptz) and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS qzfptz EXPORT qzfptzTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/qzfptz.h ${PROJECT_SOURCE_DIR}/include/qzfptz.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(QZFPTZ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qzfptz)
install(EXPORT qzfptzTargets NAMESPACE qzfptz:: DESTINATION ${QZFPTZ_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/package/qzfptzConfig.cmake.in
  ${PROJECT_BINARY_DIR}/qzfptzConfig.cmake INSTALL_DESTINATION ${QZFPTZ_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qzfptzConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qzfptzConfig.cmake ${PROJECT_BINARY_DIR}/qzfptzConfigVersion.cmake
  DESTINATION ${QZFPTZ_CMAKE_DIR})

if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(QZFPTZ_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  set(QZFPTZ_PC_LIBDIR "\${exec_prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(QZFPTZ_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(QZFPTZ_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/qzfptz.pc.in ${PROJECT_BINARY_DIR}/qzfptz.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qzfptz.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
