# The manual page renders without a warning, carries the project's version,
# and names every subcommand and lookup option.
. "$(dirname "$0")/../lib.sh"
command -v groff > /dev/null || { echo "no groff"; exit 77; }
groff -man -Tutf8 -ww -P-cbou "$MANPAGE" > page.txt 2> warnings
cat warnings
grep -q "vorla $VORLA_VERSION" page.txt && echo "the version is the project's"
for word in LOOKUP BUILD LIST INFO VERIFY --dictionary --mode --format --jobs --text --encoding --input apertium as-written accents-case; do
  grep -q -- "$word" page.txt || echo "missing: $word"
done
