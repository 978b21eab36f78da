# Every line of the sample list comes back from its generator: each
# (lemma, tags) pair, queried as it is, gives exactly the forms the list
# holds for it, and nothing else.
. "$(dirname "$0")/../lib.sh"
vorla build --generator -o gen.dict "$SAMPLE_TSV" > /dev/null
cut -f2,3 "$SAMPLE_TSV" | sort -u > queries.txt
vorla generate -d gen.dict -m as-written -f tsv < queries.txt > answers.tsv
echo "exit $?; $(wc -l < queries.txt) queries"
awk -F'\t' '{print $2 "\t" $1 "\t" $3}' "$SAMPLE_TSV" | LC_ALL=C sort > expected.tsv
LC_ALL=C sort answers.tsv > got.tsv
if cmp -s expected.tsv got.tsv; then
  echo "all $(wc -l < expected.tsv) lines of the list generated, nothing more"
else
  diff expected.tsv got.tsv | head -20
fi
# The default mode also tries the lemma with its first letter lower-cased,
# so "Vodňanský" gives the forms of "vodňanský" too, under their own lemma.
printf 'Vodňanský\tY7\n' | vorla generate -d gen.dict -f tsv
