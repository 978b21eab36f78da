#!/usr/bin/env python3
"""bench/python_bench.py: lookups from Python against the command-line tool.

    python3 bench/python_bench.py [--dict FILE] [--tool FILE] [--rounds N] [--out FILE]

Times, on the Czech token stream of ../shared/data (cs-tokens.txt, one
token per line), in one run and round by round interleaved:
`vorla lookup -f tsv` with one thread (the whole command, load included, and
its load alone on an empty input), and in this process Dictionary.lookup_many
and analyse_many (with and without the answers kept for repeated words),
lookup() and analyse() one word at a time. Every Python row walks all
answers (counts them), as a caller would. Writes its report to
build/python-bench/RESULTS-python.md (--out to change); bench/run runs it and
keeps its table in the raw results; figures worth keeping by hand go into a
dated note under bench/notes/.

The dictionary: --dict, else build/bench/work/cs2.dict when bench/run made
it, else build/python-bench/cs2.dict compiled from cs.tsv.xz. The library:
$VORLA_LIBRARY, else build/release (then build/bench). Run it with Debian's
/usr/bin/python3 (what users of the wheel get; bench/run does). Says so and
exits 0 when the data is absent.
"""

from __future__ import annotations

import argparse
import datetime
import os
import platform
import statistics
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(REPO, "build", "python-bench")
BUILDS = ("release", "bench")


def shown(path: str) -> str:
    """path relative to the repository when inside it, else as it is."""
    relative = os.path.relpath(os.path.abspath(path), REPO)
    return path if relative.startswith("..") else relative


def log(message: str) -> None:
    print("python_bench: " + message, file=sys.stderr, flush=True)


def find_in_builds(relative: str) -> str | None:
    for build in BUILDS:
        path = os.path.join(REPO, "build", build, relative)
        if os.path.exists(path):
            return path
    return None


def find_dictionary(data_dir: str) -> tuple[str, str]:
    made_by_bench_run = os.path.join(REPO, "build", "bench", "work", "cs2.dict")
    if os.path.exists(made_by_bench_run):
        return made_by_bench_run, "type 2, made by bench/run from cs.tsv.xz"
    ours = os.path.join(WORK, "cs2.dict")
    if not os.path.exists(ours):
        tool = find_in_builds(os.path.join("tools", "vorla"))
        if not tool:
            sys.exit("python_bench: no vorla tool to compile the dictionary with")
        os.makedirs(WORK, exist_ok=True)
        wordlist = os.path.join(WORK, "cs.tsv")
        log("decompressing cs.tsv.xz and compiling it (a minute or so)")
        with open(wordlist, "wb") as out:
            subprocess.run(["xz", "-dc", os.path.join(data_dir, "cs.tsv.xz")], stdout=out,
                           check=True)
        subprocess.run([tool, "build", "-t", "2", "-o", ours + ".part", wordlist], check=True,
                       stdout=subprocess.DEVNULL)
        os.replace(ours + ".part", ours)
        os.remove(wordlist)
    return ours, "type 2, compiled by vorla build from cs.tsv.xz"


