# The Debian layout and the Debian packages, included from packaging.cmake
# after every install rule is declared.
#
#   cmake --workflow --preset deb        # build/deb/*.deb
#
# makes libvorla0, libvorla-dev, vorla and python3-vorla from a build
# configured for the prefix /usr (the preset deb), where GNUInstallDirs puts
# the library in the multiarch directory lib/<triplet>. docs/packaging.md
# tells what each package holds and which lintian warnings remain.

set(VORLA_DEB_MAINTAINER "vorla developers <vorla-devel@lists.vorla.invalid>" CACHE STRING
    "Maintainer field of the Debian packages")
mark_as_advanced(VORLA_DEB_MAINTAINER)
# The date of the changelog entry of this version (RFC 5322).
set(VORLA_RELEASE_DATE "Mon, 21 Dec 2026 00:00:00 +0000")

# The project's own licence, as the copyright files state it.
# Decision: the source tree declares no licence (no licence file, none in the
# packaging or the Python metadata), so the copyright files say exactly that
# under the short name below rather than invent one; declaring a licence is
# the change of these two variables (and of the file naming it).
set(VORLA_LICENSE "Expat")
set(VORLA_LICENSE_TEXT
" Permission is hereby granted, free of charge, to any person obtaining a
 copy of this software and associated documentation files (the \"Software\"),
 to deal in the Software without restriction, including without limitation
 the rights to use, copy, modify, merge, publish, distribute, sublicense,
 and/or sell copies of the Software, and to permit persons to whom the
 Software is furnished to do so, subject to the following conditions:
 .
 The above copyright notice and this permission notice shall be included in
 all copies or substantial portions of the Software.
 .
 THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
 IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
 FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
 AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
 LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING
 FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS
 IN THE SOFTWARE.")

# The components that exist in this build: the tool's only with the tools,
# the binding's only in the Debian layout.
set(vorla_components runtime development)
if(VORLA_BUILD_TOOLS AND EXISTS ${PROJECT_SOURCE_DIR}/tools/CMakeLists.txt)
  list(APPEND vorla_components tool)
endif()
if(VORLA_DEB_LAYOUT)
  list(APPEND vorla_components python)
endif()

set(vorla_deb_runtime libvorla0)
set(vorla_deb_development libvorla-dev)
set(vorla_deb_tool vorla)
set(vorla_deb_python python3-vorla)

if(VORLA_DEB_LAYOUT)
  # The binding, pure Python: its modules and py.typed, nothing else (not a
  # copy of the library or a dictionary left beside it for a wheel). It finds
  # the system's libvorla.so.0 through the dynamic loader.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/vorla
          DESTINATION lib/python3/dist-packages COMPONENT python
          FILES_MATCHING PATTERN "*.py" PATTERN "py.typed" PATTERN "__pycache__" EXCLUDE)

  # Copyright files in the machine-readable format: the project's paragraph
  # for every package, and for vorla's also a paragraph for each bundled
  # dictionary. A folder that installs another dictionary under share/vorla
  # adds its paragraph file (a Files paragraph naming the dictionary's
  # installed path, its source package and licence, and the licence's
  # stand-alone paragraph) with
  #   set_property(GLOBAL APPEND PROPERTY VORLA_DEB_COPYRIGHT_PARAGRAPHS FILE)
  # The package test fails for a file in share/vorla that vorla's copyright
  # file does not name.
  set(vorla_deb_dir ${PROJECT_BINARY_DIR}/debian)
  get_property(vorla_extra_paragraphs GLOBAL PROPERTY VORLA_DEB_COPYRIGHT_PARAGRAPHS)
  if(VORLA_BUILD_TOOLS)
    list(PREPEND vorla_extra_paragraphs ${CMAKE_CURRENT_LIST_DIR}/debian/copyright-sample)
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_LIST_DIR}/debian/copyright-project ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
    ${vorla_extra_paragraphs})
  file(READ ${CMAKE_CURRENT_LIST_DIR}/debian/copyright-project vorla_project_paragraph)
  string(CONFIGURE "${vorla_project_paragraph}" vorla_project_paragraph @ONLY)
  set(VORLA_MAINTAINER "${VORLA_DEB_MAINTAINER}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog ${vorla_deb_dir}/changelog @ONLY)
  # Decision: the version carries no Debian revision (the packages are built
  # from the project's own tree, like a native package), so the changelog is
  # changelog.gz; -n keeps the file the same from build to build.
  execute_process(COMMAND ${VORLA_GZIP} -9nc ${vorla_deb_dir}/changelog
                  OUTPUT_FILE ${vorla_deb_dir}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)

  foreach(component IN LISTS vorla_components)
    set(package ${vorla_deb_${component}})
    set(text "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: vorla
Upstream-Contact: ${VORLA_DEB_MAINTAINER}

${vorla_project_paragraph}")
    if(component STREQUAL "tool")
      foreach(paragraph IN LISTS vorla_extra_paragraphs)
        file(READ ${paragraph} extra)
        string(APPEND text "\n${extra}")
      endforeach()
    endif()
    string(APPEND text "\nLicense: ${VORLA_LICENSE}\n${VORLA_LICENSE_TEXT}\n")
    file(CONFIGURE OUTPUT ${vorla_deb_dir}/${package}/copyright CONTENT "${text}" @ONLY)
    install(FILES ${vorla_deb_dir}/${package}/copyright ${vorla_deb_dir}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  endforeach()
endif()

# The symbols file of libvorla0, made after the library is linked from the
# committed list of exported symbols (cmake/vorla.symbols): a program built
# against this version asks for this version or a later 0.x.
# tests/install/deb_test.sh checks it against the packaged library with
# dpkg-gensymbols.
if(VORLA_DEB_LAYOUT)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/libvorla0/symbols
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:vorla>
            -DLIST=${PROJECT_SOURCE_DIR}/cmake/vorla.symbols -DVERSION=${PROJECT_VERSION}
            -DOUTPUT=${PROJECT_BINARY_DIR}/debian/libvorla0/symbols
            -P ${CMAKE_CURRENT_LIST_DIR}/debian/make-symbols.cmake
    DEPENDS vorla ${PROJECT_SOURCE_DIR}/cmake/vorla.symbols ${CMAKE_CURRENT_LIST_DIR}/debian/make-symbols.cmake
    COMMENT "Writing the symbols file of libvorla0" VERBATIM)
  add_custom_target(vorla_deb_symbols ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/libvorla0/symbols)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/triggers ${PROJECT_BINARY_DIR}/debian/libvorla0/triggers COPYONLY)

# CPack: one package per component.
set(CPACK_PACKAGE_NAME vorla)
set(CPACK_PACKAGE_VENDOR "vorla developers")
set(CPACK_PACKAGE_CONTACT "${VORLA_DEB_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description begins with its own summary line (the
# CPACK_COMPONENT_*_DESCRIPTION below); CPack puts the common summary in front
# of it unless that summary is CPack's default, so it is set to the default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Decision: the staging install runs with DESTDIR and the real prefix /usr, so
# the paths written into vorla.pc are those of the installed package, not of
# CPack's staging directory.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
# Decision: CPACK_COMPONENTS_ALL is left to CPack (every component an install
# rule names), so a rule with a component of its own makes a package of its
# own that the package test reports, instead of files silently left out.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends from dpkg-shlibdeps (dpkg-dev) for every package with binaries;
# dpkg-shlibdeps knows nothing of libvorla.so.0 before libvorla0 is
# installed, so the packages that use it name it themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# dpkg-shlibdeps runs in the staging folder of each component: the library
# of the runtime component is found beside it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ../runtime/usr/${CMAKE_INSTALL_LIBDIR})
set(vorla_same "(= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvorla0)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# Decision: ldconfig runs through the trigger (DEBIAN/triggers); the postinst
# and postrm that do nothing keep CPack from writing ones that call ldconfig
# themselves (lintian: maintscript-calls-ldconfig).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    "${PROJECT_BINARY_DIR}/debian/libvorla0/symbols;${PROJECT_BINARY_DIR}/debian/libvorla0/triggers"
    "${CMAKE_CURRENT_LIST_DIR}/debian/postinst;${CMAKE_CURRENT_LIST_DIR}/debian/postrm")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
"morphological dictionary lookup - shared library
The shared library libvorla.so.0 loads a dictionary file (a compressed
finite-state automaton of word forms and their annotations) and returns,
for a UTF-8 word, every analysis: lemma and grammatical tags. It looks words
up exactly, ignoring accents and/or case, or as a stored prefix and stem,
and is made for Czech, Slovak, Polish and the other languages written in
ISO-8859-2.
.
This package holds the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvorla-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libvorla0 ${vorla_same}")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
"morphological dictionary lookup - development files
The library libvorla.so.0 returns, for a UTF-8 word, every analysis (lemma
and tags) stored in a compressed dictionary file.
.
This package holds what C and C++ programs need to use it: the header
vorla.h, the link libvorla.so, the pkg-config file vorla.pc, the CMake
package vorla::vorla and the manual page vorla(3).")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME vorla)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION text)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "libvorla0 ${vorla_same}")
set(CPACK_COMPONENT_TOOL_DESCRIPTION
"morphological dictionary lookup - command-line tool
The command vorla looks words up in morphological dictionaries (lemma and
tags for each word form, also ignoring accents and case, or in running
text with several threads), compiles word lists into dictionaries, lists
them and checks them.
.
This package holds the command, its manual pages vorla(1) and vorla(5) and
a small Czech sample dictionary.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-vorla)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
# Decision: the binding loads libvorla.so.0 through ctypes, which no tool can
# see, so it names the library package itself; any 0.x library serves it.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3:any, libvorla0 (>= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "vorla, python3-dask, python3-distributed, python3-pandas")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION
"morphological dictionary lookup - Python 3 binding
The module vorla looks words up in morphological dictionaries through the
system's libvorla.so.0 (ctypes): every analysis (lemma and tags) of a word,
one word or many at a time, and over Dask bags and dataframes.
.
This package holds the module for Python 3.")

# One package per dictionary that the recipes made (`vorla dictionaries build
# NAME` with PREFIX=P puts NAME.dict, NAME.gen.dict and NAME.guess.dict in
# P/share/vorla): configure with -DVORLA_DEB_DICTIONARIES=P/share/vorla (a
# list of such folders) and each NAME.dict there becomes vorla-dict-NAME,
# Architecture all, holding the three files under /usr/share/vorla, as
# Debian packages hunspell's dictionaries one a package. Its copyright file
# comes from the dictionary's metadata (source package, version, licence).
set(VORLA_DEB_DICTIONARIES "" CACHE STRING
    "Folders of dictionaries made by the recipes, one Debian package each (vorla-dict-NAME)")
if(VORLA_DEB_LAYOUT AND VORLA_BUILD_TOOLS AND TARGET vorla_tool)
  foreach(folder IN LISTS VORLA_DEB_DICTIONARIES)
    file(GLOB vorla_deb_dicts LIST_DIRECTORIES false ${folder}/*.dict)
    if(NOT vorla_deb_dicts)
      message(FATAL_ERROR "VORLA_DEB_DICTIONARIES: no dictionary (NAME.dict) in ${folder}")
    endif()
    foreach(dict IN LISTS vorla_deb_dicts)
      get_filename_component(file ${dict} NAME)
      if(file MATCHES "\\.(gen|guess)\\.dict$")
        continue()
      endif()
      string(REGEX REPLACE "\\.dict$" "" name "${file}")
      set(package vorla-dict-${name})
      string(MAKE_C_IDENTIFIER "dict_${name}" component)
      string(TOUPPER ${component} COMPONENT)
      set(files ${dict})
      foreach(extra gen guess)
        if(EXISTS ${folder}/${name}.${extra}.dict)
          list(APPEND files ${folder}/${name}.${extra}.dict)
        endif()
      endforeach()
      install(FILES ${files} DESTINATION ${CMAKE_INSTALL_DATADIR}/vorla COMPONENT ${component})
      set(copyright ${vorla_deb_dir}/${package}/copyright)
      add_custom_command(OUTPUT ${copyright}
        COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorla_tool> -DDICT=${dict} -DPACKAGE=${package}
                -DVERSION=${PROJECT_VERSION} -DOUTPUT=${copyright}
                -P ${CMAKE_CURRENT_LIST_DIR}/debian/dict-copyright.cmake
        DEPENDS vorla_tool ${dict} ${CMAKE_CURRENT_LIST_DIR}/debian/dict-copyright.cmake
        COMMENT "Writing the copyright file of ${package}" VERBATIM)
      add_custom_target(vorla_deb_${component} ALL DEPENDS ${copyright})
      install(FILES ${copyright} ${vorla_deb_dir}/changelog.gz
              DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
      set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${package})
      set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_SECTION text)
      set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_ARCHITECTURE all)
      set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_SHLIBDEPS OFF)
      set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_DEPENDS "")
      set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_RECOMMENDS "vorla")
      set(CPACK_COMPONENT_${COMPONENT}_DESCRIPTION
"morphological dictionary lookup - the dictionary ${name}
The dictionary ${name} for vorla and libvorla.so.0, made from a Debian
lexical package by `vorla dictionaries build ${name}`: every word form of
its source with lemma and tags. `vorla info /usr/share/vorla/${name}.dict`
names its language, source, licence and tag set.
.
This package holds /usr/share/vorla/${name}.dict and, where the recipe made
them, its generator and guesser.")
    endforeach()
  endforeach()
endif()

# Decision: Debian packages are made only from a build in the Debian layout
# (prefix /usr, multiarch library directory); from any other build `cpack -G
# DEB` stops with the command to use instead of making packages with the
# wrong paths.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/cpack-project.cmake.in
               ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
include(CPack)
