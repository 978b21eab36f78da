#!/usr/bin/env python3
"""bench/utf8_bench.py: dictionaries of UTF-8 letters against Latin-2 ones
and against lt-proc, in one run.

    bench/utf8_bench.py --tool VORLA --driver VORLA-BENCH --work DIR --out REPORT.md [--json F]

1. The Polish analyser of Debian's apertium-pol-szl, imported with
   `vorla import lttoolbox --encoding latin2`, built both ways from the same
   list: file sizes, and the instructions (callgrind, lookup loop only) of
   the first 100,000 letter tokens of Debian's Polish manual pages
   (manpages-pl) in every mode.
2. The Russian analyser of apertium-rus-ukr, imported with `--encoding
   utf-8`, against `lt-proc -w` on the letter tokens of the Russian manual
   pages (manpages-ru), one a line: the share of tokens with the same
   analyses, instructions per token (callgrind, whole process, the
   difference of a 20,000- and a 220,000-token run, so that neither's start
   counts), user seconds over all tokens; the build and size beside
   lt-comp's (from the analyser's own paths printed by lt-print).

Writes a Markdown report (a table, "Target:" and "Skipped:" lines, which
bench/run keeps)
and, with --json, the figures. A row whose peer or data is absent says so
and is left out. Standard library only.
"""

import argparse
import glob
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import time

POLISH = "/usr/share/apertium/apertium-pol-szl/pol-szl.automorf.bin"
RUSSIAN = "/usr/share/apertium/apertium-rus-ukr/rus-ukr.automorf.bin"


def log(message):
    print("bench/utf8_bench: " + message, file=sys.stderr, flush=True)


def run(cmd, **kw):
    log("$ " + " ".join(cmd))
    return subprocess.run(cmd, check=True, **kw)


def user_seconds(cmd, stdin_path=None, stdout_path=os.devnull):
    """The user CPU seconds of one run of cmd (its children's, read from
    os.times around it)."""
    before = os.times()
    with open(stdin_path or os.devnull, "rb") as inp, open(stdout_path, "wb") as out:
        subprocess.run(cmd, stdin=inp, stdout=out, stderr=subprocess.DEVNULL, check=True)
    after = os.times()
    return after.children_user - before.children_user


def instructions(cmd, out_file, at_start=True):
    """Instructions callgrind counts for cmd (the whole process, or with
    at_start False the part the program marks)."""
    full = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file]
    if not at_start:
        full.append("--collect-atstart=no")
    log("$ " + " ".join(full + cmd))
    subprocess.run(full + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(out_file) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    return None


def manual_tokens(language, path):
    """The letter runs of every manual page of /usr/share/man/LANGUAGE,
    rendered to text, one a line, in text order; None without them."""
    pages = sorted(glob.glob("/usr/share/man/%s/man*/*.gz" % language))
    if not pages or not shutil.which("groff"):
        return None
    words = []
    for page in pages:
        with gzip.open(page, "rb") as f:
            source = f.read()
        text = subprocess.run(["groff", "-k", "-man", "-Tutf8", "-P-c", "-P-b", "-P-u"],
                              input=source, capture_output=True).stdout.decode("utf-8", "replace")
        words += [w for w in re.findall(r"[^\W\d_]+", text) if w.isalpha()]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(words) + "\n")
    return len(words)


def head(path, lines, out):
    with open(path, encoding="utf-8") as f, open(out, "w", encoding="utf-8") as o:
        for _, line in zip(range(lines), f):
            o.write(line)
    return out


def built(tool, tsv, out, *options):
    """Builds out from tsv (one thread, a fixed creation time); its summary."""
    env = dict(os.environ, SOURCE_DATE_EPOCH="0")
    cmd = [tool, "build", "-j", "1", *options, "-o", out, tsv]
    log("$ " + " ".join(cmd))
    started = time.monotonic()
    summary = subprocess.run(cmd, check=True, capture_output=True, text=True, env=env).stdout.strip()
    return {"command": " ".join(cmd), "seconds": time.monotonic() - started,
            "bytes": os.path.getsize(out), "summary": summary}


def units(path):
    with open(path, encoding="utf-8") as f:
        return re.findall(r"\^(.*?)\$", f.read(), re.S)


