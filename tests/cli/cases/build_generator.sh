# vorla build --generator: what it refuses (options that make no generator,
# a lemma that cannot be a key, with file and line), and nothing written then.
. "$(dirname "$0")/../lib.sh"
printf 'kočky\tkočka\tN2\n' > ok.tsv
run vorla build --generator -t 3 -o g.dict ok.tsv
run vorla build --generator -t 130 -o g.dict ok.tsv
run vorla build --generator --raw -o g.dict ok.tsv
printf 'pre\n' > prefixes.txt
run vorla build --generator --prefixes prefixes.txt -o g.dict ok.tsv
printf 'kočky\tkočka\tN2\nab\ta:b\tX\n' > colon.tsv
run vorla build --generator -o g.dict colon.tsv
printf 'kočky\tkočka\tN2\nx:y\tx\tX\n' > formcolon.tsv
run vorla build --generator -o g.dict formcolon.tsv
printf 'kočky\tkočka\tN2\nab\t\tX\n' > empty.tsv
run vorla build --generator -o g.dict empty.tsv
ls g.dict 2> /dev/null || echo "no g.dict written"
run vorla build --generator -t 129 --verify -o g.dict ok.tsv | sed "s/, [0-9.]* s,/, T s,/"
