# Installation of the development files (pkg-config file, CMake package
# configuration) and the Debian package. Included once from the top-level
# CMakeLists.txt, after every folder has declared its install rules.
#
# The library, its soname links and the header are installed by
# src/CMakeLists.txt; the tool, its manual page and the sample dictionary by
# their own folders. Every rule here holds for any build configuration.
include(CMakePackageConfigHelpers)

set(vorla_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vorla)

# CMake package: vorla::vorla, with one imported configuration per build type
# installed (vorlaTargets-<config>.cmake).
install(EXPORT vorlaTargets NAMESPACE vorla:: FILE vorlaTargets.cmake
        DESTINATION ${vorla_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vorlaConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/vorlaConfig.cmake
  INSTALL_DESTINATION ${vorla_cmake_dir})
# Decision: the soname is libvorla.so.0 for every 0.x release, so any 0.x
# package satisfies a request for 0.y: compatibility follows the soname.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vorlaConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vorlaConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/vorlaConfigVersion.cmake
        DESTINATION ${vorla_cmake_dir})

# pkg-config file. Decision: it holds absolute paths, so it is written at
# install time from the prefix the installation really goes to
# (`cmake --install build --prefix P` writes P into it), not from the prefix
# of the configure step. It is written straight to its place, under DESTDIR
# when one is set, so that two installations from one build tree at the same
# time (a test and a package build) cannot swap their files.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(vorla_pc_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(vorla_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
install(CODE "
  set(vorla_pc_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(vorla_pc_libdir [[${vorla_pc_LIBDIR}]])
  set(vorla_pc_includedir [[${vorla_pc_INCLUDEDIR}]])
  set(vorla_pc_description [[${PROJECT_DESCRIPTION}]])
  set(vorla_pc_version [[${PROJECT_VERSION}]])
  set(vorla_pc_dir \"${CMAKE_INSTALL_LIBDIR}/pkgconfig\")
  if(NOT IS_ABSOLUTE \"\${vorla_pc_dir}\")
    set(vorla_pc_dir \"\${CMAKE_INSTALL_PREFIX}/\${vorla_pc_dir}\")
  endif()
  set(vorla_pc_file \"\$ENV{DESTDIR}\${vorla_pc_dir}/vorla.pc\")
  message(STATUS \"Installing: \${vorla_pc_file}\")
  configure_file([[${CMAKE_CURRENT_LIST_DIR}/vorla.pc.in]] \"\${vorla_pc_file}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${vorla_pc_file}\")
")

# Debian package: `cpack -G DEB` in the build tree (needs dpkg-dev). One
# package with everything the installation holds.
set(CPACK_PACKAGE_NAME vorla)
set(CPACK_PACKAGE_VENDOR "vorla developers")
set(CPACK_PACKAGE_CONTACT "vorla developers <vorla@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Decision: the staging install runs with DESTDIR and the real prefix /usr, so
# the paths written into vorla.pc are those of the installed package, not of
# CPack's staging directory.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# The package's Depends line comes from dpkg-shlibdeps (dpkg-dev); without it
# the package is still built, with no Depends line.
find_program(VORLA_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(VORLA_DPKG_SHLIBDEPS)
if(VORLA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# Packages built against this one depend on this version or any later 0.x.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_PACKAGE_DESCRIPTION
"The shared library libvorla.so.0 loads a dictionary file (a compressed
finite-state automaton of word forms and their annotations) and returns, for
a UTF-8 word, every analysis: lemma and tags. With the header, the
pkg-config file, the CMake package and, when built, the command-line tool
and a sample dictionary.")
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