def polish(tool, driver, work, figures, notes):
    if not os.path.exists(POLISH):
        notes.append("Skipped: the Polish rows: %s is absent (apt-get install apertium-pol-szl)." % POLISH)
        return []
    if not shutil.which("valgrind"):
        notes.append("Skipped: the Polish rows: valgrind is not installed.")
        return []
    tokens = os.path.join(work, "pl-tokens.txt")
    if not manual_tokens("pl", tokens):
        notes.append("Skipped: the Polish rows: no Polish manual pages (manpages-pl) or no groff.")
        return []
    tsv = os.path.join(work, "pl.tsv")
    run([tool, "import", "lttoolbox", "--encoding", "latin2", POLISH, "-o", tsv],
        stderr=subprocess.DEVNULL)
    latin2 = built(tool, tsv, os.path.join(work, "pl-latin2.dict"), "--encoding", "latin2")
    utf8 = built(tool, tsv, os.path.join(work, "pl-utf8.dict"), "--encoding", "utf-8")
    count = 100000
    ir = {}
    for kind in ("latin2", "utf8"):
        for mode in range(5):
            ir[kind, mode] = instructions(
                [driver, "--callgrind", str(count), "--dict", os.path.join(work, "pl-%s.dict" % kind),
                 "--tokens", tokens, "--mode", str(mode)],
                os.path.join(work, "callgrind.pl-%s.mode%d.out" % (kind, mode)), at_start=False)
    figures["polish"] = {"tokens": count, "latin2": latin2, "utf8": utf8,
                         "instructions": {"%s.mode%d" % k: v for k, v in ir.items()}}
    rows = ["| Polish, mode %d: instructions per token | %.0f | %.0f | %.3f |" % (
        mode, ir["latin2", mode] / count, ir["utf8", mode] / count,
        ir["utf8", mode] / ir["latin2", mode]) for mode in range(5)]
    rows.append("| Polish: file bytes | %s | %s | %.3f |" % (
        "{:,}".format(latin2["bytes"]), "{:,}".format(utf8["bytes"]), utf8["bytes"] / latin2["bytes"]))
    exact = ir["utf8", 0] / ir["latin2", 0]
    folding = max(ir["utf8", m] for m in (1, 2, 3)) / ir["utf8", 0]
    size = utf8["bytes"] / latin2["bytes"]
    figures["targets"] = {"exact": exact, "folding": folding, "size": size}
    notes.append("Target: UTF-8 lookups per token at most 1.15× the Latin-2 ones in exact mode "
                 "(mode 0): %.3f× — %s." % (exact, "met" if exact <= 1.15 else "**missed**"))
    notes.append("Target: the folding modes (1-3) at most 2× exact on the UTF-8 dictionary: "
                 "the dearest, %.2f× — %s." % (folding, "met" if folding <= 2 else "**missed**"))
    notes.append("Target: the UTF-8 file at most 1.1× the Latin-2 one: %.3f× — %s." % (
        size, "met" if size <= 1.1 else "**missed**"))
    return rows


