#!/usr/bin/env python3
"""bench/dask_bench.py: vorla.dask throughput with 1, 2 and 4 worker processes.

    /usr/bin/python3 bench/dask_bench.py [--dict FILE] [--repeat N] [--rounds N]

Analyses the Czech token stream of ../shared/data (cs-tokens.txt, repeated
--repeat times into one file that the workers read themselves) on a
LocalCluster of 1, 2 and 4 worker processes with one thread each, and, for
comparison, in one process without Dask, with 4 threads in one worker, and
with `vorla lookup --text`. Writes build/dask/bench/RESULTS-dask.md (--out to
change); figures worth keeping go into a dated note under bench/notes/.

The dictionary: --dict, else build/dask/bench/cs.dict when an earlier run
made it, else build/bench/work/cs2.dict when bench/run made it, else
build/dask/bench/cs.dict compiled from cs.tsv.xz.
The library: $VORLA_LIBRARY, else build/dask or build/release. Needs an
interpreter that imports Dask (Debian: /usr/bin/python3 with python3-dask
and python3-distributed). Says so and exits 0 when the data is absent.
"""

from __future__ import annotations

import argparse
import datetime
import logging
import os
import platform
import statistics
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(REPO, "build", "dask", "bench")


def log(message: str) -> None:
    print("dask_bench: " + message, file=sys.stderr, flush=True)


def find_library() -> str:
    named = os.environ.get("VORLA_LIBRARY")
    if named:
        return named
    for build in ("dask", "release", "bench"):
        path = os.path.join(REPO, "build", build, "src", "libvorla.so.0")
        if os.path.exists(path):
            return path
    sys.exit("dask_bench: no libvorla.so.0 in build/dask or build/release; build one "
             "or set $VORLA_LIBRARY")


def find_executable(name: str) -> str | None:
    for build in ("dask", "release", "bench"):
        path = os.path.join(REPO, "build", build, name)
        if os.path.exists(path):
            return path
    return None


def find_dictionary(data_dir: str) -> tuple[str, str]:
    """The dictionary file and a line saying where it came from."""
    # Decision: our own copy first, once made: bench/run rebuilds its
    # dictionaries when it runs, which would make the workers load again
    # in the middle of a row.
    ours = os.path.join(WORK, "cs.dict")
    made_by_bench_run = os.path.join(REPO, "build", "bench", "work", "cs2.dict")
    if not os.path.exists(ours) and os.path.exists(made_by_bench_run):
        return made_by_bench_run, "type 2, made by bench/run from cs.tsv.xz"
    if not os.path.exists(ours):
        tool = find_executable(os.path.join("tools", "vorla"))
        if not tool:
            sys.exit("dask_bench: no vorla tool to compile the dictionary with")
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


