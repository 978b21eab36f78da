# Listing and checking stay bounded: a sound file of 392 bytes that spells
# 2^60 entries (60 nodes of two arcs to the next) lists only what its reader
# takes, and verify tells the count first, checks entries one by one up to
# its limit and says so; list refuses a file whose structure is faulty
# unless --force.
. "$(dirname "$0")/../lib.sh"
two_arc_chain() {
  local k target
  {
    printf '\\fsa\005\000:\002\002\001\000\000\000\000\000\000\350\003\000\000'  # header
    printf '\000\000\000\000\060\000'  # the unused slot; the start arc, root at 6
    for ((k = 0; k < 60; k++)); do
      target=$(( (6 + 6 * (k + 1)) << 3 ))
      printf "a\\x$(printf %02x $((target & 255)))\\x$(printf %02x $((target >> 8)))"
      target=$((target | 2))
      printf "b\\x$(printf %02x $((target & 255)))\\x$(printf %02x $((target >> 8)))"
    done
    target=$(( (369 << 3) | 2 ))
    printf ":\\x$(printf %02x $((target & 255)))\\x$(printf %02x $((target >> 8)))"  # ':', then
    printf 'A\003\000'  # 'A' final
  } > "$1"
}
two_arc_chain chain.dict
vorla info chain.dict | grep -E '^(structure|entries)'
echo "== list | head -2"
timeout 60 "$VORLA" list chain.dict | head -2
echo "[exit ${PIPESTATUS[0]}]"
run vorla verify --limit 3 chain.dict
run vorla verify --limit x chain.dict
echo "== a faulty structure"
printf 'kočka\tkočka\tN1\npes\tpes\tN1\n' | tiny_dict tiny
no_block tiny.dict plain.dict
head -c $(($(stat -c %s plain.dict) - 3)) plain.dict > cut.dict
run vorla list cut.dict
run vorla list --force cut.dict
