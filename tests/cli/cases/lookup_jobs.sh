# -j N gives byte for byte what one thread gives, on standard output and
# standard error, in every format and with --text, on an input many batches
# long: every form of the sample (as written, capitalised, upper-cased),
# tokens that are not found, and lines that are not UTF-8 (sed in the C
# locale upper-cases the lead byte of some first letters).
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
same() { cmp -s one many && cmp -s one.err many.err && echo same || echo DIFFERENT; }
for format in text tsv json lemma apertium cg; do
  vorla -d "$SAMPLE" -f "$format" < input > one 2> one.err
  echo "$format: $(wc -l < one) lines, $(grep -c -a -e $'\t+?' -e '"results": \[\]' -e '/\*' -e '" ?$' one) not found"
  for jobs in 2 3 8 16; do
    vorla -d "$SAMPLE" -f "$format" -j "$jobs" < input > many 2> many.err
    echo "  -j $jobs: $(same)"
  done
done
cat one.err
for format in text json apertium cg; do
  vorla -d "$SAMPLE" --text -f "$format" < input > one 2> one.err
  for jobs in 2 7; do
    vorla -d "$SAMPLE" --text -f "$format" -j "$jobs" < input > many 2> many.err
    echo "--text -f $format -j $jobs: $(same)"
  done
done
echo "== words on the command line"
cmp -s <(vorla -d "$SAMPLE" $(head -3000 forms)) <(vorla -d "$SAMPLE" -j 4 $(head -3000 forms)) && echo same
