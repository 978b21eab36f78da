#!/usr/bin/env python3
"""lookup.py: look words up in a dictionary from Python.

    python3 lookup.py DICTIONARY WORD...

Prints, for each word, its results in the exact mode and, when that finds
nothing, in the mode that ignores accents and case: "WORD<TAB>MODE<TAB>result",
or "WORD<TAB>-" when neither finds anything.
"""
import sys

import vorla


def main(argv: list[str]) -> int:
    if len(argv) < 3:
        print("usage: lookup.py DICTIONARY WORD...", file=sys.stderr)
        return 2
    try:
        dictionary = vorla.Dictionary(argv[1])
    except vorla.DictionaryError as error:
        print(f"lookup.py: {error}", file=sys.stderr)
        return 1
    with dictionary:
        for word in argv[2:]:
            for mode in ("exact", "accents-case"):
                results = dictionary.lookup(word, mode)
                if results:
                    for result in results:
                        print(f"{word}\t{mode}\t{result}")
                    break
            else:
                print(f"{word}\t-")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
