# list -f tsv: every entry decoded as the lookups decode it, FORM LEMMA TAGS
# (and LABEL in types 3 and 131); '!' prefix entries as "!prefix" with empty
# fields, '^' stem entries marked "^stem" and decoded. An entry that does
# not decode is left out and counted (exit status 1). Usage errors.
. "$(dirname "$0")/../lib.sh"
printf '%s\n' $'kočka\tkočka\tsubst:sg:nom' $'kočky\tkočka\tsubst:pl:nom' $'kočky\tkočka\tsubst:sg:gen' \
  $'pes\tpes\tsubst' > words.tsv
vorla build -t 2 -o two.dict words.tsv > /dev/null
run vorla list -f tsv two.dict
printf '%s\n' $'kočka\tkočka\tsubst' $'kočky\tkočka\tsubst' $'kočky\tkočička\tdim' > labelled.tsv
vorla build -t 3 -o three.dict labelled.tsv > /dev/null
run vorla list three.dict
run vorla list --format=tsv three.dict
printf 'nej\npre\n' > prefixes
printf '%s\n' $'lepší\tdobrý\tadj:comp' > stems.tsv
vorla build -t 2 --prefixes prefixes --stems stems.tsv -o prefixed.dict words.tsv > /dev/null
run vorla list -f tsv prefixed.dict
# Type 2 read as type 129: the entries' counts no longer fit their layout.
cp two.dict retyped.dict && printf '\201' | dd of=retyped.dict bs=1 seek=8 conv=notrunc status=none
run vorla list -f tsv --no-check retyped.dict
run vorla list -f json two.dict
run vorla list -f tsv --raw two.dict
