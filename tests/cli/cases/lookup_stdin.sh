# Standard input, one token per line: a CR before the line end is dropped
# (only there), an empty line is a token without analyses, the last line
# needs no line end, a NUL byte makes the line unanswerable.
. "$(dirname "$0")/../lib.sh"
printf 'ženy\r\nhrad\n\n\r\nže\rny\nže\0ny\nDobrého' | run vorla -d "$SAMPLE" -f tsv
echo "== a CR at the very end is dropped too"
printf 'ženy\r' | run vorla -d "$SAMPLE"
echo "== no input, no output"
run vorla -d "$SAMPLE" < /dev/null
