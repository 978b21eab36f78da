# -j N gives byte for byte what one thread gives, in every format and with
# --text, on an input many batches long: every form of the sample (as
# written, capitalised, upper-cased) and tokens that are not found.
. "$(dirname "$0")/../lib.sh"
cut -f1 "$SAMPLE_TSV" > forms
{
  for round in 1 2 3 4 5 6 7 8; do
    cat forms
    sed 's/^./\U&/' forms
    tr 'a-z' 'A-Z' < forms
    sed 's/$/xq/' forms
  done
} > input
echo "input lines: $(wc -l < input)"
for format in text tsv json; do
  vorla -d "$SAMPLE" -f "$format" < input > one
  echo "$format: $(wc -l < one) lines, $(grep -c -e $'\t+?$' -e '"results": \[\]' one) not found"
  for jobs in 2 3 8 16; do
    vorla -d "$SAMPLE" -f "$format" -j "$jobs" < input > many
    cmp -s one many && echo "  -j $jobs: same" || echo "  -j $jobs: DIFFERENT"
  done
done
vorla -d "$SAMPLE" --text < input > one
for jobs in 2 7; do
  vorla -d "$SAMPLE" --text -j "$jobs" < input > many
  cmp -s one many && echo "--text -j $jobs: same" || echo "--text -j $jobs: DIFFERENT"
done
echo "== words on the command line"
cmp -s <(vorla -d "$SAMPLE" $(head -3000 forms)) <(vorla -d "$SAMPLE" -j 4 $(head -3000 forms)) && echo same
