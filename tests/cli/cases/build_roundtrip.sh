# build writes a dictionary that info, list and lookup read back: the
# summary line (seconds masked), the header fields and figures, every entry
# in UTF-8 and raw Latin-2, and the analyses. A repeated line is merged, a
# CRLF line end is taken as LF.
. "$(dirname "$0")/../lib.sh"
printf '%s\n' $'kočka\tkočka\tN1' $'kočky\tkočka\tN2' $'kočky\tkočka\tN4' \
  $'kočky\tkočka\tN2' $'Kočka\tKočka\tS1' $'žluťoučký\tžluťoučký\tA1' $'pes\tpes\tN1\r' \
  $'psi\tpes\tN5' > tiny.tsv
mask() { sed -E 's/, [0-9]+\.[0-9]{2} s/, T s/'; }
run vorla build -t 2 -o tiny.dict tiny.tsv | mask
run vorla info tiny.dict
run vorla list tiny.dict
echo "== list --raw, shown through iconv"
vorla list --raw tiny.dict 2> raw.err | iconv -f ISO-8859-2 -t UTF-8
sed 's/^/2> /' raw.err
echo "== the raw listing is Latin-2, one byte a letter"
vorla list --raw tiny.dict 2> /dev/null | grep -c $'\xe8'
run vorla -d tiny.dict -f tsv kočky Kočka KOČKA žluťoučký pes psi
echo "== --verify, and a second input file"
printf 'kotě\tkotě\tN1\n' > more.tsv
run vorla build --verify -o two.dict tiny.tsv more.tsv | mask
run vorla -d two.dict -f tsv kotě kočka
echo "== the other types"
run vorla build -t 130 -o form.dict tiny.tsv | mask
run vorla -d form.dict -f tsv kočky
printf 'kočky\tkočka\tnoun\n' > label.tsv
run vorla build -t 3 -o label.dict label.tsv | mask
run vorla -d label.dict -f tsv kočky
