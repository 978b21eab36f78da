# vorla generate --input-format apertium: the options that go with it and
# those that do not, an analyser refused as the generator, and a generator
# built from an ordinary word list answering the stream.
. "$(dirname "$0")/../lib.sh"
printf 'kot\tkot\t<n><sg>\nkoty\tkot\t<n><pl>\n' > t.tsv
vorla build --generator -o t.gen.dict t.tsv > /dev/null
run vorla generate -d t.gen.dict --input-format xml
run vorla generate -d t.gen.dict -z kot
run vorla generate -d t.gen.dict --no-marks kot
run vorla generate -d t.gen.dict -i t.tsv
run vorla generate -d t.gen.dict --input-format apertium -f json
run vorla generate -d t.gen.dict --input-format apertium --tags '<n>*'
run vorla generate -d t.gen.dict --input-format apertium kot
run vorla generate -d "$SAMPLE" --input-format apertium
printf '^Kot<n><pl>$ ^kot<n><du>$[][\n]' > in.txt
run vorla generate -d t.gen.dict --input-format apertium -i in.txt
run vorla generate -d t.gen.dict --input-format apertium --no-marks -i in.txt
