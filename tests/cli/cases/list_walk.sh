# The entry walk of list and verify on files of many paths: a 399-byte
# sound file spells 2^61 entries (a chain of 61 nodes of two arcs, 'a' and
# 'b', each to the next node, then ":Ax"): list -f tsv and --raw stop as
# soon as their reader goes away. A file of 2^61 paths and one entry
# behind them: verify's walk stops by arcs as well, and a listing whose
# reader has gone ends although it writes nothing. A cycle, listed with
# --force. (CTest's TIMEOUT fails this case if anything runs on.)
. "$(dirname "$0")/../lib.sh"
byte() { printf "\\x$(printf %02x "$1")"; }
arc() {  # arc LETTER FLAGS TARGET: a full-width arc of goto_length 2
  local value=$(($3 * 8 + $2))
  printf '%s' "$1"; byte $((value & 255)); byte $((value >> 8))
}
header() { printf '\\fsa\005\000+\002\002\001\000\000\000\000\000\000\350\003\000\000'; }
{
  header
  printf '\000\000\000'; arc '*' 2 6  # the unused slot; the start arc, root at 6
  for ((i = 0; i < 61; i++)); do
    next=$((6 + 6 * (i + 1)))
    arc a 0 $next; arc b 2 $next
  done
  printf ':\006A\006'; arc x 3 0  # next-node arcs ':' and 'A', then the final 'x'
} > huge.dict
echo "huge.dict: $(stat -c %s huge.dict) bytes"
vorla list -f tsv huge.dict 2> err | head -2
echo "list -f tsv | head -2: exit ${PIPESTATUS[0]}, stderr $(wc -c < err) bytes"
vorla list --raw huge.dict 2> err | head -c 4; echo
echo "list --raw | head -c 4: exit ${PIPESTATUS[0]}, stderr $(wc -l < err) lines"
run vorla verify --limit 1000 huge.dict
# 2^61 paths without an entry before the only entry "r:Ax": the walk of
# verify is bounded by arcs as well (100 a checked entry).
{
  header
  printf '\000\000\000'; arc '*' 2 6; arc q 0 12; arc r 2 381
  for ((i = 0; i < 61; i++)); do
    next=$((12 + 6 * (i + 1)))
    arc a 0 $next; arc b 2 $next
  done
  arc z 2 0; printf ':\006A\006'; arc x 3 0
} > sparse.dict
run vorla verify --limit 1000 sparse.dict
# Its listing writes nothing for 2^61 paths: it still ends as soon as its
# reader has gone away.
vorla list sparse.dict 2> err | true
echo "list sparse.dict | true: exit ${PIPESTATUS[0]}, stderr $(wc -c < err) bytes"
# Damaged: an arc back into the root (a cycle).
{ header; printf '\000\000\000'; arc '*' 2 6; arc a 1 6; arc b 3 6; } > cycle.dict
run vorla list cycle.dict
run vorla list --force cycle.dict
