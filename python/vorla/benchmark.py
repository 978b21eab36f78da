"""Lookups per second from Python over a token list.

For the benchmarks: the cost of one lookup seen from Python (argument
conversion, the library call, splitting and decoding the results)::

    python -m vorla.benchmark DICTIONARY TOKENS [--mode MODE] [--repeat N] [--many]

TOKENS holds one word per line (UTF-8). Prints one line of figures; the
function ``measure`` returns them for a caller of its own.
"""

from __future__ import annotations

import argparse
import sys
import time
from collections.abc import Sequence

from ._dictionary import MODES, Dictionary


def measure(dictionary: Dictionary, tokens: Sequence[str], mode: str = "exact",
            repeat: int = 3, many: bool = False) -> dict[str, float]:
    """Looks every token up, repeat times over, and reports the fastest run.

    many=False calls lookup() once per token; many=True runs lookup_many()
    over the whole list. Returns lookups (per run), found (tokens with at
    least one analysis), results (analyses in all), seconds (fastest run)
    and per_second (lookups / seconds).
    """
    if repeat < 1:
        raise ValueError("repeat must be at least 1")
    best = float("inf")
    found = results = 0
    for _ in range(repeat):
        found = results = 0
        start = time.perf_counter()
        if many:
            for _, analyses in dictionary.lookup_many(tokens, mode):
                if analyses:
                    found += 1
                    results += len(analyses)
        else:
            lookup = dictionary.lookup
            for token in tokens:
                analyses = lookup(token, mode)
                if analyses:
                    found += 1
                    results += len(analyses)
        best = min(best, time.perf_counter() - start)
    return {
        "lookups": len(tokens),
        "found": found,
        "results": results,
        "seconds": best,
        "per_second": len(tokens) / best if best > 0 else float("inf"),
    }


def read_tokens(path: str) -> list[str]:
    """The non-empty lines of a UTF-8 file, without their line ends."""
    with open(path, encoding="utf-8", errors="surrogateescape") as file:
        return [line.rstrip("\r\n") for line in file if line.strip()]


def main(argv: Sequence[str] | None = None) -> int:
    parser = argparse.ArgumentParser(prog="python -m vorla.benchmark", description=__doc__.split("\n")[0])
    parser.add_argument("dictionary")
    parser.add_argument("tokens", help="file with one word per line")
    parser.add_argument("--mode", default="exact", choices=list(MODES))
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--many", action="store_true", help="use lookup_many instead of lookup")
    options = parser.parse_args(argv)
    tokens = read_tokens(options.tokens)
    with Dictionary(options.dictionary) as dictionary:
        figures = measure(dictionary, tokens, options.mode, options.repeat, options.many)
    print("python {} {}: {lookups} lookups, {found} found, {results} results, "
          "{seconds:.3f} s, {per_second:.0f} lookups/s".format(
              "lookup_many" if options.many else "lookup", options.mode, **figures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
