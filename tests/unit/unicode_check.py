#!/usr/bin/env python3
"""Checks the library's Unicode tables, through unicode_probe, against
Python's unicodedata over every code point: the simple case mappings, the
base letters, and the composition of every pair of a base and a mark that
occur in canonical decompositions (bases: their first parts and the composed
characters themselves; marks: the second parts of two-part ones), so that
pairs that must not compose are asked too.

    unicode_check.py PROBE     exit 0 when all agree, 1 when not, 77 when
                               this Python's Unicode is not the tables'
"""

import subprocess
import sys
import unicodedata


def is_mark(char):
    return unicodedata.category(char)[0] == "M"


def one(text, code):
    return ord(text) if len(text) == 1 else code


def expected_maps():
    maps = {}
    for code in range(0x110000):
        if 0xD800 <= code <= 0xDFFF:
            continue
        char = chr(code)
        lower, upper = one(char.lower(), code), one(char.upper(), code)
        nfd = unicodedata.normalize("NFD", char)
        base = code
        if nfd != char and not is_mark(nfd[0]) and all(is_mark(c) for c in nfd[1:]):
            base = ord(nfd[0])
        if (lower, upper, base) != (code, code, code):
            maps[code] = (lower, upper, base)
    return maps


def probe(command, argument, stdin=None):
    return subprocess.run([command, argument], input=stdin, capture_output=True, text=True,
                          check=True).stdout


def report(kind, wrong):
    for line in wrong[:10]:
        print(f"{kind}: {line}")
    if len(wrong) > 10:
        print(f"{kind}: ... and {len(wrong) - 10} more")


def main(argv):
    command = argv[1]
    version = probe(command, "version").strip()
    if version != unicodedata.unidata_version:
        print(f"skipped: the tables are Unicode {version}, this Python's "
              f"{unicodedata.unidata_version}")
        return 77

    got = {}
    for line in probe(command, "maps").splitlines():
        code, lower, upper, base = (int(field, 16) for field in line.split())
        got[code] = (lower, upper, base)
    want = expected_maps()
    names = ("lower", "upper", "base")
    wrong_maps = [f"U+{code:04X} {names[i]}: tables U+{got.get(code, (code,) * 3)[i]:04X}, "
                  f"Python U+{want.get(code, (code,) * 3)[i]:04X}"
                  for code in sorted(set(got) | set(want))
                  for i in range(3) if got.get(code, (code,) * 3)[i] != want.get(code, (code,) * 3)[i]]
    report("maps", wrong_maps)

    bases, marks = set(), set()
    for code in range(0x110000):
        decomposition = unicodedata.decomposition(chr(code))
        if decomposition and not decomposition.startswith("<"):
            bases.add(code)
            parts = [int(p, 16) for p in decomposition.split()]
            if len(parts) == 2 and is_mark(chr(parts[1])):
                bases.add(parts[0])
                marks.add(parts[1])
    pairs = [(b, m) for b in sorted(bases) for m in sorted(marks)]
    answers = probe(command, "compose", "".join(f"{b:X} {m:X}\n" for b, m in pairs))
    wrong_pairs = []
    for line in answers.splitlines():
        base, mark, composed = (int(field, 16) for field in line.split())
        nfc = unicodedata.normalize("NFC", chr(base) + chr(mark))
        expected = ord(nfc) if len(nfc) == 1 else 0
        if composed != expected:
            wrong_pairs.append(f"U+{base:04X} + U+{mark:04X}: tables U+{composed:04X}, "
                               f"Python U+{expected:04X}")
    if len(answers.splitlines()) != len(pairs):
        wrong_pairs.append(f"{len(pairs)} pairs asked, {len(answers.splitlines())} answered")
    report("compose", wrong_pairs)

    if wrong_maps or wrong_pairs:
        return 1
    print(f"{len(want)} mapped code points and {len(pairs)} pairs agree (Unicode {version})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
