# dictionaries/build --custom on the in-repository fixtures: import, build,
# verify and install into PREFIX/share/vorla with the metadata, then a
# lookup in the result.
# (The real recipes need the Debian packages and minutes; they are not run
# here.)
. "$(dirname "$0")/../lib.sh"
export PREFIX=$PWD/prefix WORK=$PWD/work VORLA
SOURCE_DATE_EPOCH=0 LANGUAGE=en LICENCE=MIT SOURCE="suffix fixture" bash "$DICTIONARIES/build" --custom tiny-en hunspell "$IMPORT_DATA/suffix.aff" "$IMPORT_DATA/suffix.dic" 2>&1 |
  sed "s|$PWD|.|g; s/, [0-9.]* s\$/, N s/; /has no --\|build without metadata\|guess/d"
# (The guesser's lines are left out: the case reads the same with and
# without a tool that builds guessers.)
ls prefix/share/vorla | grep -v guess
vorla info prefix/share/vorla/tiny-en.dict | sed -n '/^metadata/,$p' | grep -v builder
run vorla lookup -d prefix/share/vorla/tiny-en.dict skies
run vorla generate -d prefix/share/vorla/tiny-en.gen.dict -f tsv sky
echo "== --no-guesser: the dictionary and the generator only"
PREFIX=$PWD/prefix2 WORK=$PWD/work2 SOURCE_DATE_EPOCH=0 LANGUAGE=en LICENCE=MIT SOURCE="suffix fixture" \
  bash "$DICTIONARIES/build" --no-guesser --custom tiny-en hunspell "$IMPORT_DATA/suffix.aff" "$IMPORT_DATA/suffix.dic" 2>&1 |
  grep -e 'guess' -e 'installed' | sed "s|$PWD|.|g"
ls prefix2/share/vorla
bash "$DICTIONARIES/build" klingon-hunspell 2>&1
echo "[exit $?]"
