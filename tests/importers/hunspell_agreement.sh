#!/usr/bin/env bash
# hunspell_agreement.sh DATA_DIR: the fixtures' expected expansions agree
# with hunspell itself: hunspell accepts every expected form and names its
# lemma among the stems (-s), and rejects every word of NAME.rejected. So an
# expectation written wrongly by hand cannot pass with a matching fault in
# the importer. Skipped (77) when hunspell is not installed.
set -u
command -v hunspell > /dev/null || { echo "hunspell is not installed (apt-get install hunspell)"; exit 77; }
export LC_ALL=C.UTF-8
failed=0
for aff in "$1"/*.aff; do
  name=${aff%.aff}
  # Forms with '/' are split by hunspell's own input tokenizer.
  forms=$(cut -f1 "$name.expected" | grep -v /)
  accepted=$(printf '%s\n' "$forms" | hunspell -i utf-8 -d "$name" -G)
  for f in $forms; do
    printf '%s\n' "$accepted" | grep -qxF "$f" || { echo "$(basename "$name"): hunspell rejects the expected form $f"; failed=1; }
  done
  stems=$(printf '%s\n' "$forms" | hunspell -i utf-8 -d "$name" -s)
  while IFS=$'\t' read -r form lemma tags; do
    case "$form" in */*) continue ;; esac
    printf '%s\n' "$stems" | grep -qxF "$form $lemma" ||
      { echo "$(basename "$name"): hunspell -s does not give $lemma for $form"; failed=1; }
  done < "$name.expected"
  if [ -s "$name.rejected" ]; then
    wrong=$(hunspell -i utf-8 -d "$name" -G < "$name.rejected")
    [ -z "$wrong" ] || { echo "$(basename "$name"): hunspell accepts $wrong, listed as rejected"; failed=1; }
  fi
done
[ $failed = 0 ] && echo "hunspell agrees with every fixture"
exit $failed
