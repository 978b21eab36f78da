# build on bad input: the compiler's message with file and line, exit status
# 1, and an existing output file left as it was.
. "$(dirname "$0")/../lib.sh"
printf 'kočka\tkočka\tN1\n' | tiny_dict good
cp good.dict keep.dict
printf 'kočka\tkočka\tN1\njen jeden sloupec\n' > columns.tsv
run vorla build -o keep.dict columns.tsv
cmp -s good.dict keep.dict && echo "keep.dict unchanged"
printf 'kočka\tkočka\tN1\nmāma\tmāma\tN1\n' > letters.tsv
run vorla build --encoding latin2 -o keep.dict letters.tsv
cmp -s good.dict keep.dict && echo "keep.dict unchanged"
run vorla build -o keep.dict missing.tsv
cmp -s good.dict keep.dict && echo "keep.dict unchanged"
run vorla build -o no/such/dir/out.dict good.tsv
