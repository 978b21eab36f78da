#!/usr/bin/env bash
# The Debian packages, as a user of Debian gets them: a build configured for
# /usr (what `cmake --workflow --preset deb` does) packaged with CPack, then
# each package unpacked and checked (names, fields, files, the multiarch
# library directory, the soname, shlibs and symbols, copyright files); the
# runtime, tool and development packages installed with dpkg into a
# throw-away root whose database knows the system packages they depend on,
# and used from there; lintian when it is installed. Skipped (exit 77) on a
# machine without dpkg-dev or fakeroot.
source "$(dirname "$0")/common.sh"
for tool in dpkg-deb dpkg-shlibdeps dpkg-gensymbols dpkg-architecture fakeroot; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (apt-get install dpkg-dev fakeroot)"
    exit 77
  fi
done
need readelf binutils
need pkg-config pkg-config
V=$VORLA_VERSION
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
libdir=usr/lib/$triplet

# 0. A dictionary as the recipes make one (`vorla dictionaries build`, here
#    --custom on a tiny hunspell fixture, so no network and no language
#    package), to be packaged as vorla-dict-tiny-en.
dict_packages=()
dict_folders=""
if [ "$VORLA_EXPECT_TOOL" = 1 ]; then
  data=$VORLA_SOURCE_DIR/tests/importers/data
  PREFIX=$work/dicts WORK=$work/dicts-work SOURCE_DATE_EPOCH=0 LANGUAGE=en LICENCE=MIT \
    SOURCE="tiny-fixture 1.0-1" TAGSET="affix-rule names" EXAMPLE="skies -> sky:A1" \
    "$VORLA_BUILD_DIR/tools/vorla" dictionaries build --custom tiny-en hunspell "$data/suffix.aff" "$data/suffix.dic" \
    > "$work/dicts.log" 2>&1 || { cat "$work/dicts.log"; fail "vorla dictionaries build --custom failed"; }
  dict_packages=(vorla-dict-tiny-en)
  dict_folders=$work/dicts/share/vorla
fi

# 1. The build of the preset deb (prefix /usr, no test suite, no sanitizers:
#    packages hold plain binaries), in a folder of its own.
build=$work/build
{ (cd "$VORLA_SOURCE_DIR" && "$CMAKE_COMMAND" -S . --preset deb -B "$build" -G "$VORLA_GENERATOR" \
    -DVORLA_BUILD_TOOLS="$([ "$VORLA_EXPECT_TOOL" = 1 ] && echo ON || echo OFF)" \
    -DVORLA_DEB_DICTIONARIES="$dict_folders" \
    -DCMAKE_C_COMPILER="$VORLA_C_COMPILER" -DCMAKE_CXX_COMPILER="$VORLA_CXX_COMPILER") &&
  "$CMAKE_COMMAND" --build "$build" -j 4 &&
  (cd "$build" && "$CPACK_COMMAND" -G DEB -B "$work/out"); } > "$work/build.log" 2>&1 ||
  { cat "$work/build.log"; fail "configuring, building or packaging for /usr failed"; }
grep -qx "CMAKE_INSTALL_LIBDIR:PATH=lib/$triplet" "$build/CMakeCache.txt" ||
  fail "a build for /usr does not install the library to lib/$triplet"

# A build in another layout refuses to make Debian packages (they would
# have the wrong paths), and says what to run instead.
if ! grep -qx 'VORLA_DEB_LAYOUT:BOOL=ON' "$VORLA_BUILD_DIR/CMakeCache.txt"; then
  if "$CPACK_COMMAND" -G DEB --config "$VORLA_BUILD_DIR/CPackConfig.cmake" -B "$work/refused" \
       > "$work/refused.log" 2>&1; then
    fail "cpack -G DEB made packages from a build for $(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$VORLA_BUILD_DIR/CMakeCache.txt")"
  fi
  grep -q 'cmake --workflow --preset deb' "$work/refused.log" ||
    { cat "$work/refused.log"; fail "cpack -G DEB in a non-Debian build does not say what to run"; }
fi

