# verify: exit status 0 only for a sound dictionary; a damaged one gives
# the first fault and where it lies, exit status 1. A file with a metadata
# block is first checked against it; the damage below is made to a file
# without one, so that the structural and entry checks are seen: a
# truncated image, the type byte changed to a type whose layout the entries
# do not follow, to no type at all, and a result area too small for the
# results; info on a damaged file still shows the header. A form that no
# query can reach (longer than the 100 bytes a query may have in UTF-8) is a
# fault too.
. "$(dirname "$0")/../lib.sh"
printf '%s\n' $'kočka\tkočka\tN1' $'kočky\tkočka\tN2' $'kočky\tkočka\tN4' $'pes\tpes\tN1' | tiny_dict with_block
run vorla verify with_block.dict
run vorla verify "$SAMPLE"
cp with_block.dict flipped.dict && put flipped.dict 30 '\377'
run vorla verify flipped.dict
no_block with_block.dict tiny.dict
run vorla verify tiny.dict
size=$(stat -c %s tiny.dict)
head -c $((size - 7)) tiny.dict > truncated.dict
run vorla verify truncated.dict
run vorla info truncated.dict
cp tiny.dict type129.dict && put type129.dict 8 '\201'
run vorla verify type129.dict
cp tiny.dict type0.dict && put type0.dict 8 '\000'
run vorla verify type0.dict
cp tiny.dict small.dict && put small.dict 16 '\014\000\000\000'
run vorla verify small.dict
# chain_dict FILE ENTRY: a hand-laid dictionary (type 2, goto_length 2)
# holding the one UTF-8 entry ENTRY as a chain of next-node arcs, for the
# entries the compiler refuses to write.
chain_dict() {
  local file=$1
  set -- $(printf '%s' "$2" | iconv -f UTF-8 -t ISO-8859-2 | od -An -v -tx1)
  {
    printf '\\fsa\005\000+\002\002\001\000\000\000\000\000\000\350\003\000\000'  # header
    printf '\000\000\000\000\060\000'  # the unused slot; the start arc, root at 6
    while [ $# -gt 1 ]; do printf "\\x$1\\x06"; shift; done  # next-node arcs
    printf "\\x$1\\x03\\x00"  # final, last, no target
  } > "$file"
}
repeat() { local i; for ((i = 0; i < $2; i++)); do printf '%s' "$1"; done; }
chain_dict chain.dict "pes:A:N1"
run vorla verify chain.dict
chain_dict unreachable.dict "$(repeat č 51):A:T"
run vorla verify unreachable.dict
chain_dict separator.dict "pes"
run vorla verify separator.dict
chain_dict undecodable.dict "pes:Z:N1"
run vorla verify undecodable.dict
