# Threads change nothing: -j 1 and -j 4 give the same bytes for every format,
# on exact tags, patterns (their literal start goes to the library) and
# whole paradigms mixed in one input, with bad lines reported in order.
. "$(dirname "$0")/../lib.sh"
vorla build --generator -o gen.dict "$SAMPLE_TSV" > /dev/null
cut -f2,3 "$SAMPLE_TSV" | sort -u > exact.txt
awk -F'\t' '{ print $1 "\t" substr($2, 1, 2) "*"; print $1 "\t?" substr($2, 2) }' exact.txt > patterns.txt
cut -f1 exact.txt | sort -u > lemmas.txt
{ cat exact.txt; printf 'bad\t[\n'; cat patterns.txt lemmas.txt; printf '\tP1\n'; } > mixed.txt
for format in text tsv json; do
  for input in exact patterns lemmas mixed; do
    vorla generate -d gen.dict -f "$format" < $input.txt > one.out 2> one.err
    one=$?
    vorla generate -j 4 -d gen.dict -f "$format" < $input.txt > four.out 2> four.err
    four=$?
    cp one.out "$input.out"
    if cmp -s one.out four.out && cmp -s one.err four.err && [ $one = $four ]; then
      echo "$format $input: $(wc -l < one.out) lines, the same with -j 4 (exit $one)"
    else
      echo "$format $input: -j 4 differs"
    fi
  done
  # A batch that mixes the kinds answers each line as its own kind does.
  cat exact.out patterns.out lemmas.out | cmp -s - mixed.out && echo "$format mixed: each line as alone"
done
cat four.err
# The patterns give what filtering the whole paradigm gives.
vorla generate -d gen.dict -f tsv < lemmas.txt > paradigms.tsv
awk -F'\t' '$3 ~ /^P1/' paradigms.tsv > expected.tsv
sed 's/$/\tP1*/' lemmas.txt | vorla generate -d gen.dict -f tsv | grep -v '+?' > got.tsv
cmp -s expected.tsv got.tsv && echo "P1* keeps the $(wc -l < got.tsv) forms whose tags start with P1"
run vorla generate -j 0 -d gen.dict Barva
