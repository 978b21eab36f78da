# -e latin2 reads ISO-8859-2 input (the output is UTF-8); read as UTF-8 the
# same bytes are never taken for other words ("Żółw" does not become "w"):
# their words are not found, and one line on standard error counts the
# lines and suggests -e latin2. -i reads files one after the other (a file's
# end ends its line; line numbers count on); a missing file stops the run
# before any output.
. "$(dirname "$0")/../lib.sh"
tiny_dict pl <<'TSV'
w	w	prep
żółw	żółw	subst:sg:nom:m2
źle	źle	adv
TSV
printf 'Żółw w\nźle\n' | iconv -f utf-8 -t iso-8859-2 > latin2.txt
printf 'w\nżółw' > second.txt
for encoding in utf-8 latin2; do
  run vorla -d pl.dict --text -f lemma -e "$encoding" -i latin2.txt
done
echo "== one word a line"
run vorla -d pl.dict -f lemma -e latin2 -i latin2.txt
run vorla -d pl.dict -f lemma -i latin2.txt
echo "== two files; the JSON line numbers count on"
run vorla -d pl.dict --text -f json -e latin2 -i latin2.txt -i latin2.txt
run vorla -d pl.dict --text -f lemma -i second.txt -i second.txt
printf "źle\n" | run vorla -d pl.dict -f lemma -i second.txt -i -
echo "== errors"
run vorla -d pl.dict -i missing.txt -i second.txt
run vorla -d pl.dict -i second.txt w
run vorla -d pl.dict -e cp1250 w
