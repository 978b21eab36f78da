# lookup --guesser: words the dictionary lacks get guesses (HOW "guess" and a
# score) in every format, best first; words it holds are never guessed; the
# build reports the guesser's figures; bad options are refused.
. "$(dirname "$0")/../lib.sh"
printf 'lasu\tlas\tN:gen\nlasem\tlas\tN:ins\nnosu\tnos\tN:gen\nkosu\tkos\tN:gen\nAdama\tAdam\tNP:gen\nJana\tJan\tNP:gen\n' | tiny_dict words
vorla build --guesser -o words-g.dict words.tsv | sed 's/, [0-9.]* s$/, TIME s/'
run vorla lookup -d words.dict --guesser words-g.dict lasu glosu Romana
run vorla lookup -d words.dict --guesser words-g.dict --guesses 1 -f tsv glosu
run vorla lookup -d words.dict --guesser words-g.dict -f json lasu glosu
for f in lemma apertium cg; do run vorla lookup -d words.dict --guesser words-g.dict -f $f glosu; done
run vorla lookup -d words.dict --guesser words-g.dict --text -f tsv 'lasu, glosu'
run vorla lookup -d words.dict glosu
run vorla lookup -d words.dict --guesser words-g.dict --guesses 0 glosu
run vorla lookup -d words.dict --guesser missing.dict glosu
run vorla build --guesser -t 3 -o x.dict words.tsv
run vorla build --ending 3 -o x.dict words.tsv
run vorla info words-g.dict | sed "s/${VORLA_VERSION:-0.1.0}/VERSION/"
