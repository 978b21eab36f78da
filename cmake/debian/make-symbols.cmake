# cmake -DNM=nm -DLIBRARY=libvorla.so.0.1.0 -DLIST=cmake/vorla.symbols
#       -DVERSION=0.1.0 -DOUTPUT=symbols -P make-symbols.cmake
#
# Writes the Debian symbols file of libvorla0: every symbol of the committed
# list (which names them demangled) under its mangled name as the library
# exports it, each available since VERSION. Decision: the binary package's
# symbols file names C++ symbols mangled, as dpkg-gensymbols writes them (a
# demangled name holds blanks, which the file's lines cannot).
cmake_minimum_required(VERSION 3.25)
foreach(flags "" "-C")
  execute_process(COMMAND ${NM} -D --defined-only ${flags} ${LIBRARY}
                  OUTPUT_VARIABLE out COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "\n$" "" out "${out}")
  string(REPLACE ";" "\\;" out "${out}")
  string(REPLACE "\n" ";" lines${flags} "${out}")
endforeach()
file(STRINGS ${LIST} wanted REGEX "^[^#]")

set(text "libvorla.so.0 libvorla0 #MINVER#\n* Build-Depends-Package: libvorla-dev\n")
set(entries "")
list(LENGTH lines count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET lines ${i} mangled)
  list(GET lines-C ${i} demangled)
  # "0000000000003c10 T name@@VORLA_0": the name is what follows the type letter.
  string(REGEX REPLACE "^[0-9a-f]* *[A-Za-z] " "" mangled "${mangled}")
  string(REGEX REPLACE "^[0-9a-f]* *[A-Za-z] " "" demangled "${demangled}")
  if(demangled IN_LIST wanted)
    string(REPLACE "@@" "@" mangled "${mangled}")
    if(NOT mangled MATCHES "@")
      set(mangled "${mangled}@${mangled}")  # the version node VORLA_0
    endif()
    list(APPEND entries " ${mangled} ${VERSION}")
  endif()
endforeach()
list(SORT entries)
list(REMOVE_DUPLICATES entries)
list(JOIN entries "\n" entries)
file(WRITE ${OUTPUT} "${text}${entries}\n")
