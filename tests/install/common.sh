# Shared by the installation tests: settings from CMake, checks and a tiny
# dictionary. Sourced, not run.
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

# A tool the test cannot do without: its absence is a failure, named.
need() {
  command -v "$1" >/dev/null 2>&1 || fail "'$1' is not installed (it comes with the Debian package $2)"
}

# Compiler flags of a sanitizer build: a program linked with the library must
# carry the same runtime.
sanitize_flags=""
if [ -n "${VORLA_SANITIZE:-}" ]; then
  sanitize_flags="-fsanitize=$VORLA_SANITIZE -fno-omit-frame-pointer"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vorla-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The soname of a library file, from its dynamic section.
soname_of() {
  readelf -d "$1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p'
}

# The library file, its soname link and its development link under libdir $1.
check_library_files() {
  local dir=$1 real=libvorla.so.$VORLA_VERSION
  [ -f "$dir/$real" ] && [ ! -L "$dir/$real" ] || fail "$dir/$real is missing"
  [ "$(readlink "$dir/libvorla.so.0")" = "$real" ] || fail "$dir/libvorla.so.0 does not link to $real"
  [ "$(readlink "$dir/libvorla.so")" = libvorla.so.0 ] || fail "$dir/libvorla.so does not link to libvorla.so.0"
  [ "$(soname_of "$dir/$real")" = libvorla.so.0 ] ||
    fail "SONAME of $dir/$real is '$(soname_of "$dir/$real")', not libvorla.so.0"
}
