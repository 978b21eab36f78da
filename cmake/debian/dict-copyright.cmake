# cmake -DTOOL=vorla -DDICT=NAME.dict -DPACKAGE=vorla-dict-NAME -DVERSION=V
#       -DOUTPUT=copyright -P dict-copyright.cmake
# Writes the copyright file of a dictionary package from the dictionary's
# metadata block (`vorla info`): its source package with version and its
# licence, as the recipes of dictionaries/build record them.
execute_process(COMMAND ${TOOL} info ${DICT} OUTPUT_VARIABLE info ERROR_VARIABLE error
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${DICT}: vorla info failed: ${error}")
endif()
foreach(key licence source tagset language)
  set(${key} "")
  if(info MATCHES "\n  ${key} +([^\n]*)")
    set(${key} "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(licence STREQUAL "" OR source STREQUAL "")
  message(FATAL_ERROR "${DICT}: its metadata names no licence or no source, which its package's "
          "copyright file must give; build it with `vorla dictionaries build` (or --meta licence=... "
          "--meta source=...)")
endif()
string(REGEX REPLACE " .*" "" source_package "${source}")
get_filename_component(file ${DICT} NAME)
string(REGEX REPLACE "\\.dict$" "" name "${file}")
file(WRITE ${OUTPUT} "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${name}
Source: the Debian package ${source}

Files: *
Copyright: the authors of ${source_package}, as its copyright file
 (/usr/share/doc/${source_package}/copyright) names them
License: ${licence}
Comment: /usr/share/vorla/${name}.dict (and its generator and guesser, when
 the package holds them) made by `vorla dictionaries build ${name}` (vorla
 ${VERSION}) from the Debian package ${source}: the same words, forms and
 tags in vorla's dictionary format. Tags: ${tagset}.

License: ${licence}
 The licence of ${source_package}, whose copyright file
 (/usr/share/doc/${source_package}/copyright) holds its full terms. On Debian
 systems the common licences are in /usr/share/common-licenses.
")
