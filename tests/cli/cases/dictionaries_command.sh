# vorla dictionaries build: runs the recipes that ship with the tool, with
# the tool itself as the one they call (VORLA unset here); --custom on a
# fixture installs into PREFIX with the tag set and example in the
# metadata. Wrong usage and an unknown recipe are refused.
. "$(dirname "$0")/../lib.sh"
self() { env -u VORLA "$VORLA" "$@"; }  # the tool, VORLA unset
run self dictionaries
run self dictionaries list
self dictionaries build --help | head -1
PREFIX=$PWD/prefix WORK=$PWD/work LANGUAGE=en LICENCE=MIT SOURCE="suffix fixture" TAGSET="affix-rule names" \
  EXAMPLE="skies -> sky:A1" self dictionaries build --custom tiny-en hunspell \
  "$IMPORT_DATA/suffix.aff" "$IMPORT_DATA/suffix.dic" > build.log 2>&1
echo "[exit $?]"
grep -c '^== tiny-en' build.log
ls prefix/share/vorla
vorla info prefix/share/vorla/tiny-en.dict | grep -E '^  (tagset|example|licence|source) '
run vorla lookup -d prefix/share/vorla/tiny-en.dict skies
run self dictionaries build klingon-hunspell
