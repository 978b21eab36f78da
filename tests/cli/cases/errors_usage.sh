# Wrong usage: a short message and the command's usage line on standard
# error, exit status 2, nothing on standard output.
. "$(dirname "$0")/../lib.sh"
run vorla -x ženy
run vorla lookup --jobs
run vorla -d
run vorla -m fuzzy ženy
run vorla -f xml ženy
run vorla -j 0 ženy
run vorla -j 257 ženy
run vorla -j two ženy
run vorla --text=yes ženy
run vorla list
run vorla list a.dict b.dict
run vorla list --all a.dict
run vorla info
run vorla verify a.dict b.dict
run vorla build words.tsv
run vorla build -o out.dict
run vorla build -t 8 -o out.dict words.tsv
run vorla build -t 2x -o out.dict words.tsv
run vorla build --goto 9 -o out.dict words.tsv
# --minor is gone: the compiler writes version_minor itself (its mark)
run vorla build --minor 65536 -o out.dict words.tsv
