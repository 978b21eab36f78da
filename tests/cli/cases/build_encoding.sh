# build --encoding: Latin-2 when asked, refusing a letter outside it;
# utf-8 stores any script and marks the header's kind U; by default a list
# of Latin-2 letters gives the very bytes of --encoding latin2 and any other
# list a UTF-8 dictionary, which --verify checks and lookups read; the
# option's wrong values are usage errors. A guesser chooses its letters
# the same way.
. "$(dirname "$0")/../lib.sh"
printf 'Москвы\tМосква\tsg.gen\nniños\tniño\tpl\n' > words.tsv
run vorla build --encoding latin2 -o latin2.dict words.tsv
vorla build --encoding utf-8 -o utf8.dict words.tsv > /dev/null; echo "[exit $?]"
od -An -c -j10 -N2 utf8.dict
vorla build --verify -o chosen.dict words.tsv | sed 's/, [0-9.]* s,/, N s,/'
od -An -c -j10 -N2 chosen.dict
vorla list chosen.dict
printf 'kočka\tkočka\tN1\npsy\tpes\tN1p\n' > cs.tsv
vorla build -o cs_chosen.dict cs.tsv > /dev/null
vorla build --encoding latin2 -o cs_forced.dict cs.tsv > /dev/null
cmp cs_chosen.dict cs_forced.dict && echo "Latin-2 list: the same bytes either way"
od -An -c -j10 -N2 cs_chosen.dict
run vorla build --encoding koi8-r -o other.dict words.tsv
vorla build --guesser -o guesser.dict words.tsv | sed 's/, [0-9.]* s$/, N s/'
od -An -c -j10 -N2 guesser.dict
vorla build --guesser -o cs_guesser.dict cs.tsv | sed 's/, [0-9.]* s$/, N s/'
od -An -c -j10 -N2 cs_guesser.dict
ls
