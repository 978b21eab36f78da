#!/usr/bin/env python3
"""Writes src/unicode_case.inc, the case, base-letter and composition tables.

    unicode_case.py            print the tables on standard output
    unicode_case.py --check F  compare F with fresh tables; exit 0 when equal,
                               1 when not, 77 when this Python's Unicode
                               version is not the tables'

Three mappings come from Python's unicodedata and str methods:

    lower, upper  the simple case mapping: str.lower() / str.upper() of the
                  one character when that gives one character, otherwise
                  the character itself (so special casing, which maps one
                  character to several or depends on the language or on
                  the neighbours, is left out: U+0130, sharp s, the Greek
                  letters with ypogegrammeni, final sigma)
    base          the first character of the canonical decomposition (NFD)
                  when everything after it is a combining mark (category
                  M*) and the first is not one; otherwise the character
                  itself (so Hangul syllables, whose decomposition is
                  jamo letters, stay whole)
    compose       canonical composition of a pair: base + one combining
                  mark -> the one character NFC makes of them, if it makes
                  one (composition exclusions such as U+0958 make two)

Output: lower_ranges and upper_ranges, sorted runs {first, last, stride,
delta} (every stride-th code point from first to last maps to itself +
delta); base_pairs, sorted {code, base}; compose_triples, sorted {base,
mark, composed}; lower_low and base_low, the lower case and the base
letter of every code point below LOW_LIMIT (the one- and two-byte
characters) read directly, since the folding lookups ask for them once an
arc; and ascii_fold_leads[row][a], for the folding rows of the lookups (0
the base letter, 1 the lower case, 2 the lower case of the base letter)
and each ASCII character a, the UTF-8 lead bytes (bit b - 0xC0) of the
characters beyond ASCII that fold to a, so that a folding lookup of an
ASCII letter skips the lead bytes whose characters cannot answer it. The tables are committed, so building the library needs no
Python; a test regenerates them and compares.
"""

from __future__ import annotations

import sys
import unicodedata

import generated_table

MAX_CODE = 0x10FFFF
LOW_LIMIT = 0x800


def is_mark(char: str) -> bool:
    return unicodedata.category(char).startswith("M")


def simple_case(code: int, method) -> int:
    mapped = method(chr(code))
    return ord(mapped) if len(mapped) == 1 else code


def base_of(code: int) -> int:
    if 0xD800 <= code <= 0xDFFF:
        return code
    char = chr(code)
    parts = unicodedata.normalize("NFD", char)
    if parts == char or is_mark(parts[0]) or not all(is_mark(p) for p in parts[1:]):
        return code
    return ord(parts[0])


def case_runs(method) -> list[tuple[int, int, int, int]]:
    """Runs of code points a stride apart (1 or 2) that share one delta."""
    codes = [c for c in range(MAX_CODE + 1) if simple_case(c, method) != c]
    delta = {c: simple_case(c, method) - c for c in codes}
    runs = []
    i = 0
    while i < len(codes):
        first = codes[i]
        stride = 0
        j = i + 1
        while j < len(codes) and delta[codes[j]] == delta[first]:
            step = codes[j] - codes[j - 1]
            if stride == 0 and step <= 2:
                stride = step
            elif step != stride:
                break
            j += 1
        runs.append((first, codes[j - 1], stride or 1, delta[first]))
        i = j
    return runs


def compositions() -> list[tuple[int, int, int]]:
    """Every base + mark pair that NFC makes one character.

    The marks are those that end a two-part canonical decomposition; the
    bases are the first parts of such decompositions and every character
    with a canonical decomposition, so that a composed letter followed by a
    mark that sorts before its own ('Â' + dot below -> 'Ậ') composes too.
    """
    firsts, marks, composed = set(), set(), set()
    for code in range(MAX_CODE + 1):
        decomposition = unicodedata.decomposition(chr(code))
        if not decomposition or decomposition.startswith("<"):
            continue
        composed.add(code)
        parts = [int(p, 16) for p in decomposition.split()]
        if len(parts) == 2 and is_mark(chr(parts[1])):
            firsts.add(parts[0])
            marks.add(parts[1])
    triples = []
    for base in sorted(firsts | composed):
        for mark in sorted(marks):
            result = unicodedata.normalize("NFC", chr(base) + chr(mark))
            if len(result) == 1:
                triples.append((base, mark, ord(result)))
    return triples


def rows(items: list[str], per_line: int) -> list[str]:
    return ["    " + ", ".join(items[i:i + per_line]) + "," for i in range(0, len(items), per_line)]


def table() -> str:
    lines = [
        "// Generated by src/unicode_case.py from Python's unicodedata; do not edit.",
        f"// Unicode {unicodedata.unidata_version}.",
        f'const char unicode_case_version[] = "{unicodedata.unidata_version}";',
    ]
    for name, method in (("lower", str.lower), ("upper", str.upper)):
        runs = case_runs(method)
        lines.append(f"const case_run {name}_runs[{len(runs)}] = {{")
        lines += rows([f"{{0x{a:X}, 0x{b:X}, {s}, {d}}}" for a, b, s, d in runs], 4)
        lines.append("};")
    pairs = [(c, base_of(c)) for c in range(MAX_CODE + 1) if base_of(c) != c]
    lines.append(f"const base_pair base_pairs[{len(pairs)}] = {{")
    lines += rows([f"{{0x{c:X}, 0x{b:X}}}" for c, b in pairs], 6)
    lines.append("};")
    lines.append(f"const unsigned low_limit = 0x{LOW_LIMIT:X};")
    for name, mapped in (("lower", lambda c: simple_case(c, str.lower)), ("base", base_of)):
        values = [mapped(c) for c in range(LOW_LIMIT)]
        assert max(values) < 0x10000
        lines.append(f"const unsigned short {name}_low[low_limit] = {{")
        lines += rows([f"0x{v:X}" for v in values], 12)
        lines.append("};")
    lines.append("const unsigned long long ascii_fold_leads[3][128] = {")
    leads = [[0] * 128 for _ in range(3)]
    for code in range(0x80, MAX_CODE + 1):
        if 0xD800 <= code <= 0xDFFF:
            continue
        lead = chr(code).encode("utf-8")[0]
        base, lower = base_of(code), simple_case(code, str.lower)
        for row, folded in enumerate((base, lower, simple_case(base, str.lower))):
            if folded < 0x80:
                leads[row][folded] |= 1 << (lead - 0xC0)
    for row in range(3):
        lines.append("    {")
        lines += ["    " + line for line in rows([f"0x{m:X}" for m in leads[row]], 8)]
        lines.append("    },")
    lines.append("};")
    triples = compositions()
    lines.append(f"const composition compositions[{len(triples)}] = {{")
    lines += rows([f"{{0x{b:X}, 0x{m:X}, 0x{c:X}}}" for b, m, c in triples], 4)
    lines.append("};")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    sys.exit(generated_table.main(sys.argv, table, __doc__))
