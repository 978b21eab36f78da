# Each output format on words found (one and several analyses), found
# through the case retries, not found, and not valid UTF-8 (a lone lead
# byte, a byte that never starts a character, a lead byte before ASCII that
# the library would read as a space, an overlong '/': echoed as U+FFFD and
# counted on standard error), and words that need the JSON, apertium and CG
# escapes (controls, and characters of three and four bytes among them).
. "$(dirname "$0")/../lib.sh"
words=(ženy ženou Dobrého LÁSKY hrad $'\xc5' $'\xff' $'a\xc3A' $'\xc0\xaf' 'say "hi"\now' 'a/b^$' $'tab\there\x01 \xe2\x82\xac\xf0\x9f\x98\x80 back\\slash')
for format in text tsv json lemma apertium cg; do
  run vorla -d "$SAMPLE" -f "$format" "${words[@]}"
done
echo "== the default format is text"
# (their notes on standard error, written at once by both, are left out)
cmp <(vorla -d "$SAMPLE" "${words[@]}" 2> /dev/null) <(vorla -d "$SAMPLE" -f text "${words[@]}" 2> /dev/null) && echo same
