# Each output format on words found (one and several analyses), found
# through the case retries, not found, and not valid UTF-8 (a lone lead
# byte, a byte that never starts a character, a lead byte before ASCII that
# the library would read as a space, an overlong '/'), and a token whose
# JSON needs escapes.
. "$(dirname "$0")/../lib.sh"
words=(ženy ženou Dobrého LÁSKY hrad $'\xc5' $'\xff' $'a\xc3A' $'\xc0\xaf' 'say "hi"\now')
for format in text tsv json; do
  run vorla -d "$SAMPLE" -f "$format" "${words[@]}"
done
echo "== the default format is text"
cmp <(vorla -d "$SAMPLE" "${words[@]}") <(vorla -d "$SAMPLE" -f text "${words[@]}") && echo same
