# A guesser of a few hundred bytes whose ending holds 2^40 candidates, none
# of which fits a word: every guess stops at its allowance of arcs, gives
# nothing, and says so on standard error.
. "$(dirname "$0")/../lib.sh"
printf 'lasu\tlas\tN:gen\n' | tiny_dict words
python3 - <<'PY'
import struct
# Nodes as lists of (letter, final, child); laid out in order, goto width 3.
nodes = [[(ord('0'), False, 1)], [(ord(':'), False, 2)]]
for level in range(40):
    nodes.append([(ord('a'), level == 39, len(nodes) + 1), (ord('b'), level == 39, len(nodes) + 1)])
nodes.append([(ord('z'), True, None)])
offsets, at = [], 8  # an empty arc slot, the start arc, then the nodes
for arcs in nodes:
    offsets.append(at)
    at += 4 * len(arcs)
def arc(letter, final, target, last):
    value = target << 3 | (2 if last else 0) | (1 if final else 0)
    return bytes([letter]) + value.to_bytes(3, "little")
image = bytes(4) + arc(0, False, offsets[0], True)
for arcs in nodes:
    for i, (letter, final, child) in enumerate(arcs):
        image += arc(letter, final, offsets[child] if child is not None else 0, i == len(arcs) - 1)
header = b"\\fsa" + bytes([5, 0, ord('+'), 3, 2, 1]) + struct.pack("<HHHI", 0, 0, 0, 1000)
open("endless.dict", "wb").write(header + image)
PY
wc -c < endless.dict
run vorla -d words.dict --guesser endless.dict -f tsv glosu lasu
run vorla -d words.dict --guesser endless.dict -f text glosu
