# build refuses, before any work, an output that is one of its inputs (also
# through a link, also for a guesser) and an output that is a folder; an input without entries
# is built with a warning. Nothing is left behind but the files made here.
. "$(dirname "$0")/../lib.sh"
printf 'kočka\tkočka\tN1\n' > words.tsv
cp words.tsv keep.tsv
ln -s words.tsv link.tsv
ln words.tsv hard.tsv
printf 're\n' > prefixes.txt
run vorla build -o words.tsv words.tsv
run vorla build -o link.tsv words.tsv
run vorla build -o hard.tsv keep.tsv words.tsv
run vorla build --prefixes prefixes.txt -o prefixes.txt words.tsv
run vorla build --guesser -o link.tsv words.tsv
cmp -s words.tsv keep.tsv && echo "words.tsv unchanged"
mkdir folder
run vorla build -o folder words.tsv
printf '\n\n' > blank.tsv
vorla build -o blank.dict blank.tsv > /dev/null 2> warning.txt; echo "[exit $?]"; cat warning.txt; rm warning.txt
ls
