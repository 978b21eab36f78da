#!/usr/bin/env python3
"""Compare two apertium analysis streams line by line: lt-proc's and vorla's.

    python3 bench/apertium_stream_compare.py LT.out VORLA.out [N]

Prints the share of lines that are byte-identical, the share identical once
each unit's analyses are sorted (the lines that differ only in the order of
analyses), and the N (default 40) most frequent units that one stream has
and the other lacks on the lines that still differ, prefixed "lt:" or
"vorla:".
"""
import collections
import re
import sys

UNIT = re.compile(r'\^((?:\\.|[^$\\])*)\$')


def sorted_units(line):
    def sort_one(match):
        parts = match.group(1).split('/')
        return '^' + '/'.join([parts[0]] + sorted(parts[1:])) + '$'
    return UNIT.sub(sort_one, line)


def main():
    lt = open(sys.argv[1], encoding='utf-8', errors='replace').read().split('\n')
    vo = open(sys.argv[2], encoding='utf-8', errors='replace').read().split('\n')
    top = int(sys.argv[3]) if len(sys.argv) > 3 else 40
    if len(lt) != len(vo):
        print(f'line counts differ: {len(lt)} and {len(vo)}')
    n = min(len(lt), len(vo))
    same = sum(1 for a, b in zip(lt, vo) if a == b)
    same_sorted = 0
    missing = collections.Counter()
    for a, b in zip(lt, vo):
        a, b = sorted_units(a), sorted_units(b)
        if a == b:
            same_sorted += 1
            continue
        ua, ub = collections.Counter(UNIT.findall(a)), collections.Counter(UNIT.findall(b))
        for u, k in (ua - ub).items():
            missing['lt:' + u] += k
        for u, k in (ub - ua).items():
            missing['vorla:' + u] += k
    print(f'lines {n}: byte-identical {same} ({100 * same / n:.2f} %), '
          f'identical up to the order of analyses {same_sorted} ({100 * same_sorted / n:.2f} %)')
    for unit, k in missing.most_common(top):
        print(k, unit[:160])


if __name__ == '__main__':
    main()
