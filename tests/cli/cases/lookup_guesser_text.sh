# The guesser on running text: a token without a letter is never guessed; a
# capitalised common word (a sentence's first word) gets the lower-case
# guesses with lower-case lemmas, ranked by how many of the training forms
# with its ending are capitalised, while a name keeps its capital; a file of
# the wrong kind is refused with one line naming its kind.
. "$(dirname "$0")/../lib.sh"
cat > words.tsv <<'TSV'
kotem	kot	N:ins
kosem	kos	N:ins
nosem	nos	N:ins
lasu	las	N:gen
nosu	nos	N:gen
Adama	Adam	NP:gen
Jana	Jan	NP:gen
Romana	Roman	NP:gen
Adamem	Adam	NP:ins
TSV
vorla build -o words.dict words.tsv > /dev/null
vorla build --guesser -o words-g.dict words.tsv > /dev/null
vorla build --generator -o words-gen.dict words.tsv > /dev/null
echo "== numbers and signs are never guessed, words holding a letter are"
run vorla lookup -d words.dict --guesser words-g.dict --text -f tsv 'Ala ma 2 koty i 15 psów, tel. 601-234-567, rok 2024.'
run vorla lookup -d words.dict --guesser words-g.dict 2024 601-234-567 3.14 15psem
echo "== capitalised: the lower-case reading first where common words end so"
run vorla lookup -d words.dict --guesser words-g.dict --guesses 3 Glosem glosem Tomana
run vorla lookup -d words.dict --guesser words-g.dict --guesses 2 --text -f tsv 'Glosem. PSEM'
echo "== the wrong kind"
run vorla lookup -d words-g.dict lasu
run vorla lookup -d words.dict --guesser words.dict lasu
run vorla lookup -d words.dict --guesser words-gen.dict lasu
echo "== guesses told apart in the streams: a <guess> tag behind each guessed reading, +? before guessed lemmas"
printf 'kotem\tkot\t<n><ins>\nnosem\tnos\t<n><ins>\nlasu\tlas\t<n><gen>\n' > tagged.tsv
vorla build -o tagged.dict tagged.tsv > /dev/null
vorla build --guesser -o tagged-g.dict tagged.tsv > /dev/null
for f in apertium cg lemma; do
  run vorla lookup -d tagged.dict --guesser tagged-g.dict --guesses 1 --text -f $f 'Kotem, glosem 2.'
done
