# vorla import: the word list on standard output or in a file, the summary
# on standard error with its counts, entries the build would refuse dropped
# and counted, errors with their file and line, and an existing output file
# left as it was when the import fails. The list builds.
. "$(dirname "$0")/../lib.sh"
data=$IMPORT_DATA
cp "$data"/suffix.aff "$data"/suffix.dic "$data"/tiny.att .
run vorla import hunspell suffix.aff suffix.dic
# Forms the build refuses: a letter outside ISO-8859-2, ':' in the form, a
# form longer than a lookup reads.
printf 'SET UTF-8\nSFX A Y 1\nSFX A 0 s .\n' > drops.aff
long=$(printf 'x%.0s' $(seq 1 120))
printf '4\nmāma/A\nkm:h\n%s\nkočka/A\n' "$long" > drops.dic
run vorla import hunspell --encoding latin2 drops.aff drops.dic -o drops.tsv
cat drops.tsv
vorla build -o drops.dict drops.tsv > /dev/null
run vorla lookup -d drops.dict kočkas
# Failures leave the output as it was and no temporary file behind.
printf 'old\n' > keep.tsv
printf 'SFX A Y 2\nSFX A 0 s .\n' > short.aff
run vorla import hunspell short.aff suffix.dic -o keep.tsv
run vorla import hunspell missing.aff suffix.dic -o keep.tsv
printf 'SET UTF-8\nSFX A Y 1\nSFX A 0 s [ab\n' > cond.aff
run vorla import hunspell cond.aff suffix.dic -o keep.tsv
cat keep.tsv
ls
# lttoolbox: AT&T text read directly.
run vorla import lttoolbox tiny.att -o tiny.tsv
LC_ALL=C sort tiny.tsv
printf '0\t1\ta\n' > bad.att
run vorla import lttoolbox bad.att
# Usage errors.
run vorla import
run vorla import aspell x
run vorla import hunspell suffix.aff
run vorla import --tags nice hunspell suffix.aff suffix.dic
