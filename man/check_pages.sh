#!/usr/bin/env bash
# check_pages.sh HEADER VORLA3 [PAGE...]: vorla(3) against the header, then
# every page through man (or groff) with warnings on.
#
# The names checked: every function declared VORLA_API, every enumerator and
# struct type named fsa_..., and the vorla_ limits. Each must appear in
# vorla(3) as a word; each fsa_/vorla_ name the page uses must still exist in
# the header.
set -euo pipefail
header=$1 page=$2
shift 2
status=0

# The header without its comments, one declaration a line at most.
code=$(sed -e 's|/\*.*\*/||g' -e '/\/\*/,/\*\//d' -e '/^#define VORLA_/d' "$header")
names=$(
  {
    # functions: the word before "(" of a declaration that holds VORLA_API
    printf '%s\n' "$code" | tr '\n' ' ' | grep -o 'VORLA_API [^;{]*(' | grep -v 'class ' |
      sed 's/ *($//; s/.*[ *]//'
    printf '%s\n' "$code" | grep -o '\bfsa_[a-z_]* *=' | sed 's/ *=$//'      # enumerators
    printf '%s\n' "$code" | grep -o '} *fsa_[a-z_]* *;' | sed 's/[} ;]//g'   # struct types
    printf '%s\n' "$code" | grep -o '#define vorla_[a-z_0-9]*' | sed 's/#define //'
  } | LC_ALL=C sort -u)
[ -n "$names" ] || { echo "FAIL: no names found in $header"; exit 1; }

# Words of the page, with roff escapes (\-, \fB) and font macros out of the way.
words=$(sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' "$page" | grep -o '[A-Za-z_][A-Za-z0-9_]*' | LC_ALL=C sort -u)
for n in $names; do
  grep -qx "$n" <<< "$words" || { echo "FAIL: $n (include/vorla.h) is not documented in vorla(3)"; status=1; }
done
for w in $(grep -E '^(fsa|vorla)_[a-z_0-9]+$' <<< "$words"); do
  grep -qw "$w" "$header" || { echo "FAIL: vorla(3) documents $w, which include/vorla.h does not have"; status=1; }
done
echo "vorla(3): $(wc -w <<< "$names") names of the header checked"

# roff warnings: man's own check where man-db is installed, else groff's.
for p in "$page" "$@"; do
  [ -f "$p" ] || continue
  if command -v man >/dev/null 2>&1; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$p" 2>&1 >/dev/null || true)
  elif command -v groff >/dev/null 2>&1; then
    warnings=$(groff -t -man -ww -z -k -Tutf8 "$p" 2>&1 || true)
  else
    echo "neither man nor groff is installed: $(basename "$p") not formatted"
    continue
  fi
  if [ -n "$warnings" ]; then
    echo "FAIL: $(basename "$p") gives formatter warnings:"
    printf '%s\n' "$warnings"
    status=1
  fi
done
exit $status
