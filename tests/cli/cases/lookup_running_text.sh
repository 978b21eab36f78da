# Running text (--text) in every format, on a small Polish dictionary whose
# forms hold a space, a period and an apostrophe, with tags in the apertium
# style (<n><ma><sg>) and in another (fin:sg:ter): every word of any script
# is kept (Cyrillic, digits), a stored form that reaches further than its
# letter run is taken whole, punctuation and line ends are kept where the
# format carries them (apertium escapes its reserved characters, cg makes
# punctuation cohorts), CR LF and a last line without its line end.
. "$(dirname "$0")/../lib.sh"
tiny_dict pl <<'TSV'
Dąbrowie Górniczej	Dąbrowa Górnicza	<np><top><sg><loc>
Dąbrowie	Dąbrowa	<np><top><sg><loc>
m.in.	między innymi	<adv><abbr>
AIM'em	AIM	subst:sg:inst
idzie	iść	fin:sg:ter:imperf
w	w	<pr>
w	w	<n><f><sg>
żółw	żółw	<n><ma><sg>
2024	2024	<num>
TSV
printf 'Żółw idzie w Dąbrowie Górniczej, m.in. z AIM'"'"'em [sic] a/b.\r\nМосква 2024 — „żółw“!\n\nw' > text.txt
for format in apertium cg json tsv lemma text; do
  run vorla -d pl.dict --text -f "$format" -i text.txt
done
echo "== words on the command line are running text too, one line each"
run vorla -d pl.dict --text -f json "m.in. w" "Dąbrowie Górniczej"
echo "== without --text a line is one word"
run vorla -d pl.dict -f apertium "Dąbrowie Górniczej" "m.in." "Dąbrowie Górniczej."
