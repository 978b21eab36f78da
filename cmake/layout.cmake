# Where things are installed, decided before any folder declares its install
# rules (included from the top-level CMakeLists.txt after GNUInstallDirs).

# Decision: the Debian layout (the Python binding in lib/python3/dist-packages,
# manual pages compressed, a copyright file and a changelog per package under
# share/doc/<package>) is on for a build whose prefix is /usr on a Debian
# system and off otherwise, so a plain `cmake --install` to /usr/local
# installs what it always did. GNUInstallDirs already gives such a build the
# multiarch library directory lib/<triplet>.
set(vorla_deb_layout_default OFF)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" AND EXISTS /etc/debian_version)
  set(vorla_deb_layout_default ON)
endif()
option(VORLA_DEB_LAYOUT "Install in the Debian layout (for the Debian packages)" ${vorla_deb_layout_default})
if(VORLA_DEB_LAYOUT)
  find_program(VORLA_GZIP gzip REQUIRED)
  mark_as_advanced(VORLA_GZIP)
endif()

# vorla_install_man(PAGE COMPONENT): installs the built manual page PAGE
# (a path whose name ends in its section, vorla.3) into man<section>;
# compressed with gzip -9n in the Debian layout (-n: the same bytes from build
# to build).
function(vorla_install_man page component)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${name})
  if(VORLA_DEB_LAYOUT)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${VORLA_GZIP} -9nc ${page} > ${page}.gz
      DEPENDS ${page} COMMENT "Compressing the manual page ${name}")
    add_custom_target(vorla_man_${name} ALL DEPENDS ${page}.gz)
    set(page ${page}.gz)
  endif()
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()
