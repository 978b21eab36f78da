# A header whose result area is too small for a word's answer: every format
# gives the same first analyses, and each says on standard error that the
# answer was cut (text once gave 4 of 10 silently while tsv gave all 10).
. "$(dirname "$0")/../lib.sh"
for i in 0 1 2 3 4 5 6 7 8 9; do printf 'ženou\tžena\tN:ins:%d\n' $i; done | tiny_dict ten
no_block ten.dict small.dict
put small.dict 16 '\064\000\000\000'  # a result area of 52 bytes
for f in text tsv json lemma apertium cg; do run vorla -d small.dict -f $f ženou; done
echo "== a whole answer says nothing"
vorla -d ten.dict -f text ženou | wc -l
