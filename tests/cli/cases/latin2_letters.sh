# The tool and the library agree on the letters a query may hold: the 80
# letters with diacritics of ISO-8859-2. Each is found as a one-letter word
# in the modes that keep accents; the 16 other characters of 0xA0..0xFF
# (no-break space, signs, soft hyphen, sharp s, caron) are refused. In
# --text the 14 that are no letters separate words; sharp s and the caron
# sign are letters (in Unicode) that no query may hold, so a word holding one
# is kept whole and not found.
. "$(dirname "$0")/../lib.sh"
letters=(Ą Ł Ľ Ś Š Ş Ť Ź Ž Ż ą ł ľ ś š ş ť ź ž ż Ŕ Á Â Ă Ä Ĺ Ć Ç Č É Ę Ë Ě Í Î Ď Đ Ń Ň Ó Ô Ő Ö Ř Ů Ú Ű Ü Ý Ţ ŕ á â ă ä ĺ ć ç č é ę ë ě í î ď đ ń ň ó ô ő ö ř ů ú ű ü ý ţ)
others=($'\xc2\xa0' ˘ ¤ § ¨ $'\xc2\xad' ° ˛ ´ ˇ ¸ ˝ × ß ÷ ˙)
for ((i = 0; i < ${#letters[@]}; i++)); do printf '%s\t%s\tL%d\n' "${letters[i]}" "${letters[i]}" "$i"; done |
  sort > input.tsv
tiny_dict letters < input.tsv
echo "letters stored: $(vorla list letters.dict | wc -l)"
for mode in exact as-written accents; do
  found=$(printf '%s\n' "${letters[@]}" | vorla -d letters.dict -m "$mode" -f json | grep -vc '"results": \[\]')
  echo "$mode: $found of ${#letters[@]} found"
done
echo "== the other characters, one a line"
printf '%s\n' "${others[@]}" | vorla -d letters.dict -f tsv | cut -f2 | sort | uniq -c
echo "== --text: each letter between two of the 14 is a word, and found"
separators=($'\xc2\xa0' ˘ ¤ § ¨ $'\xc2\xad' ° ˛ ´ ¸ ˝ × ÷ ˙)
text=""
for ((i = 0; i < ${#letters[@]}; i++)); do text+="${letters[i]}${separators[i % 14]}"; done
printf '%s\n' "$text" | vorla -d letters.dict --text -f json > words
echo "words: $(wc -l < words), found: $(grep -vc '"results": \[\]' words)"
run vorla -d letters.dict --text -f tsv "Žß ˇŽ Ž"
