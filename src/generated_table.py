"""The command line that src/unicode_classes.py and src/unicode_case.py
share: print the generated table, or compare it with the committed file.

    SCRIPT            print the table on standard output
    SCRIPT --check F  compare F with a fresh table; exit 0 when equal, 1 when
                      not, 77 when this Python's Unicode version is not the
                      one F was made from (F names it in a line
                      "// Unicode VERSION.")
"""
from __future__ import annotations

import os
import sys
import unicodedata
from typing import Callable


def main(argv: list[str], table: Callable[[], str], usage: str) -> int:
    script = "src/" + os.path.basename(argv[0])
    regenerate = f"`python3 {script} > {script[:-3]}.inc`"
    if len(argv) == 3 and argv[1] == "--check":
        with open(argv[2], encoding="utf-8") as committed:
            text = committed.read()
        marker = "// Unicode "
        version = next((line[len(marker):].rstrip(".") for line in text.splitlines()
                        if line.startswith(marker)), None)
        if version != unicodedata.unidata_version:
            print(f"skipped: this Python has Unicode {unicodedata.unidata_version}, {argv[2]} "
                  f"Unicode {version}; compare with a Python of Unicode {version}, or regenerate "
                  f"with {regenerate}")
            return 77
        if text != table():
            print(f"{argv[2]} differs from what {script} generates: regenerate it with {regenerate}")
            return 1
        print(f"{argv[2]} is up to date (Unicode {version})")
        return 0
    if len(argv) != 1:
        print(usage, file=sys.stderr)
        return 2
    sys.stdout.write(table())
    return 0
