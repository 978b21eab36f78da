#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and uses it as a user
# would: a C program built with pkg-config alone, a CMake project built with
# find_package(vorla), both run; the installed tool, when there is one, with
# nothing in its environment; then the soname and the exported symbols of the
# installed library against the committed list cmake/vorla.symbols.
source "$(dirname "$0")/common.sh"
need pkg-config pkg-config
need readelf binutils
need nm binutils

prefix=$work/prefix
"$CMAKE_COMMAND" --install "$VORLA_BUILD_DIR" --prefix "$prefix" > "$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
libdir=$prefix/$VORLA_LIBDIR
includedir=$prefix/$VORLA_INCLUDEDIR

# 1. The files of the library and its development files.
check_library_files "$libdir"
cmp -s "$includedir/vorla.h" "$VORLA_SOURCE_DIR/include/vorla.h" || fail "$includedir/vorla.h is not the header"
[ -f "$libdir/cmake/vorla/vorlaConfig.cmake" ] || fail "no CMake package configuration"
[ -f "$prefix/$VORLA_MANDIR/man3/vorla.3" ] || fail "the manual page vorla(3) is not installed"
if [ "$VORLA_EXPECT_TOOL" = 1 ]; then
  [ -x "$prefix/$VORLA_BINDIR/vorla" ] || fail "the tool $VORLA_BINDIR/vorla is not installed"
  [ -f "$prefix/$VORLA_DATADIR/vorla/sample.dict" ] || fail "the sample dictionary is not installed"
  [ -f "$prefix/$VORLA_MANDIR/man1/vorla.1" ] || fail "the manual page vorla(1) is not installed"
  [ -f "$prefix/$VORLA_MANDIR/man5/vorla.5" ] || fail "the manual page vorla(5) is not installed"
fi
# Outside the Debian layout (cmake/layout.cmake) nothing of the packages'.
if ! grep -qx 'VORLA_DEB_LAYOUT:BOOL=ON' "$VORLA_BUILD_DIR/CMakeCache.txt"; then
  for extra in "$prefix/$VORLA_DATADIR/doc" "$prefix/lib/python3"; do
    [ ! -e "$extra" ] || fail "a plain installation holds $extra"
  done
fi

# 2. The pkg-config file, read back: its paths are the prefix's. Only the
#    temporary prefix is searched, so a vorla of the machine cannot answer.
export PKG_CONFIG_LIBDIR=$libdir/pkgconfig PKG_CONFIG_PATH=
pc() {  # trailing blanks of its output dropped
  local out
  out=$(pkg-config "$@" vorla) || fail "pkg-config $* vorla failed"
  echo "${out%"${out##*[! ]}"}"
}
[ "$(pc --modversion)" = "$VORLA_VERSION" ] || fail "pkg-config version $(pc --modversion), not $VORLA_VERSION"
[ "$(pc --variable=prefix)" = "$prefix" ] || fail "vorla.pc prefix is $(pc --variable=prefix), not $prefix"
[ "$(pc --variable=libdir)" = "$libdir" ] || fail "vorla.pc libdir is $(pc --variable=libdir), not $libdir"
[ "$(pc --variable=includedir)" = "$includedir" ] || fail "vorla.pc includedir is $(pc --variable=includedir)"
[ "$(pc --cflags)" = "-I$includedir" ] || fail "pkg-config --cflags gives '$(pc --cflags)'"
[ "$(pc --libs)" = "-L$libdir -lvorla" ] || fail "pkg-config --libs gives '$(pc --libs)'"

dict=$work/tiny.dict
bash "$VORLA_SOURCE_DIR/tests/install/tiny_dict.sh" "$dict"

# 3. A C program through pkg-config alone, in strict C.
# shellcheck disable=SC2046,SC2086
"$VORLA_C_COMPILER" -std=c99 -Wall -Wextra -Wpedantic -Werror $sanitize_flags \
  "$VORLA_SOURCE_DIR/tests/install/consumer/consumer.c" -o "$work/consumer_c" $(pc --cflags --libs) ||
  fail "the C program does not build against the installed library"
out=$(LD_LIBRARY_PATH=$libdir "$work/consumer_c" "$dict" kočky) || fail "the C program failed"
[ "$out" = kočka ] || fail "the C program printed '$out', not kočka"

# 4. A CMake project through find_package(vorla); it runs through the rpath
#    CMake gives it, without LD_LIBRARY_PATH.
"$CMAKE_COMMAND" -S "$VORLA_SOURCE_DIR/tests/install/consumer" -B "$work/consumer" \
  -G "$VORLA_GENERATOR" -DCMAKE_BUILD_TYPE="$VORLA_BUILD_TYPE" \
  -DCMAKE_CXX_COMPILER="$VORLA_CXX_COMPILER" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$sanitize_flags" -DEXPECTED_PREFIX="$prefix" > "$work/consumer.log" 2>&1 &&
  "$CMAKE_COMMAND" --build "$work/consumer" >> "$work/consumer.log" 2>&1 ||
  { cat "$work/consumer.log"; fail "the CMake project does not build with find_package(vorla)"; }
out=$("$work/consumer/consumer" "$dict" kočky) || fail "the CMake project's program failed"
[ "$out" = "1
kočka" ] || fail "the CMake project's program printed '$out'"

# 5. The installed tool finds the library and the sample dictionary of its
#    own prefix, with nothing set in the environment.
if [ "$VORLA_EXPECT_TOOL" = 1 ]; then
  out=$(env -u VORLA_DICTIONARY -u LD_LIBRARY_PATH "$prefix/$VORLA_BINDIR/vorla" lookup ženy) ||
    fail "the installed tool failed"
  printf '%s\n' "$out" | grep -x "$(printf 'ženy\tžena:Z7')" >/dev/null ||
    fail "the installed tool printed '$out' for ženy"
fi

# 6. The exported symbols are exactly the committed list.
expected=$work/symbols.expected actual=$work/symbols.actual
grep -v '^#' "$VORLA_SOURCE_DIR/cmake/vorla.symbols" > "$expected"
nm -D --defined-only -C "$libdir/libvorla.so.0" | cut -d' ' -f3- | LC_ALL=C sort > "$actual"
diff -u "$expected" "$actual" ||
  fail "the exported symbols differ from cmake/vorla.symbols (lines marked + are new, - are gone)"
echo "installed, built and ran against $prefix"
