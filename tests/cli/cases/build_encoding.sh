# build --encoding: Latin-2 by default and when asked, refusing a letter
# outside it with the same message; utf-8 stores any script and marks the
# header's kind U; the option's wrong
# values and the options that do not go with utf-8 are usage errors.
. "$(dirname "$0")/../lib.sh"
printf 'Москвы\tМосква\tsg.gen\nniños\tniño\tpl\n' > words.tsv
run vorla build -o latin2.dict words.tsv
run vorla build --encoding latin2 -o latin2.dict words.tsv
vorla build --encoding utf-8 -o utf8.dict words.tsv > /dev/null; echo "[exit $?]"
od -An -c -j10 -N2 utf8.dict
run vorla build --encoding koi8-r -o other.dict words.tsv
run vorla build --encoding utf-8 --verify -o other.dict words.tsv
run vorla build --encoding utf-8 --guesser -o other.dict words.tsv
ls
