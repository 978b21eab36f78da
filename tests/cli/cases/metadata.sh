# The metadata block: vorla build records --meta and --meta-file pairs, info
# shows them with the block's check; lookup and list refuse a file cut
# short or damaged with one line and exit status 1 (--no-check uses it
# anyway); a file without a block is used as before, info saying so.
. "$(dirname "$0")/../lib.sh"
printf 'kočka\tkočka\tN1\npsa\tpes\tN4\n' > words.tsv
printf '# licence and source\nlicence=CC-BY-SA-4.0\nsource=https://example.org/cs\ndescription=two\\nlines\\twith a tab, ěščř\n' > meta.txt
run vorla build --meta language=cs --meta tagset=positional --meta-file meta.txt -o cs.dict words.tsv | sed "s/, [0-9.]* s$/, T s/"
run vorla info cs.dict
run vorla -d cs.dict psa
echo "== cut short"
head -c 120 cs.dict > half.dict
run vorla -d half.dict psa
run vorla list half.dict
run vorla -d half.dict --no-check psa
run vorla info half.dict
echo "== a flipped image byte"
cp cs.dict flipped.dict && put flipped.dict 40 '\377'
run vorla -d flipped.dict psa
run vorla list --no-check flipped.dict
echo "== without a block"
no_block cs.dict plain.dict
run vorla -d plain.dict psa
run vorla info plain.dict
echo "== bad pairs"
run vorla build --meta language -o bad.dict words.tsv
run vorla build --meta 'a=b=c' --meta kind=guesser -o bad.dict words.tsv
run vorla build --meta language=cs --meta language=sk -o bad.dict words.tsv
# A guesser keeps the same reserved keys, and refuses them before its work.
run vorla build --guesser --meta multiword-forms=0 -o bad.dict words.tsv
run vorla build --guesser --meta language=cs --meta language=sk -o bad.dict words.tsv
ls bad.dict 2> /dev/null || echo "no bad.dict written"
