#!/usr/bin/env python3
"""bench/generation_bench.py: generation and the Dask path against their peers, in one run.

    /usr/bin/python3 bench/generation_bench.py [--rounds N] [--workers 1,2,4,8] [--skip-dask]

Generation, on the Polish lexicon of Debian's apertium-pol-szl (its analyser
imported with `vorla import lttoolbox`, built with `vorla build
--generator`): 300,000 (lemma, tags) queries drawn from the list (seeded),
each tool's output to /dev/null, rounds interleaved, best and median:

  - `vorla generate`, exact tags and a pattern (the last tag a star), on one
    thread and with -j 2, 4, 8; whole paradigms of the same lemmas;
  - `lt-proc -g` on the analyser inverted with lt-invert (`^lemma<tags>$`);
  - `lt-paradigm` on the same (`lemma<*>` a line: whole paradigms) beside
    `vorla generate` on the same lemmas, the first 20,000 of them;
  - `hfst-proc -g` and `hfst-optimized-lookup` on the same transducer in
    HFST's optimized-lookup form (lt-print, hfst-txt2fst, hfst-invert,
    hfst-fst2fst -O);
  - the Python binding's Generator.generate_many on the same queries.

A peer that is not installed (apt-get install lttoolbox lttoolbox-dev hfst
apertium-pol-szl) is skipped with a message.

The Dask path, on ../shared/data/cs-tokens.txt repeated, cut with
text=True (--repeat 32 copies, --partitions-per-worker 2), on LocalClusters
of 1, 2, 4 and 8 worker processes with one thread each: count_bag (a pair of counts per partition) and analyse_bag reduced to
counts on the workers; the same in one process without Dask; `vorla lookup
--text -f tsv` for scale; and the scheduler's cost per task (empty tasks).

Everything it makes goes to build/bench-generation; the raw figures to
build/bench-generation/results.json, and a Markdown summary to standard
output. The library and the tool: build/release (cmake --preset release).
"""

from __future__ import annotations

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(REPO, "build", "bench-generation")
BUILD = os.path.join(REPO, "build", "release")
TOOL = os.path.join(BUILD, "tools", "vorla")
LIBRARY = os.path.join(BUILD, "src", "libvorla.so.0")
POLISH = "/usr/share/apertium/apertium-pol-szl/pol-szl.automorf.bin"
QUERIES = 300_000
PARADIGM_LEMMAS = 20_000


def log(message: str) -> None:
    print("generation_bench: " + message, file=sys.stderr, flush=True)


def have(*commands: str) -> bool:
    missing = [c for c in commands if shutil.which(c) is None]
    if missing:
        log("skipped: " + ", ".join(missing) + " not installed")
    return not missing


def run(cmd: list[str], **kw) -> subprocess.CompletedProcess:
    return subprocess.run(cmd, check=True, **kw)


def timed(cmd: list[str], stdin_path: str) -> float:
    with open(stdin_path, "rb") as inp:
        start = time.perf_counter()
        subprocess.run(cmd, stdin=inp, stdout=subprocess.DEVNULL, check=True)
        return time.perf_counter() - start


def rounds_of(rows: dict, rounds: int) -> dict:
    """rows: name -> (callable giving seconds); interleaved rounds, the
    order turning each round. Returns name -> list of seconds."""
    times: dict[str, list[float]] = {name: [] for name in rows}
    names = list(rows)
    for k in range(rounds):
        order = names[k % len(names):] + names[:k % len(names)]
        for name in order:
            times[name].append(rows[name]())
    return times


