# Installation of the development files (pkg-config file, CMake package
# configuration), of the Python binding in a Debian layout, and the Debian
# packages. Included once from the top-level CMakeLists.txt, after every
# folder has declared its install rules.
#
# The library, its soname links and the header are installed by
# src/CMakeLists.txt; the tool, its manual page and the sample dictionary by
# their own folders; the manual pages vorla(3) and vorla(5) by man/. Every
# rule here holds for any build configuration.
#
# Every install rule names one of four components, one Debian package each:
#   runtime      libvorla0      libvorla.so.0 and its versioned file
#   development  libvorla-dev   vorla.h, libvorla.so, vorla.pc, the CMake
#                               package, vorla(3)
#   tool         vorla          the command, vorla(1), vorla(5), share/vorla
#                               (the default component of rules naming none)
#   python       python3-vorla  the binding (Debian layout only)
# A plain `cmake --install` installs all of them.
include(CMakePackageConfigHelpers)

set(vorla_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vorla)

# CMake package: vorla::vorla, with one imported configuration per build type
# installed (vorlaTargets-<config>.cmake).
install(EXPORT vorlaTargets NAMESPACE vorla:: FILE vorlaTargets.cmake
        DESTINATION ${vorla_cmake_dir} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vorlaConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/vorlaConfig.cmake
  INSTALL_DESTINATION ${vorla_cmake_dir})
# Decision: the soname is libvorla.so.0 for every 0.x release, so any 0.x
# package satisfies a request for 0.y: compatibility follows the soname.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vorlaConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vorlaConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/vorlaConfigVersion.cmake
        DESTINATION ${vorla_cmake_dir} COMPONENT development)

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
" COMPONENT development)

include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