packages=(libvorla0 libvorla-dev python3-vorla)
[ "$VORLA_EXPECT_TOOL" = 1 ] && packages+=(vorla "${dict_packages[@]}")
deb() {  # the file of package $1
  local a=$arch
  case $1 in python3-vorla | vorla-dict-*) a=all ;; esac
  echo "$work/out/${1}_${V}_$a.deb"
}
made=$(cd "$work/out" && ls ./*.deb | sed 's|^\./||' | sort | tr '\n' ' ')
expected_made=$(for p in "${packages[@]}"; do basename "$(deb "$p")"; done | sort | tr '\n' ' ')
[ "$made" = "$expected_made" ] || fail "cpack made '$made', not '$expected_made'"

# 2. Control fields.
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
has_dep() {  # package $1's Depends holds the relation $2
  field "$1" Depends | tr ',' '\n' | sed 's/^ *//' | grep -xF "$2" >/dev/null ||
    fail "$1: Depends '$(field "$1" Depends)' lacks '$2'"
}
for p in "${packages[@]}"; do
  [ "$(field "$p" Package)" = "$p" ] || fail "$(deb "$p"): Package is '$(field "$p" Package)'"
  [ "$(field "$p" Version)" = "$V" ] || fail "$p: Version is '$(field "$p" Version)'"
  # The whole field first: head or grep -q ending a pipe early would kill
  # dpkg-deb with SIGPIPE, which fails the pipeline under pipefail.
  description=$(field "$p" Description)
  summary=${description%%$'\n'*}
  case $summary in
    "morphological dictionary lookup - "*) ;;
    *) fail "$p: the summary is '$summary'" ;;
  esac
done
[ "$(field python3-vorla Architecture)" = all ] || fail "python3-vorla is not Architecture: all"
for p in "${dict_packages[@]}"; do
  [ "$(field "$p" Architecture)" = all ] || fail "$p is not Architecture: all"
  [ -z "$(field "$p" Depends)" ] || fail "$p depends on '$(field "$p" Depends)'"
  [ "$(field "$p" Recommends)" = vorla ] || fail "$p recommends '$(field "$p" Recommends)', not vorla"
done
[ "$(field libvorla0 Section)" = libs ] && [ "$(field libvorla-dev Section)" = libdevel ] ||
  fail "sections: libvorla0 $(field libvorla0 Section), libvorla-dev $(field libvorla-dev Section)"
for d in 'libc6 (>= ' 'libstdc++6 (>= '; do
  field libvorla0 Depends | grep -F "$d" >/dev/null || fail "libvorla0: Depends '$(field libvorla0 Depends)' lacks $d"
done
field libvorla0 Depends | grep vorla >/dev/null && fail "libvorla0 depends on itself or a vorla package"
has_dep libvorla-dev "libvorla0 (= $V)"
has_dep python3-vorla "libvorla0 (>= $V)"
has_dep python3-vorla "python3:any"
if [ "$VORLA_EXPECT_TOOL" = 1 ]; then
  has_dep vorla "libvorla0 (= $V)"
  field vorla Depends | grep -F 'libc6 (>= ' >/dev/null || fail "vorla: Depends from dpkg-shlibdeps are missing"
fi

# 3. Each package's files, exactly: a file in the wrong package is a fault
#    (programs would pull in the development files, or miss the library).
files_of() {  # sorted paths of the files and links in package $1
  dpkg-deb -c "$(deb "$1")" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort
}
doc() { printf 'usr/share/doc/%s/changelog.gz\nusr/share/doc/%s/copyright\n' "$1" "$1"; }
expect_files() {  # package, then the expected paths (sorted on the way)
  local p=$1
  shift
  diff -u <(printf '%s\n' "$@" | LC_ALL=C sort) <(files_of "$p") ||
    fail "$p: unexpected file list (lines marked + are extra, - are missing)"
}
expect_files libvorla0 $(doc libvorla0) "$libdir/libvorla.so.0" "$libdir/libvorla.so.$V"
expect_files libvorla-dev $(doc libvorla-dev) usr/include/vorla.h "$libdir/libvorla.so" \
  "$libdir/pkgconfig/vorla.pc" usr/share/man/man3/vorla.3.gz \
  "$libdir/cmake/vorla/vorlaConfig.cmake" "$libdir/cmake/vorla/vorlaConfigVersion.cmake" \
  "$libdir/cmake/vorla/vorlaTargets.cmake" "$libdir/cmake/vorla/vorlaTargets-release.cmake"
