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

# A dictionary of one entry, written byte by byte: type 2, goto_length 2,
# the entry "kočky:Ba" (Latin-2 0xE8 for č), which decodes to "kočka"
# (cut one letter, add "a"). Each node holds one arc: letter, then the goto
# field (target offset << 3 | flags, little-endian), last-arc flag 2, final
# flag 1 on the 'a'.
write_tiny_dictionary() {
  {
    # header: magic, automaton version 5, filler, ':', goto_length 2, type 2,
    # format 1, minor 0, two unused maxima, result area 256 bytes
    printf '\x5c\x66\x73\x61\x05\x00\x3a\x02\x02\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00'
    printf '\x00\x00\x00'   # offset 0: the unused first arc slot
    printf '\x00\x32\x00'   # offset 3: start arc, root node at 6
    printf 'k\x4a\x00'      # 6  -> 9
    printf 'o\x62\x00'      # 9  -> 12
    printf '\xe8\x7a\x00'   # 12 -> 15
    printf 'k\x92\x00'      # 15 -> 18
    printf 'y\xaa\x00'      # 18 -> 21
    printf ':\xc2\x00'      # 21 -> 24
    printf 'B\xda\x00'      # 24 -> 27
    printf 'a\x03\x00'      # 27: final, last, no target
  } > "$1"
}
