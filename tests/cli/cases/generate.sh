# vorla generate on a generator built from the sample list: a lemma's forms,
# exact tags and tag patterns, the modes, the three formats, queries from
# standard input (bad ones reported by line, the rest answered), and usage.
. "$(dirname "$0")/../lib.sh"
vorla build --generator --verify -o gen.dict "$SAMPLE_TSV" | sed 's/, [0-9.]* s,/, T s,/'
T=$'\t'
run vorla generate -d gen.dict žena
run vorla generate -d gen.dict -f tsv "žena${T}Z7" "dobrý${T}Y[12]" "měnit${T}N1+X22+Y3?" "žena${T}Z9"
run vorla generate -d gen.dict -f tsv --tags 'N1+A28[5-7]' měnit "měnit${T}-"
run vorla generate -d gen.dict -f tsv --tags '[!NXA]*' měnit neznámé
run vorla generate -d gen.dict -f tsv -m accents --tags 'Z2[!0-4]' zena
run vorla generate -d gen.dict -f tsv -m accents-case --tags Z7 ŽENA Zena
run vorla generate -d gen.dict -f json "dobrý${T}Y[12]" "x${T}" 'a"b'
run vorla generate -d gen.dict -f tsv 'tak€' "$(printf 'x%.0s' $(seq 101))"
printf 'žena\tZ7\n\ndobrý\tY[1\nžena\tZ7\tnavíc\nžena\tZ8\r\nměnit\t-' > queries.txt
run vorla generate -d gen.dict -f tsv < queries.txt
run vorla generate žena
run vorla generate -d gen.dict "dobrý${T}Y[1"
run vorla generate -d gen.dict --tags 'abc\' žena
run vorla generate -d gen.dict ''
run vorla generate -d gen.dict -m sideways žena
run vorla generate -d gen.dict -f xml žena
run vorla generate -d missing.dict žena
# The metadata block tells the kinds apart: an analyser is no generator, and
# lookup on a generator warns. A file without a block cannot tell.
run vorla generate -d "$SAMPLE" žena
vorla lookup -d gen.dict žena 2>&1 > /dev/null
vorla info gen.dict | grep '^  kind'
no_block gen.dict bare.dict
run vorla generate -d bare.dict -f tsv "žena${T}Z7"
