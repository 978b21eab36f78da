#!/usr/bin/env bash
# Builds the Debian package with CPack, unpacks it into a temporary root and
# checks what it holds. Skipped (exit 77) on a machine without dpkg-dev.
source "$(dirname "$0")/common.sh"
for tool in dpkg-deb dpkg-shlibdeps; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (apt-get install dpkg-dev)"
    exit 77
  fi
done
need readelf binutils

# 1. The package, built outside the build tree.
"$CPACK_COMMAND" -G DEB --config "$VORLA_BUILD_DIR/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
deb=$(ls "$work"/out/vorla_"$VORLA_VERSION"_*.deb 2>/dev/null) || fail "no vorla_${VORLA_VERSION}_*.deb was made"

# 2. Its control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vorla ] || fail "package name $(field Package)"
[ "$(field Version)" = "$VORLA_VERSION" ] || fail "package version $(field Version)"
field Depends | grep -q libc6 || fail "Depends lacks libc6: '$(field Depends)'"

# 3. Its files, unpacked into a temporary root.
root=$work/root
dpkg-deb -x "$deb" "$root"
rel() { case "$1" in /*) echo "$1" ;; *) echo "/usr/$1" ;; esac; }
libdir=$root$(rel "$VORLA_LIBDIR")
check_library_files "$libdir"
[ -f "$root$(rel "$VORLA_INCLUDEDIR")/vorla.h" ] || fail "the header is not in the package"
[ -f "$libdir/cmake/vorla/vorlaConfig.cmake" ] || fail "the CMake package configuration is not in the package"
pc_file=$libdir/pkgconfig/vorla.pc
[ -f "$pc_file" ] || fail "vorla.pc is not in the package"
grep -qx 'prefix=/usr' "$pc_file" || fail "vorla.pc in the package does not say prefix=/usr"
if [ "$VORLA_EXPECT_TOOL" = 1 ]; then
  [ -x "$root$(rel "$VORLA_BINDIR")/vorla" ] || fail "the tool vorla is not in the package"
  [ -f "$root$(rel "$VORLA_DATADIR")/vorla/sample.dict" ] || fail "the sample dictionary is not in the package"
  [ -f "$root$(rel "$VORLA_MANDIR")/man1/vorla.1" ] || fail "the manual page is not in the package"
fi
echo "package $(basename "$deb") checked"
