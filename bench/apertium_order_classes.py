#!/usr/bin/env python3
"""Why the lines of two apertium analysis streams differ only in order.

    python3 bench/apertium_order_classes.py LT.out VORLA.out

Takes the lines that differ but hold the same units with the same sets of
analyses, and counts them by the kind of their reordered units:
  case  the surface has capitals: lt-proc gives the analyses of its spelling
        and of its lower-case form in one list, a lookup's case retries one
        spelling after the other
  trie  a lower-case surface: the dictionary's list order could not be kept
        (analyses sharing a beginning stay together in an automaton)
A line with units of both kinds counts as "case+trie". Prints one example
unit of each kind.
"""
import collections
import re
import sys

UNIT = re.compile(r'\^((?:\\.|[^$\\])*)\$')


def main():
    lines = collections.Counter()
    examples = {}
    with open(sys.argv[1], encoding='utf-8', errors='replace') as lt, \
            open(sys.argv[2], encoding='utf-8', errors='replace') as vo:
        for a, b in zip(lt, vo):
            if a == b:
                continue
            units_a, units_b = UNIT.findall(a), UNIT.findall(b)
            if len(units_a) != len(units_b):
                continue
            kinds = set()
            for x, y in zip(units_a, units_b):
                px, py = x.split('/'), y.split('/')
                if px[0] != py[0] or sorted(px[1:]) != sorted(py[1:]):
                    kinds = None
                    break
                if x != y:
                    kind = 'case' if px[0] != px[0].lower() else 'trie'
                    kinds.add(kind)
                    examples.setdefault(kind, (x, y))
            if kinds:
                lines['+'.join(sorted(kinds))] += 1
    for kind, count in lines.most_common():
        print(f'{count} lines: {kind}')
    for kind, (x, y) in sorted(examples.items()):
        print(f'{kind}: lt-proc ^{x[:150]}$')
        print(f'{" " * len(kind)}  vorla   ^{y[:150]}$')


if __name__ == '__main__':
    main()
