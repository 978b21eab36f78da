#!/usr/bin/env bash
# hunspell_agreement.sh DATA_DIR: the fixtures' expected expansions agree
# with hunspell itself: hunspell accepts every expected form and names its
# lemma among the stems (-s), and rejects every word of NAME.rejected. So an
# expectation written wrongly by hand cannot pass with a matching fault in
# the importer. A fixture LANG.ENCODING is one dictionary in one encoding,
# with LANG.expected and LANG.rejected. Skipped (77) when hunspell is not
# installed.
set -u
command -v hunspell > /dev/null || { echo "hunspell is not installed (apt-get install hunspell)"; exit 77; }
export LC_ALL=C.UTF-8
failed=0
for aff in "$1"/*.aff; do
  name=${aff%.aff}
  base=$(basename "$name")
  expected=$1/${base%%.*}
  # Forms with '/' are split by hunspell's own input tokenizer.
  forms=$(cut -f1 "$expected.expected" | grep -v /)
  # hunspell converts its input with iconv, which lacks some of the names
  # its SET lines use (microsoft-cp1251).
  if printf 'a\n' | hunspell -i utf-8 -d "$name" -G 2>&1 > /dev/null | grep -q iconv_open; then
    echo "$base: skipped, hunspell cannot convert its input to that dictionary's encoding"
    continue
  fi
  accepted=$(printf '%s\n' "$forms" | hunspell -i utf-8 -d "$name" -G)
  for f in $forms; do
    printf '%s\n' "$accepted" | grep -qxF "$f" || { echo "$base: hunspell rejects the expected form $f"; failed=1; }
  done
  stems=$(printf '%s\n' "$forms" | hunspell -i utf-8 -d "$name" -s)
  while IFS=$'\t' read -r form lemma tags; do
    case "$form" in */*) continue ;; esac
    printf '%s\n' "$stems" | grep -qxF "$form $lemma" ||
      { echo "$base: hunspell -s does not give $lemma for $form"; failed=1; }
  done < "$expected.expected"
  if [ -s "$expected.rejected" ]; then
    wrong=$(hunspell -i utf-8 -d "$name" -G < "$expected.rejected")
    [ -z "$wrong" ] || { echo "$base: hunspell accepts $wrong, listed as rejected"; failed=1; }
  fi
done
[ $failed = 0 ] && echo "hunspell agrees with every fixture"
exit $failed