# ------------------------------------------------------------- generation
def polish(rounds: int) -> dict:
    if not os.path.exists(POLISH):
        log(f"skipped the generation rows: no {POLISH} (apt-get install apertium-pol-szl)")
        return {}
    os.makedirs(WORK, exist_ok=True)
    tsv = os.path.join(WORK, "pl.tsv")
    gen = os.path.join(WORK, "pl.gen.dict")
    run([TOOL, "import", "lttoolbox", POLISH, "-o", tsv], stderr=subprocess.DEVNULL)
    run([TOOL, "build", "--generator", "-o", gen, tsv], stdout=subprocess.DEVNULL)
    with open(tsv, encoding="utf-8") as f:
        lines = f.read().splitlines()
    rng = random.Random(36)
    drawn = [line.split("\t") for line in rng.sample(lines, QUERIES)]
    files = {}

    def write(name: str, rows) -> str:
        path = os.path.join(WORK, name)
        with open(path, "w", encoding="utf-8") as f:
            f.writelines(rows)
        files[name] = path
        return path

    exact = write("exact.txt", (f"{lemma}\t{tags}\n" for _, lemma, tags in drawn))
    glob = write("glob.txt", (f"{lemma}\t{tags[:tags.rfind('<')]}<*>\n" for _, lemma, tags in drawn))
    lemmas = write("lemmas.txt", (f"{lemma}\n" for _, lemma, _ in drawn))
    lt_queries = write("lt.txt", (f"^{lemma}{tags}$\n" for _, lemma, tags in drawn))
    hfst_queries = write("hfst.txt", (f"{lemma}{tags}\n" for _, lemma, tags in drawn))

    rows = {
        "vorla generate, exact tags": lambda: timed([TOOL, "generate", "-d", gen], exact),
        "vorla generate, pattern": lambda: timed([TOOL, "generate", "-d", gen], glob),
        "vorla generate, whole paradigms": lambda: timed([TOOL, "generate", "-d", gen, "-f", "tsv"],
                                                         lemmas),
    }
    for jobs in (2, 4, 8):
        rows[f"vorla generate -j {jobs}, exact tags"] = (
            lambda jobs=jobs: timed([TOOL, "generate", "-j", str(jobs), "-d", gen], exact))
        rows[f"vorla generate -j {jobs}, pattern"] = (
            lambda jobs=jobs: timed([TOOL, "generate", "-j", str(jobs), "-d", gen], glob))
    if have("lt-invert", "lt-proc"):
        inverted = os.path.join(WORK, "pl.inv.bin")
        run(["lt-invert", POLISH, inverted], stdout=subprocess.DEVNULL)
        rows["lt-proc -g (lt-invert)"] = lambda: timed(["lt-proc", "-g", inverted], lt_queries)
    if have("lt-print", "hfst-txt2fst", "hfst-invert", "hfst-fst2fst", "hfst-proc",
            "hfst-optimized-lookup"):
        att = os.path.join(WORK, "pl.att")
        hfstol = os.path.join(WORK, "pl.inv.hfstol")
        with open(att, "wb") as out:
            run(["lt-print", "-H", POLISH], stdout=out)  # -H: in the form HFST reads
        run(["sh", "-c", f"hfst-txt2fst -e '@0@' '{att}' | hfst-invert | hfst-fst2fst -O -o '{hfstol}'"])
        rows["hfst-proc -g"] = lambda: timed(["hfst-proc", "-g", hfstol], lt_queries)
        rows["hfst-optimized-lookup"] = lambda: timed(["hfst-optimized-lookup", hfstol], hfst_queries)
    counts = {}
    if "lt-proc -g (lt-invert)" in rows and have("lt-paradigm"):
        # lt-paradigm ("lemma<*>" a line lists the lemma's paths) is far
        # slower: a part of the lemmas keeps a round short.
        part = PARADIGM_LEMMAS
        paradigms = write("lt-paradigm.txt", (f"{lemma}<*>\n" for _, lemma, _ in drawn[:part]))
        some_lemmas = write("lemmas-part.txt", (f"{lemma}\n" for _, lemma, _ in drawn[:part]))
        name = f"lt-paradigm (lt-invert), whole paradigms, {part:,} lemmas"
        rows[name] = lambda: timed(["lt-paradigm", inverted], paradigms)
        counts[name] = part
        name = f"vorla generate, whole paradigms, {part:,} lemmas"
        rows[name] = lambda: timed([TOOL, "generate", "-d", gen, "-f", "tsv"], some_lemmas)
        counts[name] = part
    python = os.path.join(REPO, "bench", "generation_bench.py")
    env = dict(os.environ, VORLA_LIBRARY=LIBRARY, PYTHONPATH=os.path.join(REPO, "python"))

    def in_python(path: str) -> float:
        done = subprocess.run([sys.executable, python, "--python-generate", gen, path], env=env,
                              stdout=subprocess.PIPE, text=True, check=True)
        return float(done.stdout)

    rows["Python generate_many, exact tags"] = lambda: in_python(exact)
    rows["Python generate_many, pattern"] = lambda: in_python(glob)
    log(f"generation: {len(rows)} rows, {rounds} rounds")
    times = rounds_of(rows, rounds)
    return {"queries": QUERIES, "lines": len(lines), "times": times, "counts": counts}


def python_generate(gen: str, path: str) -> None:
    """The seconds Generator.generate_many takes over the queries of path,
    consumed as a stream (as the tools' output goes to /dev/null); printed."""
    import vorla

    with open(path, encoding="utf-8") as f:
        queries = [tuple(line.rstrip("\n").split("\t")) for line in f]
    with vorla.Generator(gen) as g:
        start = time.perf_counter()
        forms = 0
        for _, answer in g.generate_many(queries):
            forms += len(answer)
        print(time.perf_counter() - start)


