#!/usr/bin/env python3
"""Runs the shell examples of the documentation and compares what they print.

  doc_examples.py --tool VORLA --source TREE FILE.md...

An example is a code block (indented by four spaces, or fenced with ```)
whose first line starts with "$ ". Each "$ " line is a command (a line ending
in a backslash goes on in the next); the lines after it, up to the next
command, are what it prints, standard error included. In the expected
output a line "..." stands for any number of lines, and a time such as
"0.01 s" for any time. A block preceded by a line

    <!-- not run: REASON -->

is not run (it needs the network, a real dictionary or root); the test lists
those blocks with their reasons. A block preceded by

    <!-- needs Dask -->

runs with `python3` the interpreter $VORLA_DOC_PYTHON names (one that
imports Dask), and is not run when that is unset.

The examples of one file run one after the other in one empty folder, so a
later one may use the files an earlier one made. `vorla` and
`build/release/tools/vorla` there are the tool under test; `examples/`,
`data/` and `dictionaries/` are the source tree's.
"""
import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

NOT_RUN = re.compile(r"^\s*<!--\s*not run:\s*(.*?)\s*-->\s*$")
NEEDS_DASK = re.compile(r"^\s*<!--\s*needs Dask\s*-->\s*$")
TIME = re.compile(r"\b\d+\.\d+ s\b")


def blocks_of(lines):
    """(first line number, block lines, reason not run or None) per code block."""
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.lstrip().startswith("```"):
            indent = line[:len(line) - len(line.lstrip())]
            j = i + 1
            while j < len(lines) and not lines[j].strip().startswith("```"):
                j += 1
            body = [l[len(indent):] if l.startswith(indent) else l for l in lines[i + 1:j]]
            yield i + 2, body, reason_before(lines, i)
            i = j + 1
        elif line.startswith("    ") and (i == 0 or not lines[i - 1].strip()):
            j = i
            while j < len(lines) and (lines[j].startswith("    ") or not lines[j].strip()):
                j += 1
            yield i + 1, [l[4:] for l in lines[i:j]], reason_before(lines, i)
            i = j
        else:
            i += 1


def reason_before(lines, i):
    j = i - 1
    while j >= 0 and not lines[j].strip():
        j -= 1
    if j < 0:
        return None
    if NEEDS_DASK.match(lines[j]):
        return None if os.environ.get("VORLA_DOC_PYTHON") else "no Python that imports Dask"
    m = NOT_RUN.match(lines[j])
    return m.group(1) if m else None


def commands_of(block):
    """(command, expected lines) per "$ " line of an example block."""
    out = []
    i = 0
    while i < len(block):
        command = block[i][2:]
        while command.endswith("\\") and i + 1 < len(block):
            i += 1
            command = command[:-1] + "\n" + block[i]
        i += 1
        expected = []
        while i < len(block) and not block[i].startswith("$ "):
            expected.append(block[i])
            i += 1
        out.append((command, trimmed(expected)))
    return out


def trimmed(lines):
    lines = [TIME.sub("N s", l.rstrip("\n")) for l in lines]
    while lines and not lines[-1].strip():
        lines.pop()
    return lines


def matches(expected, actual):
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(matches(expected[1:], actual[k:]) for k in range(len(actual) + 1))
    return bool(actual) and expected[0] == actual[0] and matches(expected[1:], actual[1:])


def work_folder(tool, source):
    work = tempfile.mkdtemp(prefix="vorla-doc-examples-")
    os.makedirs(os.path.join(work, "bin"))
    os.makedirs(os.path.join(work, "run", "build", "release", "tools"))
    os.symlink(tool, os.path.join(work, "bin", "vorla"))
    if os.environ.get("VORLA_DOC_PYTHON"):
        os.symlink(os.environ["VORLA_DOC_PYTHON"], os.path.join(work, "bin", "python3"))
    os.symlink(tool, os.path.join(work, "run", "build", "release", "tools", "vorla"))
    for name in ("examples", "data", "dictionaries"):
        os.symlink(os.path.join(source, name), os.path.join(work, "run", name))
    return work


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--tool", required=True)
    p.add_argument("--source", required=True)
    p.add_argument("files", nargs="+")
    a = p.parse_args()
    tool, source = os.path.abspath(a.tool), os.path.abspath(a.source)
    failed, not_run, ran = 0, [], 0
    for path in a.files:
        name = os.path.relpath(path, source)
        lines = open(path, encoding="utf-8").read().split("\n")
        work = work_folder(tool, source)
        env = dict(os.environ, PATH=os.path.join(work, "bin") + os.pathsep + os.environ["PATH"],
                   LC_ALL="C.UTF-8", SOURCE_DATE_EPOCH="0")
        env.pop("VORLA_DICTIONARY", None)
        try:
            for first, block, reason in blocks_of(lines):
                body = [l for l in block if l.strip()]
                if not body or not body[0].startswith("$ "):
                    continue
                if reason:
                    not_run.append("%s:%d: %s (%s)" % (name, first, body[0][2:], reason))
                    continue
                for command, expected in commands_of(block[block.index(body[0]):]):
                    ran += 1
                    r = subprocess.run(["bash", "-c", "{\n" + command + "\n} 2>&1"], cwd=os.path.join(work, "run"),
                                       env=env, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
                    actual = trimmed(r.stdout.decode("utf-8", errors="replace").split("\n"))
                    if not matches(expected, actual):
                        failed += 1
                        print("%s:%d: $ %s" % (name, first, command))
                        sys.stdout.writelines(difflib.unified_diff(
                            [l + "\n" for l in expected], [l + "\n" for l in actual],
                            "the documentation", "what it printed"))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    print("%d commands run, %d failed" % (ran, failed))
    if not_run:
        print("not run:")
        for line in not_run:
            print("  " + line)
    return 1 if failed else 0


sys.exit(main())
