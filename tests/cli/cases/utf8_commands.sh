# A dictionary of UTF-8 letters (Cyrillic, Greek, Latin outside Latin-2,
# Devanagari, a letter outside the BMP) through the commands that read one:
# every answer format, words from the command line and from standard input
# (as the plain cut and with -j 2 the same), the case retries, running text
# with a stored form that holds a space, the listing as entries and as
# TSV, generation with tag patterns that count characters, and the lexeme.
. "$(dirname "$0")/../lib.sh"
cat > words.tsv <<'TSV'
Москвы	Москва	сущ.ед.род
Москва	Москва	сущ.ед.им
Нижнем Новгороде	Нижний Новгород	сущ.ед.пр
Нижнем	нижний	прил.ед.пр
кошка	кошка	сущ.ед.им
кошки	кошка	сущ.ед.род
кошку	кошка	сущ.ед.вин
λόγου	λόγος	sg.gen
niños	niño	pl
père	père	sg
किताबें	किताब	pl
𐐨𐐯	𐐨	des
TSV
# 51 two-byte letters: longer than a query may be.
long=$(printf 'ж%.0s' $(seq 51))
vorla build --encoding utf-8 -o ms.dict words.tsv > /dev/null
vorla build --encoding utf-8 --generator -o ms.gen words.tsv > /dev/null
for format in text tsv json lemma apertium cg; do
  run vorla -d ms.dict -f "$format" Москвы КОШКИ Λόγου PÈRE किताबें 𐐀𐐯 Paris
done
printf 'Москвы\nкошку\r\nλόγου\nxyz\n%s\n\n' "$long" > words.txt
run vorla -d ms.dict -f tsv -i words.txt
vorla -d ms.dict -f tsv -j 2 -i words.txt > j2.out
vorla -d ms.dict -f tsv -i words.txt | cmp - j2.out && echo "-j 2: the same"
printf 'В Нижнем Новгороде кошки, λόγου; Нижнем %s.\n' "$long" > text.txt
for format in json apertium cg; do
  run vorla -d ms.dict --text -f "$format" -i text.txt
done
run vorla list ms.dict
run vorla list -f tsv ms.dict
run vorla generate -d ms.gen кошка
echo "== '?' is one character (two bytes here), [] a set of characters"
run vorla generate -d ms.gen --tags 'сущ.ед.?ин' кошка
run vorla generate -d ms.gen --tags 'сущ.ед.[рв]*' кошка
run vorla generate -d ms.gen -f json 'кошка	сущ.ед.???'
run vorla lexeme -d ms.dict -g ms.gen кошку Кошки
echo "== a guesser of the same letters answers the words the dictionary lacks"
vorla build --guesser -o ms.guess words.tsv > /dev/null
run vorla -d ms.dict --guesser ms.guess --guesses 2 -f tsv Москвы Тверы ложки
