# Input that arrives in pieces, as from a user typing: the answers so far
# are handed over at each pause, and a token cut by a pause (a line, a word
# of --text, a letter's two bytes, a CR before its line end) is still read
# whole, with one thread or several. The pauses only decide where the input
# is cut; the answers are the same however it is cut.
. "$(dirname "$0")/../lib.sh"
pieces() {
  printf 'že'; sleep 0.2
  printf 'ny\r'; sleep 0.2
  printf '\nhrad\nžen\xc4'; sleep 0.2
  printf '\x8d y\xc3'; sleep 0.2
  printf '\xa1 Dobr'; sleep 0.2
  printf 'ého'
}
printf 'ženy\r\nhrad\nžen\xc4\x8d y\xc3\xa1 Dobrého' > whole
for options in "" "--text"; do
  vorla -d "$SAMPLE" -f tsv $options < whole > at_once
  echo "== ${options:-lines}"
  cat at_once
  for jobs in 1 3; do
    pieces | vorla -d "$SAMPLE" -f tsv $options -j "$jobs" > in_pieces
    cmp -s at_once in_pieces && echo "-j $jobs in pieces: same" || echo "-j $jobs in pieces: DIFFERENT"
  done
done
