# A dictionary of UTF-8 letters, built by default from a list of several
# scripts: info names its mark, list writes its entries as stored (and
# decoded with -f tsv), and verify looks every form up.
. "$(dirname "$0")/../lib.sh"
printf 'Москвы\tМосква\tsg.gen\nλόγου\tλόγος\tsg.gen\nniños\tniño\tpl\nकिताबें\tकिताब\tpl\n𐐨𐐯\t𐐨\tdes\n' > words.tsv
vorla build -o words.dict words.tsv | sed 's/, [0-9.]* s$/, N s/'
vorla info words.dict | grep -E '^(format version|structure|entries|longest path|integrity)'
run vorla list words.dict
run vorla list -f tsv words.dict
run vorla verify words.dict