# ------------------------------------------------------------------- Dask
def timed_call(function) -> float:
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


def dask_rows(rounds: int, workers: list[int], repeat: int, per_worker: int) -> dict:
    data = os.environ.get("VORLA_BENCH_DATA", os.path.join(REPO, "..", "shared", "data"))
    if not os.path.isdir(data) and "VORLA_BENCH_DATA" not in os.environ:
        log(f"no {data}: set $VORLA_BENCH_DATA to the folder of cs-tokens.txt")
    tokens_file = os.path.join(data, "cs-tokens.txt")
    if not os.path.exists(tokens_file):
        log(f"skipped the Dask rows: no {tokens_file}")
        return {}
    try:
        import dask.bag
        from distributed import Client, LocalCluster
    except ImportError as error:
        log(f"skipped the Dask rows: {error} (run with /usr/bin/python3)")
        return {}
    os.environ["VORLA_LIBRARY"] = LIBRARY
    sys.path.insert(0, os.path.join(REPO, "python"))
    os.environ["PYTHONPATH"] = os.path.join(REPO, "python")
    import logging

    import vorla.dask as vd

    os.makedirs(WORK, exist_ok=True)
    dictionary = os.path.join(WORK, "cs.dict")
    if not os.path.exists(dictionary):
        tsv = os.path.join(WORK, "cs.tsv")
        with open(tsv, "wb") as out:
            run(["xz", "-dc", os.path.join(data, "cs.tsv.xz")], stdout=out)
        run([TOOL, "build", "-o", dictionary, tsv], stdout=subprocess.DEVNULL)
        os.remove(tsv)
    corpus = os.path.join(WORK, f"corpus-x{repeat}.txt")
    with open(tokens_file, "rb") as f, open(corpus, "wb") as out:
        out.write(f.read() * repeat)
    with open(corpus, encoding="utf-8") as f:
        lines = f.read().splitlines(keepends=True)
    out: dict = {"tokens": None, "rows": {}, "per_task": {}, "repeat": repeat,
                 "partitions_per_worker": per_worker}

    def tally(records: list) -> list:
        return [(len(records), sum(1 for _, analyses in records if analyses))]

    # One process, no Dask: the same partitions as 8 blocks of the file.
    parts = [lines[i * len(lines) // 8:(i + 1) * len(lines) // 8] for i in range(8)]
    blocks = ["".join(part).encode("utf-8") for part in parts]
    vd.count_partition([], dictionary)

    def one_process(function) -> float:
        start = time.perf_counter()
        for part in parts:
            function(part)
        return time.perf_counter() - start

    rows = {
        "one process, count_partition": lambda: one_process(
            lambda p: vd.count_partition(p, dictionary, text=True)),
        "one process, analyse_partition": lambda: one_process(
            lambda p: tally(vd.analyse_partition(p, dictionary, text=True))),
        "one process, analyse_block": lambda: sum(
            timed_call(lambda: tally(vd.analyse_block(b, dictionary))) for b in blocks),
        "vorla lookup --text -f tsv": lambda: timed([TOOL, "lookup", "--text", "-f", "tsv", "-d",
                                                     dictionary], corpus),
    }
    times = rounds_of(rows, rounds)
    out["tokens"] = vd.count_partition(lines, dictionary, text=True)[0][0]
    local = os.path.join(WORK, "cluster")
    os.makedirs(local, exist_ok=True)
    for n in workers:
        log(f"Dask: {n} worker processes")
        with LocalCluster(n_workers=n, threads_per_worker=1, processes=True, dashboard_address=None,
                          local_directory=local, silence_logs=logging.ERROR) as cluster, \
                Client(cluster) as client:
            client.wait_for_workers(n)
            partitions = per_worker * n
            blocksize = os.path.getsize(corpus) // partitions + 1

            def forgotten() -> None:
                # The next round has the same task names: wait until the
                # scheduler has forgotten these, or it would hand back results.
                while client.run_on_scheduler(lambda dask_scheduler: len(dask_scheduler.tasks)):
                    time.sleep(0.02)

            def count_run() -> float:
                bag = vd.count_bag(dask.bag.read_text(corpus, blocksize=blocksize), dictionary,
                                   text=True)
                start = time.perf_counter()
                pairs = bag.compute()
                seconds = time.perf_counter() - start
                assert sum(t for t, _ in pairs) == out["tokens"]
                forgotten()
                return seconds

            def records_run() -> float:
                bag = vd.analyse_bag(dask.bag.read_text(corpus, blocksize=blocksize), dictionary,
                                     text=True).map_partitions(tally)
                start = time.perf_counter()
                pairs = bag.compute()
                seconds = time.perf_counter() - start
                assert sum(t for t, _ in pairs) == out["tokens"]
                forgotten()
                return seconds

            def files_run() -> float:
                bag = vd.analyse_files(corpus, dictionary, blocksize=blocksize).map_partitions(tally)
                start = time.perf_counter()
                pairs = bag.compute()
                seconds = time.perf_counter() - start
                assert sum(t for t, _ in pairs) == out["tokens"]
                forgotten()
                return seconds

            def empty_tasks() -> float:
                bag = dask.bag.from_sequence(range(400), npartitions=400).map_partitions(len)
                start = time.perf_counter()
                bag.compute()
                seconds = (time.perf_counter() - start) / 400
                forgotten()
                return seconds

            count_run()
            records_run()  # the loads and imports on every worker
            files_run()
            cluster_times = rounds_of({f"{n} workers, count_bag": count_run,
                                       f"{n} workers, analyse_bag + counts": records_run,
                                       f"{n} workers, analyse_files + counts": files_run},
                                      rounds)
            times.update(cluster_times)
            out["per_task"][n] = min(empty_tasks() for _ in range(3))
    out["rows"] = times
    return out


def summary(results: dict) -> str:
    lines = []
    gen = results.get("generation") or {}
    if gen:
        q = gen["queries"]
        hfst = min(gen["times"].get("hfst-optimized-lookup", [float("nan")]))
        lines += ["| generation row | queries/s (best) | queries/s (median) | time against hfst-optimized-lookup |",
                  "|---|---:|---:|---:|"]
        for name, secs in gen["times"].items():
            n = gen.get("counts", {}).get(name, q)
            lines.append(f"| {name} | {n / min(secs):,.0f} | {n / statistics.median(secs):,.0f} | "
                         f"{min(secs) / n * q / hfst:.2f} |")
        lines.append("")
    dk = results.get("dask") or {}
    if dk:
        t = dk["tokens"]
        lines += ["| Dask row | tokens/s (best) | tokens/s (median) |", "|---|---:|---:|"]
        for name, secs in dk["rows"].items():
            lines.append(f"| {name} | {t / min(secs):,.0f} | {t / statistics.median(secs):,.0f} |")
        lines.append("")
        base = {kind: min(dk["rows"][f"1 workers, {kind}"]) for kind in
                ("count_bag", "analyse_bag + counts", "analyse_files + counts")
                if f"1 workers, {kind}" in dk["rows"]}
        tool = dk["rows"].get("vorla lookup --text -f tsv")
        for kind, seconds in base.items():
            if tool:
                lines.append(f"- 1 worker, {kind}, against the tool: {min(tool) / seconds:.2f}")
        for name, secs in dk["rows"].items():
            n, _, kind = name.partition(" workers, ")
            if n.isdigit() and kind in base:
                lines.append(f"- {name}: efficiency {base[kind] / min(secs) / int(n):.2f}")
        lines.append("")
        lines.append("Scheduler cost per task (empty tasks): " + ", ".join(
            f"{n} workers {cost * 1000:.2f} ms" for n, cost in dk["per_task"].items()))
    return "\n".join(lines)


def main() -> int:
    if len(sys.argv) == 4 and sys.argv[1] == "--python-generate":
        python_generate(sys.argv[2], sys.argv[3])
        return 0
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--workers", default="1,2,4,8")
    parser.add_argument("--skip-dask", action="store_true")
    parser.add_argument("--repeat", type=int, default=32, help="copies of the token stream")
    parser.add_argument("--partitions-per-worker", type=int, default=2)
    parser.add_argument("--skip-generation", action="store_true")
    args = parser.parse_args()
    if not os.path.exists(TOOL):
        sys.exit("generation_bench: no build/release/tools/vorla; cmake --preset release && "
                 "cmake --build --preset release")
    results = {"started": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
               "load_average": os.getloadavg()[0], "cpus": os.cpu_count()}
    if not args.skip_generation:
        results["generation"] = polish(args.rounds)
    if not args.skip_dask:
        results["dask"] = dask_rows(args.rounds, [int(w) for w in args.workers.split(",")],
                                    args.repeat, args.partitions_per_worker)
    results["load_average_end"] = os.getloadavg()[0]
    os.makedirs(WORK, exist_ok=True)
    with open(os.path.join(WORK, "results.json"), "w") as f:
        json.dump(results, f, indent=1)
    print(summary(results))
    return 0


if __name__ == "__main__":
    sys.exit(main())
