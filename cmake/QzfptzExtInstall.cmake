# Install rules of the extension, beside the core's (QzfptzInstall.cmake):
# its header and shared library, the target qzfptz::qzfptz_ext in the same
# CMake package (component ext: find_package(qzfptz COMPONENTS ext)) and a
# relocatable pkg-config file qzfptz_ext.pc that requires qzfptz. Hosts link
# both libraries: the instance functions are the core's.
include(GNUInstallDirs)

install(TARGETS qzfptz_ext EXPORT qzfptzExtTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/qzfptz_ext.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# qzfptzConfig.cmake includes this file when it is there.
install(EXPORT qzfptzExtTargets NAMESPACE qzfptz::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qzfptz)

# The .pc file finds the prefix from its own folder, so the installed tree
# may be moved (unless the install folders were given as absolute paths).
set(QZFPTZ_EXT_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(QZFPTZ_EXT_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(QZFPTZ_EXT_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(QZFPTZ_EXT_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH up /prefix/${QZFPTZ_EXT_PC_DIR} /prefix)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(QZFPTZ_EXT_PC_PREFIX "\${pcfiledir}/${up}")
  set(QZFPTZ_EXT_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(QZFPTZ_EXT_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/qzfptz_ext.pc.in
  ${PROJECT_BINARY_DIR}/qzfptz_ext.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qzfptz_ext.pc DESTINATION ${QZFPTZ_EXT_PC_DIR})
