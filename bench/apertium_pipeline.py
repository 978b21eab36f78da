#!/usr/bin/env python3
"""An apertium pair's own pipeline against the same pipeline with vorla in it.

    python3 bench/apertium_pipeline.py PAIR TEXT VORLA-DIR [--runs N]

VORLA-DIR is what dictionaries/apertium-mode wrote for PAIR (its modes/ and
dictionaries). TEXT is plain text in the pair's source language, one
paragraph a line. Prints a markdown report:

- the generation step alone: the pair's own generator input (its mode run
  up to the generation step on the deformatted TEXT) through `lt-proc -g`
  and through the mode's `vorla generate`, line by line;
- the whole translation (`apertium PAIR` against `apertium -d VORLA-DIR
  PAIR`), line by line, and with vorla in one of the two steps only;
- every line that differs counted in one class: only the order of a word's
  variants ("a/b" against "b/a"), else another difference;
- the user + system time of each whole pipeline (all its processes), the
  median of --runs runs (default 3), taken in turn.

Needs apertium and the pair installed (Debian), and the vorla tool that
VORLA-DIR's mode names. Standard library only.
"""
import argparse
import collections
import os
import re
import resource
import shlex
import statistics
import subprocess
import sys
import tempfile

WORD_VARIANTS = re.compile(r"\w+(?:/\w+)+|\S")


def split_mode(path):
    """The steps of a mode file: its one line cut at '|' outside quotes."""
    text = open(path, encoding="utf-8").read().replace("\n", " ")
    steps, step, quote = [], "", ""
    for c in text:
        if not quote and c == "|":
            steps.append(step.strip())
            step = ""
            continue
        if not quote and c in "'\"":
            quote = c
        elif c == quote:
            quote = ""
        step += c
    steps.append(step.strip())
    return steps


def run_shell(command, stdin_path, stdout_path, option="-g"):
    """Runs a pipeline as apertium runs a mode; the user + system seconds of
    its processes."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(stdin_path, "rb") as i, open(stdout_path, "wb") as o:
        subprocess.run(["bash", "-c", command, "mode", option, ""], stdin=i, stdout=o,
                       stderr=subprocess.DEVNULL, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def classify(left_path, right_path):
    """(lines, identical, Counter of classes, examples) of two outputs."""
    left = open(left_path, "rb").read().decode("utf-8", "replace").split("\n")
    right = open(right_path, "rb").read().decode("utf-8", "replace").split("\n")
    classes, examples = collections.Counter(), collections.defaultdict(collections.Counter)

    def canon(token):
        return "/".join(sorted(token.split("/"))) if "/" in token else token

    identical = 0
    for a, b in zip(left, right):
        if a == b:
            identical += 1
            continue
        ta, tb = WORD_VARIANTS.findall(a), WORD_VARIANTS.findall(b)
        kind = "order of variants" if [canon(t) for t in ta] == [canon(t) for t in tb] else "other"
        classes[kind] += 1
        pairs = [(x, y) for x, y in zip(a.split(" "), b.split(" ")) if x != y][:2]
        examples[kind][tuple(pairs)] += 1
    if len(left) != len(right):
        classes["lines missing on one side"] += abs(len(left) - len(right))
    return max(len(left), len(right)), identical, classes, examples


def report(title, result):
    lines, identical, classes, examples = result
    print(f"\n{title}: {identical:,} of {lines:,} lines identical ({100.0 * identical / lines:.2f} %)\n")
    if classes:
        print("| class | lines | most frequent (lt-proc, vorla) |")
        print("|---|---:|---|")
        for kind, count in classes.most_common():
            shown = "; ".join(" ".join(f"`{x}` `{y}`" for x, y in pairs)
                              for pairs, _ in examples[kind].most_common(3))
            print(f"| {kind} | {count:,} | {shown} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("pair")
    parser.add_argument("text")
    parser.add_argument("vorla_dir")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    own_mode = f"/usr/share/apertium/modes/{args.pair}.mode"
    vorla_mode = os.path.join(args.vorla_dir, "modes", f"{args.pair}.mode")
    own, vorla = split_mode(own_mode), split_mode(vorla_mode)
    generation = next(i for i, s in enumerate(own) if s.startswith("lt-proc $1 "))
    work = tempfile.mkdtemp(prefix="vorla-pipeline.")
    des = os.path.join(work, "text.des")
    with open(args.text, "rb") as i, open(des, "wb") as o:
        subprocess.run(["apertium-destxt"], stdin=i, stdout=o, check=True)

    # The generation step alone, on the pair's own input to it.
    gen_in = os.path.join(work, "gen.in")
    run_shell(" | ".join(own[:generation]), des, gen_in)
    run_shell(own[generation], gen_in, os.path.join(work, "gen.lt"))
    run_shell(vorla[generation], gen_in, os.path.join(work, "gen.vo"))
    print(f"# {args.pair}: {sum(1 for _ in open(args.text, 'rb')):,} lines of {os.path.basename(args.text)}")
    report("The generation step (lt-proc -g against vorla generate)",
           classify(os.path.join(work, "gen.lt"), os.path.join(work, "gen.vo")))

    # The whole pipelines, the reformatter after each.
    pipelines = {
        "the pair's own mode": own,
        "vorla in the analysis step": vorla[:1] + own[1:],
        "vorla in the generation step": own[:generation] + [vorla[generation]] + own[generation + 1:],
        "vorla in the analysis and generation steps": vorla,
    }
    times = collections.defaultdict(list)
    outputs = {}
    for _ in range(args.runs):
        for name, steps in pipelines.items():
            outputs.setdefault(name, os.path.join(work, f"final.{len(outputs)}"))
            times[name].append(run_shell(" | ".join(steps) + " | apertium-retxt", des, outputs[name]))
    first = outputs["the pair's own mode"]
    for name in list(pipelines)[1:]:
        report(f"The translation, {name}", classify(first, outputs[name]))
    print("\n| pipeline | user + system s (median of %d) | runs |" % args.runs)
    print("|---|---:|---|")
    for name in pipelines:
        print(f"| {name} | {statistics.median(times[name]):.2f} | "
              + ", ".join(f"{t:.2f}" for t in times[name]) + " |")
    print(f"\n(work files in {work})")


if __name__ == "__main__":
    sys.exit(main())
