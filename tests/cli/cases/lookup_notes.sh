# The notes at the end of a lookup on standard error: lines holding spaces
# that found nothing get a hint that --text reads running text; -e latin2
# input that is valid UTF-8 with letters beyond ASCII gets a warning; each
# once, after the answers, and only when it applies.
. "$(dirname "$0")/../lib.sh"
printf 'ala\tala\tN\nma\tmieć\tV\nkota\tkot\tN\nżona\tżona\tN\n' | tiny_dict words
printf 'ala ma kota\nkota\nma kota\n' > sentences.txt
printf 'kota\nma\n' > words.txt
run vorla -d words.dict -i sentences.txt
run vorla -d words.dict --text -f lemma -i sentences.txt
run vorla -d words.dict -i words.txt
echo "== a line with a space that is found gets no hint"
printf 'ala ma\tala ma\tPHR\n' | tiny_dict phrases
printf 'ala ma\n' | run vorla -d phrases.dict
echo "== -e latin2"
printf 'żona\nkota\nżona\n' > utf8.txt
iconv -f UTF-8 -t ISO-8859-2 utf8.txt > latin2.txt
run vorla -d words.dict -e latin2 -i utf8.txt
run vorla -d words.dict -e latin2 --text -i utf8.txt
run vorla -d words.dict -e latin2 -i latin2.txt
printf 'kota\n' | run vorla -d words.dict -e latin2