def resident_mb() -> float:
    """This process's resident memory, in MB (run on each worker)."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def scheduler_tasks(dask_scheduler) -> int:
    return len(dask_scheduler.tasks)


def tally(records: list) -> list[tuple[int, int]]:
    """(tokens, tokens found) of one partition: the results stay on the worker."""
    return [(len(records), sum(1 for _, analyses in records if analyses))]


def run_cluster(corpus: str, dictionary: str, workers: int, threads: int, partitions: int,
                rounds: int) -> dict:
    import dask.bag
    from distributed import Client, LocalCluster

    import vorla.dask as vd

    blocksize = max(1, os.path.getsize(corpus) // partitions + 1)
    local = os.path.join(WORK, "cluster")
    os.makedirs(local, exist_ok=True)
    with LocalCluster(n_workers=workers, threads_per_worker=threads, processes=True,
                      dashboard_address=None, local_directory=local,
                      silence_logs=logging.ERROR) as cluster, Client(cluster) as client:
        client.wait_for_workers(workers)
        idle_mb = client.run(resident_mb)

        def once() -> tuple[float, int, int]:
            lines = dask.bag.read_text(corpus, blocksize=blocksize)
            counts = vd.analyse_bag(lines, dictionary, text=True).map_partitions(tally)
            start = time.perf_counter()
            pairs = counts.compute()
            seconds = time.perf_counter() - start
            # The next round has the same task names: wait until the
            # scheduler has forgotten these, or it would hand back results.
            while client.run_on_scheduler(scheduler_tasks):
                time.sleep(0.02)
            return seconds, sum(t for t, _ in pairs), sum(f for _, f in pairs)

        first, tokens, found = once()  # loads the dictionary on every worker
        times = [once()[0] for _ in range(rounds)]
        loaded_mb = client.run(resident_mb)
        loads = client.run(vd.statistics)
    return {
        "first": first, "times": times, "tokens": tokens, "found": found,
        "idle_mb": statistics.mean(idle_mb.values()),
        "loaded_mb": statistics.mean(loaded_mb.values()),
        "loads": sorted(s["loads"].get(dictionary, 0) for s in loads.values()),
    }


def run_single(corpus: str, dictionary: str, rounds: int) -> dict:
    import vorla.dask as vd

    with open(corpus, encoding="utf-8") as f:
        lines = f.read().splitlines(keepends=True)
    vd.analyse_partition([], dictionary)
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        records = vd.analyse_partition(lines, dictionary, text=True)
        times.append(time.perf_counter() - start)
    return {"times": times, "tokens": len(records)}


def run_tool(tool: str, corpus: str, dictionary: str, rounds: int) -> list[float]:
    times = []
    for _ in range(rounds):
        with open(corpus, "rb") as inp:
            start = time.perf_counter()
            subprocess.run([tool, "lookup", "--text", "-f", "tsv", "-d", dictionary],
                           stdin=inp, stdout=subprocess.DEVNULL, check=True)
            times.append(time.perf_counter() - start)
    return times


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dict", help="the dictionary (default: see above)")
    parser.add_argument("--repeat", type=int, default=8, help="copies of the token stream")
    parser.add_argument("--rounds", type=int, default=3, help="timed rounds per row")
    parser.add_argument("--workers", default="1,2,4", help="worker process counts")
    parser.add_argument("--out", default=os.path.join(WORK, "RESULTS-dask.md"))
    args = parser.parse_args()

    data_dir = os.path.abspath(os.environ.get("VORLA_BENCH_DATA")
                               or os.path.join(REPO, "..", "shared", "data"))
    tokens_file = os.path.join(data_dir, "cs-tokens.txt")
    if not os.path.exists(tokens_file):
        log(f"no token stream at {tokens_file}: nothing to measure")
        return 0
    try:
        import dask
        import distributed
    except ImportError as error:
        log(f"{sys.executable} cannot import Dask ({error}); run with /usr/bin/python3 "
            "after apt-get install python3-dask python3-distributed")
        return 1

    # The workers inherit the environment: the library and the package.
    os.environ["VORLA_LIBRARY"] = find_library()
    python_dir = os.path.join(REPO, "python")
    os.environ["PYTHONPATH"] = os.pathsep.join(
        p for p in (python_dir, os.environ.get("PYTHONPATH")) if p)
    sys.path.insert(0, python_dir)
    import vorla

    if args.dict:
        dictionary, origin = os.path.abspath(args.dict), "given with --dict"
    else:
        dictionary, origin = find_dictionary(data_dir)
    os.makedirs(WORK, exist_ok=True)
    corpus = os.path.join(WORK, f"corpus-x{args.repeat}.txt")
    with open(tokens_file, "rb") as f:
        stream = f.read()
    if not stream.endswith(b"\n"):
        stream += b"\n"
    with open(corpus, "wb") as f:
        f.write(stream * args.repeat)
    image_mb = (os.path.getsize(dictionary) - 20) / 1e6
    with vorla.Dictionary(dictionary) as d:
        entries = d.info["entries"]

    load_before = os.getloadavg()[0]
    rows = []  # (setup, tokens/s best, tokens/s median, first run s, MB idle, MB loaded, loads)
    log("one process, no Dask")
    single = run_single(corpus, dictionary, args.rounds)
    tokens = single["tokens"]
    rows.append(("1 process, no Dask (analyse_partition)", tokens / min(single["times"]),
                 tokens / statistics.median(single["times"]), None, None, None, None))
    cluster_rows = []
    for workers in [int(w) for w in args.workers.split(",")]:
        log(f"{workers} worker processes")
        result = run_cluster(corpus, dictionary, workers, 1, 8 * workers, args.rounds)
        assert result["tokens"] == tokens, (result["tokens"], tokens)
        cluster_rows.append((workers, result))
        rows.append((f"{workers} worker process{'es' if workers > 1 else ''} x 1 thread",
                     tokens / min(result["times"]), tokens / statistics.median(result["times"]),
                     result["first"], result["idle_mb"], result["loaded_mb"], result["loads"]))
    log("1 worker process x 4 threads")
    result = run_cluster(corpus, dictionary, 1, 4, 32, args.rounds)
    rows.append(("1 worker process x 4 threads", tokens / min(result["times"]),
                 tokens / statistics.median(result["times"]), result["first"],
                 result["idle_mb"], result["loaded_mb"], result["loads"]))
    tool = find_executable(os.path.join("tools", "vorla"))
    tool_rate = None
    if tool:
        log("vorla lookup --text")
        tool_rate = tokens / min(run_tool(tool, corpus, dictionary, args.rounds))

    cpu = platform.processor()
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next(l.split(":", 1)[1].strip() for l in f if l.startswith("model name"))
    except (OSError, StopIteration):
        pass
    base = cluster_rows[0][1] if cluster_rows else None
    out = []
    add = out.append
    add("# vorla.dask throughput")
    add("")
    add("Written by `bench/dask_bench.py` "
        f"({datetime.datetime.now().astimezone():%Y-%m-%d %H:%M %Z}); "
        "run it again with `/usr/bin/python3 bench/dask_bench.py`.")
    add("")
    add(f"- Machine: {os.cpu_count()} CPUs ({cpu}), Linux {platform.release()}; Python "
        f"{platform.python_version()} ({sys.executable}), Dask {dask.__version__}, "
        f"distributed {distributed.__version__}. The machine was shared with other builds "
        f"and tests while this ran (load average {load_before:.1f} at the start, "
        f"{os.getloadavg()[0]:.1f} at the end): take the figures as a rough guide, best of "
        f"{args.rounds} rounds and the median.")
    add(f"- Text: cs-tokens.txt (one token per line, {tokens // args.repeat:,} tokens) "
        f"repeated {args.repeat} times: {tokens:,} tokens, {len(stream) * args.repeat / 1e6:.1f} MB, "
        f"{result['found'] / tokens:.1%} found as written or lower-cased (mode exact). "
        "Read by the workers with `dask.bag.read_text` (8 partitions per worker) and cut "
        "into tokens with `text=True`; each partition reduced to two counts on its worker, "
        "so the figures are the analysis, not the transfer of the records to the client.")
    add(f"- Dictionary: {os.path.relpath(dictionary, REPO)} ({origin}): {entries:,} entries, "
        f"image {image_mb:.1f} MB.")
    add("")
    add("| setup | tokens/s (best) | tokens/s (median) | speed-up (best, vs 1 worker) "
        "| best round, s | first round, s (with imports and loads) "
        "| worker RSS before / after, MB | loads per worker |")
    add("|---|---:|---:|---:|---:|---:|---:|---|")
    for setup, best, median, first, idle, loaded, loads in rows:
        if first is None:
            add(f"| {setup} | {best:,.0f} | {median:,.0f} | | {tokens / best:.2f} | | | |")
            continue
        speed_up = best / (tokens / min(base["times"])) if base else 1.0
        add(f"| {setup} | {best:,.0f} | {median:,.0f} | {speed_up:.2f} | {tokens / best:.2f} "
            f"| {first:.2f} | {idle:.0f} / {loaded:.0f} | {loads} |")
    if tool_rate:
        add(f"| `vorla lookup --text -f tsv` (C++, 1 thread, for scale) | {tool_rate:,.0f} "
            f"| | | {tokens / tool_rate:.2f} | | | |")
    add("")
    add("The row without Dask analyses the whole text as one partition in the benchmark's "
        "own process, so each distinct token is looked up once for all of it; a worker "
        "looks each up once per partition, and reads and splits its blocks of the file. "
        "The row with 4 threads in one worker shows why workers should be processes: the "
        "tokenising and the records hold Python's global lock, which every lookup "
        "releases and takes back, and 4 threads fight over it.")
    add("")
    add("Worker RSS is the resident memory of each worker process (mean over the "
        "workers) before the first task and after the last: the difference is mostly "
        "the dictionary's image, which every worker process reads into its own memory, "
        "plus the imported modules and the records of a partition in flight.")
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    print("\n".join(out))
    log(f"wrote {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