def walk(answers) -> tuple[int, int]:
    """(tokens found, answers in all): what a caller does with them, at least."""
    found = results = 0
    for _, analyses in answers:
        if analyses:
            found += 1
            results += len(analyses)
    return found, results


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dict")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--data", default=os.environ.get(
        "VORLA_BENCH_DATA", os.path.join(REPO, "..", "shared", "data")))
    parser.add_argument("--tool", help="the vorla command (default: build/release's)")
    parser.add_argument("--out", default=os.path.join(WORK, "RESULTS-python.md"))
    options = parser.parse_args()

    tokens_path = os.path.join(options.data, "cs-tokens.txt")
    if not os.path.exists(tokens_path) or not os.path.exists(
            os.path.join(options.data, "cs.tsv.xz")):
        log(f"no Czech data in {options.data} (cs-tokens.txt, cs.tsv.xz): nothing measured")
        return 0
    library = os.environ.get("VORLA_LIBRARY") or find_in_builds(os.path.join("src", "libvorla.so.0"))
    tool = options.tool or find_in_builds(os.path.join("tools", "vorla"))
    if not library or not tool:
        sys.exit("python_bench: build the release preset first (libvorla.so.0 and the vorla tool)")
    os.environ["VORLA_LIBRARY"] = library
    sys.path.insert(0, os.path.join(REPO, "python"))
    import vorla

    dictionary_path, provenance = (options.dict, "given with --dict") if options.dict else \
        find_dictionary(options.data)
    with open(tokens_path, encoding="utf-8", errors="surrogateescape") as file:
        tokens = [line.rstrip("\n") for line in file]
    distinct = len(set(tokens))
    load_average = os.getloadavg()[0]

    def run_tool(stdin_path: str) -> float:
        with open(stdin_path, "rb") as stdin:
            start = time.perf_counter()
            subprocess.run([tool, "lookup", "-f", "tsv", "-d", dictionary_path], stdin=stdin,
                           stdout=subprocess.DEVNULL, check=True)
            return time.perf_counter() - start

    dictionary = vorla.Dictionary(dictionary_path)

    def many(method: str, memo: bool):
        def run() -> tuple[int, int]:
            dictionary._memo_size = (1 << 17) if memo else 0
            return walk(getattr(dictionary, method)(tokens))
        return run

    def one(method: str):
        call = getattr(dictionary, method)
        return lambda: walk((token, call(token)) for token in tokens)

    rows = [
        ("lookup_many", many("lookup_many", True)),
        ("lookup_many, no answers kept", many("lookup_many", False)),
        ("analyse_many", many("analyse_many", True)),
        ("analyse_many, no answers kept", many("analyse_many", False)),
        ("lookup(), one word a call", one("lookup")),
        ("analyse(), one word a call", one("analyse")),
    ]
    times: dict[str, list[float]] = {name: [] for name, _ in rows}
    times["tool"] = []
    times["tool load"] = []
    counts: dict[str, tuple[int, int]] = {}
    for name, run in rows:  # warm up: the file in the page cache, the code loaded
        counts[name] = run()
    run_tool(tokens_path)
    for round_number in range(options.rounds):
        log(f"round {round_number + 1} of {options.rounds}")
        times["tool"].append(run_tool(tokens_path))
        times["tool load"].append(run_tool(os.devnull))
        for name, run in rows:
            start = time.perf_counter()
            run()
            times[name].append(time.perf_counter() - start)
    dictionary.close()
    load_average_end = os.getloadavg()[0]

    def rate(seconds: float) -> float:
        return len(tokens) / seconds

    tool_best = min(times["tool"])
    load_best = min(times["tool load"])
    tool_lookups_best = tool_best - load_best
    lines = [
        "# Python binding throughput",
        "",
        f"Written by `bench/python_bench.py` "
        f"({datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC); run it again "
        "with `python3 bench/python_bench.py` after `cmake --build --preset release`.",
        "",
        f"- Machine: {os.cpu_count()} CPUs, {platform.system()} {platform.release()}; Python "
        f"{platform.python_version()} ({sys.executable}). Shared with other work while this ran "
        f"(load average {load_average:.1f} at the start, {load_average_end:.1f} at the end): "
        f"best and median of {options.rounds} rounds, each row once a round, interleaved.",
        f"- Tokens: cs-tokens.txt, {len(tokens):,} tokens ({distinct:,} distinct), one a line, "
        "mode exact.",
        f"- Dictionary: {shown(dictionary_path)} ({provenance}).",
        f"- Library: {os.path.relpath(library, REPO)}; tool: `{os.path.relpath(tool, REPO)} "
        "lookup -f tsv -d DICT < cs-tokens.txt > /dev/null`, one thread.",
        "",
        "| what | tokens/s (best) | tokens/s (median) | best, s | over the tool (best) | "
        "found | answers |",
        "|---|---:|---:|---:|---:|---:|---:|",
    ]
    lines.append(f"| `vorla lookup -f tsv`, the whole command | {rate(tool_best):,.0f} | "
                 f"{rate(statistics.median(times['tool'])):,.0f} | {tool_best:.3f} | 1 | | |")
    lines.append(f"| `vorla lookup -f tsv`, less its load ({load_best:.3f} s on empty input) | "
                 f"{rate(tool_lookups_best):,.0f} | | {tool_lookups_best:.3f} | | | |")
    for name, _ in rows:
        best = min(times[name])
        found, results = counts[name]
        lines.append(f"| {name} | {rate(best):,.0f} | {rate(statistics.median(times[name])):,.0f} "
                     f"| {best:.3f} | {tool_best / best:.2f} | {found:,} | {results:,} |")
    ratio = tool_best / min(times["lookup_many"])
    strict = tool_lookups_best / min(times["lookup_many"])
    lines += [
        "",
        f"Target: lookup_many at least half as fast as the tool with one thread: "
        f"{ratio:.2f} of the whole command's rate ({'met' if ratio >= 0.5 else 'missed'}); "
        f"{strict:.2f} of its rate less its load.",
        "",
        "\"over the tool\": the tool's best time over the row's best time, both on the same "
        "tokens in the same run. The tool's figure includes starting the process and loading "
        "the dictionary, which the Python rows do once before they are timed; the second row "
        "takes the load out. lookup_many and analyse_many keep the answers of the words they "
        "have seen (the rows \"no answers kept\" turn that off): a running text repeats its "
        "words, and a repeat then costs a dict lookup and a new list instead of a library "
        "call and its decoding. Found and answers are the same in every row: all rows give "
        "the same answers. lookup_many asks fsa_find_many for a chunk's new words (their "
        "strings in one run, decoded at once), analyse_many fsa_find_records_many. Before the "
        "batch calls, lookup_many ran one fsa_find a word, as the row \"lookup(), one word a "
        "call\" does.",
        "",
    ]
    os.makedirs(os.path.dirname(os.path.abspath(options.out)), exist_ok=True)
    with open(options.out, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))
    log(f"wrote {os.path.relpath(options.out, REPO)}")
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
