# Debian packages by CPack (cpack -G DEB in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr -DQZFPTZ_RELOCATABLE_PKGCONFIG=OFF; see
# scripts/ci/debian.sh), split the Debian way:
#   libqzfptz1     the core's shared library (component runtime)
#   libqzfptz-ext2 the extension's shared library (component ext_runtime)
#   libqzfptz-dev  headers, libqzfptz.a and libqzfptz_ext.a, the .so links,
#                  pkg-config and CMake files of both (component development)
#   qzfptz-tools   the fptz program and its example installations (tools)
# The runtime package carries the shlibs file and the ldconfig trigger; its
# dependencies (libc6, ...) are read from the library by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME qzfptz)
set(CPACK_PACKAGE_VENDOR "qzfptz developers")
set(CPACK_PACKAGE_CONTACT "qzfptz developers <qzfptz@example.org>")
# Each package's description starts with its own synopsis line.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime ext_runtime development tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The shlibs file (packages linking the library depend on libqzfptz1);
# only a package holding a shared library gets one.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(QZFPTZ_DEB_RUNTIME libqzfptz${PROJECT_VERSION_MAJOR})
set(QZFPTZ_DEB_EXT_RUNTIME libqzfptz-ext${QZFPTZ_EXT_SOVERSION})
set(QZFPTZ_DEB_EXACT "(= ${PROJECT_VERSION}-1)")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${QZFPTZ_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "PTZ dome steering from a master camera - shared library
Links a wide-view master camera (fisheye or fixed) to a PTZ dome:
calibration from point pairs, pan, tilt and zoom for target rectangles.")

set(CPACK_DEBIAN_EXT_RUNTIME_PACKAGE_NAME ${QZFPTZ_DEB_EXT_RUNTIME})
set(CPACK_DEBIAN_EXT_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_EXT_RUNTIME_DESCRIPTION "PTZ dome steering from a master camera - extension library
Calibration and locate for a dome mounted apart from the master camera:
rotation, plane and level-plane fits, wrong-pair removal, its own block.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libqzfptz-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "${QZFPTZ_DEB_RUNTIME} ${QZFPTZ_DEB_EXACT}, ${QZFPTZ_DEB_EXT_RUNTIME} ${QZFPTZ_DEB_EXACT}")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "PTZ dome steering from a master camera - development files
C and C++ headers, the static libraries, pkg-config files (qzfptz,
qzfptz-static, qzfptz_ext, qzfptz_ext-static) and the CMake package
(find_package(qzfptz): qzfptz::qzfptz, qzfptz::qzfptz_ext and their _static).")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME qzfptz-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
# dpkg-shlibdeps reads the tool's other needs; the library it finds in the
# build tree and the dependency on its package is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/ext)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS
  "${QZFPTZ_DEB_RUNTIME} ${QZFPTZ_DEB_EXACT}, ${QZFPTZ_DEB_EXT_RUNTIME} ${QZFPTZ_DEB_EXACT}")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "PTZ dome steering from a master camera - fptz tool
fptz calibrates, reports on and locates with qzfptz from CSV and JSON
files; with example installations.")

include(CPack)