python_files=$(cd "$VORLA_SOURCE_DIR/python" && ls vorla/*.py vorla/py.typed |
               sed 's|^|usr/lib/python3/dist-packages/|')
# shellcheck disable=SC2086
expect_files python3-vorla $(doc python3-vorla) $python_files
if [ "$VORLA_EXPECT_TOOL" = 1 ]; then
  # Dictionaries that other recipes install under share/vorla belong here too.
  extra_data=$(files_of vorla | grep '^usr/share/vorla/' | grep -vx -e usr/share/vorla/sample.dict -e usr/share/vorla/dictionaries/build || true)
  # shellcheck disable=SC2086
  expect_files vorla $(doc vorla) usr/bin/vorla usr/share/vorla/sample.dict \
    usr/share/man/man1/vorla.1.gz usr/share/man/man5/vorla.5.gz \
    usr/share/vorla/dictionaries/build $extra_data
  expect_files vorla-dict-tiny-en $(doc vorla-dict-tiny-en) usr/share/vorla/tiny-en.dict \
    usr/share/vorla/tiny-en.gen.dict usr/share/vorla/tiny-en.guess.dict
fi

for p in "${packages[@]}"; do
  mkdir -p "$work/x/$p"
  dpkg-deb -x "$(deb "$p")" "$work/x/$p"
  dpkg-deb -e "$(deb "$p")" "$work/x/$p/DEBIAN"
done

# 4. The library: soname, shlibs, the symbols file against what it exports
#    (dpkg-gensymbols -c4 fails on any symbol added or lost), the ldconfig
#    trigger.
r=$work/x/libvorla0
[ "$(readlink "$r/$libdir/libvorla.so.0")" = "libvorla.so.$V" ] || fail "libvorla.so.0 does not link to libvorla.so.$V"
[ "$(readlink "$work/x/libvorla-dev/$libdir/libvorla.so")" = libvorla.so.0 ] ||
  fail "libvorla-dev's libvorla.so does not link to libvorla.so.0"
[ "$(soname_of "$r/$libdir/libvorla.so.$V")" = libvorla.so.0 ] || fail "the packaged library's SONAME is not libvorla.so.0"
[ "$(cat "$r/DEBIAN/shlibs")" = "libvorla 0 libvorla0 (>= $V)" ] || fail "shlibs is '$(cat "$r/DEBIAN/shlibs")'"
grep -qx 'activate-noawait ldconfig' "$r/DEBIAN/triggers" || fail "libvorla0 does not trigger ldconfig"
head -1 "$r/DEBIAN/symbols" | grep -x 'libvorla.so.0 libvorla0 #MINVER#' >/dev/null || fail "symbols: bad first line"
symbols_count=$(grep -c '^ ' "$r/DEBIAN/symbols")
listed_count=$(grep -v '^#' "$VORLA_SOURCE_DIR/cmake/vorla.symbols" | sort -u | wc -l)
# (the committed list names a constructor or destructor once per mangled name,
# demangled alike; its distinct lines are at most the symbols file's lines)
[ "$symbols_count" -ge "$listed_count" ] ||
  fail "the symbols file has $symbols_count symbols, the committed list $listed_count distinct ones"
mkdir -p "$work/gensymbols/debian"
(cd "$work/gensymbols" && dpkg-gensymbols -plibvorla0 -v"$V" -P"$r" -I"$r/DEBIAN/symbols" \
   -e"$r/$libdir/libvorla.so.$V" -O"$work/gensymbols/out" -c4 > "$work/gensymbols/log" 2>&1) ||
  { cat "$work/gensymbols/log"; fail "the symbols file does not match the library's exports"; }

# 5. Copyright files: machine-readable, every short licence name used in a
#    Files paragraph given its text, the sample (and every other file under
#    share/vorla) named with its source package and licence.
for p in "${packages[@]}"; do
  c=$work/x/$p/usr/share/doc/$p/copyright
  head -1 "$c" | grep -x 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' >/dev/null ||
    fail "$p: copyright is not in the machine-readable format"
  awk -v p="$p" '
    /^Files:/ { files = 1 } /^$/ { files = 0 }
    /^License:/ { name = $2
                  if (files) used[name] = 1
                  else if (getline line > 0 && line ~ /^ /) text[name] = 1 }
    END { for (n in used) if (!(n in text)) { print p ": licence " n " has no text"; bad = 1 }
          exit bad }' "$c" || fail "$p: copyright file incomplete"
done
if [ "$VORLA_EXPECT_TOOL" = 1 ]; then
  c=$work/x/vorla/usr/share/doc/vorla/copyright
  grep -q '^License: GPL-2$' "$c" && grep -q 'hunspell-cs' "$c" ||
    fail "vorla's copyright does not give the sample's licence (GPL-2) and source (hunspell-cs)"
  for f in $(files_of vorla | grep '^usr/share/vorla/' | grep -v '^usr/share/vorla/dictionaries/'); do
    grep -qF "/$f" "$c" || fail "vorla's copyright does not name /$f"
  done
  # A dictionary package gives the licence and the source package with its
  # version from the dictionary's metadata.
  c=$work/x/vorla-dict-tiny-en/usr/share/doc/vorla-dict-tiny-en/copyright
  grep -qx 'License: MIT' "$c" && grep -q 'tiny-fixture 1.0-1' "$c" ||
    fail "vorla-dict-tiny-en's copyright does not give its licence (MIT) and source (tiny-fixture 1.0-1)"
fi

# 6. Installed with dpkg into a throw-away root whose database holds the
#    machine's own libc6, libstdc++6, libgcc-s1 and python3, so that the
#    Depends are resolved for real: the tool alone is refused for want of
#    libvorla0, the library and the tool together install cleanly.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: > "$root/var/lib/dpkg/available"
for s in libc6 libstdc++6 libgcc-s1 python3; do
  dpkg-query -W -f='Package: ${Package}\nStatus: install ok installed\nPriority: optional\nVersion: ${Version}\nArchitecture: ${Architecture}\nMulti-Arch: ${Multi-Arch}\nMaintainer: stub\nDescription: stub of the system package\n\n' \
    "$s" 2>/dev/null | sed '/^Multi-Arch: $/d' >> "$root/var/lib/dpkg/status" ||
    fail "dpkg-query knows no $s on this machine"
done
dpkg_root() {
  fakeroot dpkg --root="$root" --force-not-root --force-script-chrootless --log=/dev/null "$@"
}
if [ "$VORLA_EXPECT_TOOL" = 1 ]; then
  if dpkg_root -i "$(deb vorla)" > "$work/dpkg.log" 2>&1; then
    fail "dpkg installed vorla without libvorla0"
  fi
  grep -q 'depends on libvorla0' "$work/dpkg.log" || { cat "$work/dpkg.log"; fail "dpkg refused vorla, but not for libvorla0"; }
  dpkg_root --purge vorla > /dev/null 2>&1 || true
  dpkg_root -i "$(deb libvorla0)" "$(deb vorla)" > "$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log"; fail "dpkg -i libvorla0 vorla failed in the throw-away root"; }
  for p in libvorla0 vorla; do
    [ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' "$p")" = "install ok installed" ] ||
      fail "$p is not installed in the throw-away root"
  done
  readelf -d "$root/usr/bin/vorla" | grep -E '\((RPATH|RUNPATH)\)' >/dev/null &&
    fail "the packaged tool carries a library search path"
  # The tool, with nothing set but the library directory (the root is not
  # the loader's root): it finds its sample dictionary by itself.
  out=$(env -u VORLA_DICTIONARY LD_LIBRARY_PATH="$root/$libdir" "$root/usr/bin/vorla" ženy) ||
    fail "the installed tool failed"
  [ "$out" = "$(printf 'ženy\tžena:Z7\n')" ] || fail "the installed tool printed '$out' for ženy"
  # The dictionary package beside the tool: a lookup in the installed file.
  dpkg_root -i "$(deb vorla-dict-tiny-en)" > "$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log"; fail "dpkg -i vorla-dict-tiny-en failed in the throw-away root"; }
  out=$(LD_LIBRARY_PATH="$root/$libdir" "$root/usr/bin/vorla" -d "$root/usr/share/vorla/tiny-en.dict" skies) ||
    fail "the installed tool failed on the installed vorla-dict-tiny-en"
  [ "$out" = "$(printf 'skies\tsky:A1\n')" ] || fail "the installed tiny-en.dict gave '$out' for skies"
  if command -v man >/dev/null 2>&1; then
    MANWIDTH=80 man -l "$root/usr/share/man/man1/vorla.1.gz" 2>/dev/null | grep 'vorla build' >/dev/null ||
      fail "man cannot show the installed vorla(1)"
  fi
fi
dpkg_root --force-depends -i "$(deb libvorla0)" "$(deb libvorla-dev)" > "$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg -i libvorla-dev failed in the throw-away root"; }
# The binding: its Depends met by libvorla0 and the python3 stub; the module
# as installed, over the installed library.
dpkg_root -i "$(deb python3-vorla)" > "$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg -i python3-vorla failed in the throw-away root"; }
if command -v python3 >/dev/null 2>&1; then
  bash "$VORLA_SOURCE_DIR/tests/install/tiny_dict.sh" "$work/py.dict"
  out=$(cd "$work" && env -u VORLA_LIBRARY LD_LIBRARY_PATH="$root/$libdir" \
        PYTHONPATH="$root/usr/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 python3 -c '
import sys, vorla
assert vorla.__file__.startswith(sys.argv[1]), vorla.__file__
with vorla.Dictionary(sys.argv[2]) as d:
    print(d.lookup("kočky"))' "$root/usr/lib/python3/dist-packages" "$work/py.dict") ||
    fail "the installed binding failed"
  [ "$out" = "['kočka']" ] || fail "the installed binding printed '$out'"
fi

# 7. The development package needs no path of its own: vorla.pc lies where
#    pkg-config looks by default and names /usr; CMake finds the package in
#    the multiarch directory from the prefix /usr alone. Both are tried with
#    the root standing in for / (a sysroot).
pc_path=$(pkg-config --variable pc_path pkg-config)
case ":$pc_path:" in *":/$libdir/pkgconfig:"*) ;; *) fail "/$libdir/pkgconfig is not in pkg-config's path $pc_path" ;; esac
cflags_libs=$(PKG_CONFIG_LIBDIR="$root/$libdir/pkgconfig" PKG_CONFIG_PATH= PKG_CONFIG_SYSROOT_DIR="$root" \
              pkg-config --cflags --libs vorla) || fail "pkg-config --cflags --libs vorla failed"
[ "$(echo $cflags_libs)" = "-I$root/usr/include -L$root/$libdir -lvorla" ] ||
  fail "pkg-config --cflags --libs vorla gives '$cflags_libs'"
dict=$work/tiny.dict
bash "$VORLA_SOURCE_DIR/tests/install/tiny_dict.sh" "$dict"
# shellcheck disable=SC2086
"$VORLA_C_COMPILER" -std=c99 -Wall -Werror "$VORLA_SOURCE_DIR/tests/install/consumer/consumer.c" \
  -o "$work/consumer_c" $cflags_libs || fail "a C program does not build against libvorla-dev"
[ "$(LD_LIBRARY_PATH=$root/$libdir "$work/consumer_c" "$dict" kočky)" = kočka ] ||
  fail "the C program built against libvorla-dev does not work"
"$CMAKE_COMMAND" -S "$VORLA_SOURCE_DIR/tests/install/consumer" -B "$work/consumer" -G "$VORLA_GENERATOR" \
  -DCMAKE_CXX_COMPILER="$VORLA_CXX_COMPILER" -DCMAKE_FIND_ROOT_PATH="$root" \
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY -DEXPECTED_PREFIX="$root/usr" > "$work/consumer.log" 2>&1 &&
  "$CMAKE_COMMAND" --build "$work/consumer" >> "$work/consumer.log" 2>&1 ||
  { cat "$work/consumer.log"; fail "find_package(vorla) does not find libvorla-dev's package from /usr"; }
[ "$(LD_LIBRARY_PATH=$root/$libdir "$work/consumer/consumer" "$dict" kočky)" = "1
kočka" ] || fail "the CMake project built against libvorla-dev does not work"

# 8. lintian: no errors, and every warning one that docs/packaging.md
#    explains.
if command -v lintian >/dev/null 2>&1; then
  debs=()
  for p in "${packages[@]}"; do debs+=("$(deb "$p")"); done
  lintian --no-tag-display-limit "${debs[@]}" > "$work/lintian.log" 2>&1 || true
  grep -v 'running with root privileges' "$work/lintian.log" > "$work/lintian.tags" || true
  if grep -q '^E: ' "$work/lintian.tags"; then
    cat "$work/lintian.tags"
    fail "lintian reports errors"
  fi
  while read -r _ package tag _; do
    grep -q "\`$tag\`" "$VORLA_SOURCE_DIR/docs/packaging.md" ||
      fail "lintian warns ${package%:} $tag, which docs/packaging.md does not explain"
  done < <(grep '^W: ' "$work/lintian.tags" || true)
  echo "lintian: $(grep -c '^W: ' "$work/lintian.tags" || true) warnings, all explained in docs/packaging.md"
else
  echo "lintian is not installed: the packages were not checked with it (apt-get install lintian)"
fi
echo "packages ${packages[*]} checked"
