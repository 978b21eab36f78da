#!/usr/bin/env python3
"""Enumerate an lttoolbox analyser into a word list: form TAB lemma TAB tags.

    lt-print /usr/share/apertium/apertium-pol-szl/pol-szl.automorf.bin \
        | python3 bench/apertium_list.py > pol.tsv

Reads the text form lt-print writes (sections separated by "--"; an arc is
"from TAB to TAB input TAB output TAB weight", a final state a line of its own
number), walks every path from state 0 to a final state, and prints each
analysis once, sorted. The input side is the form, the output side the lemma
followed by tags such as <n><f><sg><nom>.

Skipped, since the word lists this is for cannot hold them: every arc inside
a loop (arcs between states of one strongly connected component, which spell
compounds and repetitions without end), forms or lemmas with letters outside
ISO-8859-2, forms holding ':' or whitespace, empty forms, analyses that hold
'+' or '#' (multiword and joined analyses), and paths whose output has no tag.
Sections are walked as they come, and a path gives up past 80 letters.
"""
import sys

EPS = "\u03b5"
MAX_LETTERS = 80


def latin2(text):
    try:
        text.encode("iso-8859-2")
        return True
    except UnicodeEncodeError:
        return False


def sections(lines):
    arcs, finals = {}, set()
    for line in lines:
        line = line.rstrip("\n")
        if line == "--":
            yield arcs, finals
            arcs, finals = {}, set()
            continue
        f = line.split("\t")
        if len(f) >= 4:
            sym_in = "" if f[2] == EPS else f[2]
            sym_out = "" if f[3] == EPS else f[3]
            arcs.setdefault(int(f[0]), []).append((int(f[1]), sym_in, sym_out))
        elif f and f[0]:
            finals.add(int(f[0]))
    yield arcs, finals


def cyclic_arcs(arcs):
    """(from, index) of every arc whose ends lie in one strongly connected
    component (iterative Tarjan)."""
    index, low, comp, on_stack, stack = {}, {}, {}, set(), []
    counter = 0
    states = set(arcs)
    for a in arcs.values():
        states.update(t for t, _, _ in a)
    for root in states:
        if root in index:
            continue
        work = [(root, 0)]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            v, i = work[-1]
            out = arcs.get(v, ())
            if i < len(out):
                work[-1] = (v, i + 1)
                w = out[i][0]
                if w not in index:
                    index[w] = low[w] = counter
                    counter += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, 0))
                elif w in on_stack:
                    low[v] = min(low[v], index[w])
            else:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[v])
                if low[v] == index[v]:
                    while True:
                        w = stack.pop()
                        on_stack.discard(w)
                        comp[w] = v
                        if w == v:
                            break
    return {(v, i) for v, out in arcs.items() for i, (t, _, _) in enumerate(out)
            if comp[v] == comp[t]}


def paths(arcs, finals):
    # Depth-first over the loop-free arcs: each stack item is (state, form,
    # analysis).
    skip = cyclic_arcs(arcs)
    stack = [(0, "", "")]
    while stack:
        state, form, out = stack.pop()
        if state in finals:
            yield form, out
        if len(form) > MAX_LETTERS:
            continue
        for i, (target, sym_in, sym_out) in enumerate(arcs.get(state, ())):
            if (state, i) not in skip:
                stack.append((target, form + sym_in, out + sym_out))


def main():
    seen = set()
    for arcs, finals in sections(sys.stdin):
        for form, out in paths(arcs, finals):
            lt = out.find("<")
            if lt <= 0 or not form or "+" in out or "#" in out:
                continue
            lemma, tags = out[:lt], out[lt:]
            if ":" in form or any(c.isspace() for c in form + lemma):
                continue
            if form[0] in "!^":
                continue
            if not latin2(form) or not latin2(lemma) or not latin2(tags):
                continue
            seen.add((form, lemma, tags))
    out = sys.stdout
    for form, lemma, tags in sorted(seen):
        out.write(f"{form}\t{lemma}\t{tags}\n")


if __name__ == "__main__":
    main()
