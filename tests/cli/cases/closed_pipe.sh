# A reader that goes away ends the tool quietly: exit status 0 and nothing
# on standard error, while listing and while looking up (one thread and
# several).
. "$(dirname "$0")/../lib.sh"
cut -f1 "$SAMPLE_TSV" > forms
for i in 1 2 3 4 5 6 7 8 9 10; do cat forms; done > input
vorla list "$SAMPLE" 2> err1 | head -1
echo "list: exit ${PIPESTATUS[0]}, stderr $(wc -c < err1) bytes"
vorla list --raw "$SAMPLE" 2> /dev/null | head -c 10; echo
echo "list --raw: exit ${PIPESTATUS[0]}"
vorla -d "$SAMPLE" < input 2> err2 | head -2
echo "lookup: exit ${PIPESTATUS[0]}, stderr $(wc -c < err2) bytes"
vorla -d "$SAMPLE" -j 4 -f json < input 2> err3 | head -1
echo "lookup -j 4: exit ${PIPESTATUS[0]}, stderr $(wc -c < err3) bytes"