def russian(tool, work, figures, notes):
    missing = [what for what, ok in (
        (RUSSIAN + " (apt-get install apertium-rus-ukr)", os.path.exists(RUSSIAN)),
        ("lt-proc, lt-print and lt-comp (lttoolbox)",
         all(shutil.which(t) for t in ("lt-proc", "lt-print", "lt-comp"))),
        ("valgrind", shutil.which("valgrind")))
        if not ok]
    if missing:
        notes.append("Skipped: the Russian rows: missing " + ", ".join(missing) + ".")
        return []
    tokens = os.path.join(work, "ru-tokens.txt")
    total = manual_tokens("ru", tokens)
    if not total or total < 220000:
        notes.append("Skipped: the Russian rows: fewer than 220,000 tokens in the Russian manual "
                     "pages (manpages-ru) or no groff.")
        return []
    tsv = os.path.join(work, "ru.tsv")
    run([tool, "import", "lttoolbox", "--encoding", "utf-8", RUSSIAN, "-o", tsv],
        stderr=subprocess.DEVNULL)
    dict_path = os.path.join(work, "ru.dict")
    ours = built(tool, tsv, dict_path)
    att = os.path.join(work, "ru.att")
    with open(att, "wb") as f:
        run(["lt-print", RUSSIAN], stdout=f)
    peer_bin = os.path.join(work, "ru-lt-comp.bin")
    started = time.monotonic()
    run(["lt-comp", "lr", att, peer_bin], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peer_seconds = time.monotonic() - started
    vorla_cmd = [tool, "lookup", "-d", dict_path, "-f", "apertium"]
    peer_cmd = ["lt-proc", "-w", RUSSIAN]
    # The same analyses: each token's, in any order.
    small, large = head(tokens, 20000, os.path.join(work, "ru-20k.txt")), head(
        tokens, 220000, os.path.join(work, "ru-220k.txt"))
    ours_out, peer_out = os.path.join(work, "ru.vorla.out"), os.path.join(work, "ru.lt-proc.out")
    user_seconds(vorla_cmd, large, ours_out)
    user_seconds(peer_cmd, large, peer_out)
    a, b = units(ours_out), units(peer_out)
    same = sum(1 for x, y in zip(a, b) if sorted(x.split("/")[1:]) == sorted(y.split("/")[1:]))
    if len(a) != len(b):
        same = 0
    ir = {}
    for name, cmd in (("vorla", vorla_cmd), ("lt-proc", peer_cmd)):
        for size, path in (("20k", small), ("220k", large)):
            ir[name, size] = instructions(cmd + (["-i", path] if name == "vorla" else [path]),
                                          os.path.join(work, "callgrind.ru.%s.%s.out" % (name, size)))
    per_token = {name: (ir[name, "220k"] - ir[name, "20k"]) / 200000 for name in ("vorla", "lt-proc")}
    seconds = {name: sorted(user_seconds(cmd, tokens) for _ in range(3))[1]
               for name, cmd in (("vorla", vorla_cmd), ("lt-proc", peer_cmd))}
    figures["russian"] = {"tokens": total, "same_analyses": same, "compared": len(a),
                          "build": ours, "lt_comp": {"seconds": peer_seconds,
                                                      "bytes": os.path.getsize(peer_bin)},
                          "debian_bin_bytes": os.path.getsize(RUSSIAN),
                          "instructions": {"%s.%s" % k: v for k, v in ir.items()},
                          "per_token": per_token, "user_seconds": seconds}
    rate = per_token["lt-proc"] / per_token["vorla"]
    figures["targets"] = dict(figures.get("targets", {}), russian_rate=rate)
    notes.append("Target: `vorla lookup` at least 15× the rate of `lt-proc -w` on the same "
                 "Russian tokens, one thread: %.1f× by instructions per token — %s." % (
                     rate, "met" if rate >= 15 else "**missed**"))
    return [
        "| Russian: tokens with the same analyses as lt-proc -w | %s of %s | | |" % (
            "{:,}".format(same), "{:,}".format(len(a))),
        "| Russian: instructions per token, `lt-proc -w` / `vorla lookup -f apertium` "
        "| %.0f | %.0f | %.1f× |" % (per_token["lt-proc"], per_token["vorla"], rate),
        "| Russian: user seconds, %s tokens (median of 3), lt-proc / vorla | %.2f | %.2f | %.1f× |" % (
            "{:,}".format(total), seconds["lt-proc"], seconds["vorla"],
            seconds["lt-proc"] / max(seconds["vorla"], 1e-9)),
        "| Russian: build seconds, lt-comp (from lt-print's paths) / vorla build | %.2f | %.2f | |" % (
            peer_seconds, ours["seconds"]),
        "| Russian: file bytes, lt-comp / vorla | %s | %s | %.2f× |" % (
            "{:,}".format(os.path.getsize(peer_bin)), "{:,}".format(ours["bytes"]),
            ours["bytes"] / os.path.getsize(peer_bin)),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--driver", required=True, help="vorla-bench")
    parser.add_argument("--work", required=True)
    parser.add_argument("--out", required=True, help="the Markdown report")
    parser.add_argument("--json", help="the figures")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    figures, notes = {}, []
    rows = polish(args.tool, args.driver, args.work, figures, notes)
    rows += russian(args.tool, args.work, figures, notes)
    lines = []
    if rows:
        lines += ["| row | Latin-2 or peer | UTF-8 or vorla | ratio |", "|---|---:|---:|---:|"] + rows
    lines += [""] + [n for note in notes for n in (note, "")]
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump(figures, f, indent=1, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
