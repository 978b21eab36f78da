# Header bytes 5 and 6 mean nothing: vorla build writes '_' and '+' there,
# as other builders do, and a dictionary answers alike whatever they hold.
# Without its metadata block and without vorla's mark (version_minor 0), a
# built dictionary is one as another builder writes it and answers like the
# original. A file that keeps the mark but has lost its block is cut short
# and refused; the mark with a kind this vorla does not know is refused at
# load; a file of an older vorla (block, but no mark) is refused as damaged.
. "$(dirname "$0")/../lib.sh"
header() { od -An -tx1 -N20 -w20 "$1" | sed 's/^ //'; }
# Type 1 copies tags raw from the lemma's end: tags with ':' and a Latin-2
# letter show where the lemma ends.
printf 'kočka\tkočka\tsubst:sg:ž:nom\nkočky\tkočka\tsubst:pl:ž:nom\npsa\tpes\tsubst:sg:gen\n' > words.tsv
vorla build -t 1 -o built.dict words.tsv > /dev/null
header built.dict
run vorla -d built.dict kočka kočky psa
run vorla -d built.dict -f tsv kočky
echo "== without the block and the mark"
no_block built.dict other.dict
header other.dict
run vorla -d other.dict kočka kočky psa
run vorla -d other.dict -f tsv kočky
run vorla list other.dict
echo "== bytes 5 and 6 as 0 0, FF FF, 01 3A"
for bytes in '\000\000' '\377\377' '\001:'; do
  cp other.dict changed.dict && put changed.dict 5 "$bytes"
  run vorla -d changed.dict kočka kočky psa
  cp built.dict changed.dict && put changed.dict 5 "$bytes"
  run vorla -d changed.dict -f tsv kočky
done
echo "== cut short"
head -c $(($(stat -c %s built.dict) / 2)) built.dict > half.dict
run vorla -d half.dict psa
size=$(stat -c %s built.dict)
length=$(tail -c 4 built.dict | od -An -tu4 | tr -d ' ')
head -c $((size - length)) built.dict > blockless.dict
run vorla -d blockless.dict psa
echo "== a later kind"
cp built.dict later.dict && put later.dict 10 'W'
run vorla -d later.dict psa
echo "== an older vorla's file: a block, no mark"
cp built.dict older.dict && put older.dict 10 '\000\000'
run vorla -d older.dict psa
run vorla -d older.dict --no-check psa
