"""Fixtures for the binding's tests: crafted dictionary files, dictionaries
built by `vorla build`, and capture of the library's standard error.

The tests run against the library named by $VORLA_LIBRARY and build their
dictionaries with the tool named by $VORLA_TOOL (CTest sets both).
"""

from __future__ import annotations

import contextlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from collections.abc import Iterator, Sequence
from pathlib import Path

PYTHON_DIR = Path(__file__).resolve().parent.parent


def header(*, magic: bytes = b"\\fsa", automaton_version: int = 5, goto_length: int = 3,
           dictionary_type: int = 2, format_version: int = 1, max_results_size: int = 64) -> bytes:
    """A 20-byte dictionary header, every field settable (also wrong ones)."""
    return struct.pack("<4sbBBBBbHHHI", magic, automaton_version, 0, ord(":"), goto_length,
                       dictionary_type, format_version, 0, 0, 0, max_results_size)


def empty_dictionary(**fields: int) -> bytes:
    """A file that loads and holds no entry: the unused first arc slot and a
    start arc whose target is 0, the empty node."""
    goto_length = fields.get("goto_length", 3)
    return header(**fields) + bytes(2 * (goto_length + 1))


def folding_chain(depth: int = 20) -> bytes:
    """A hand-laid dictionary of every word of depth letters drawn from a and
    five accented a's (Latin-2), each with annotation "A". Tiny, yet a lookup
    ignoring accents of the a's followed by another letter walks 6**depth
    paths, so it runs until the library's cap on arcs per lookup: a lookup
    that stays long in the library and finds nothing."""
    goto_length = 3
    letters = [0x61, 0xE1, 0xE4, 0xB1, 0xE3, 0xE2]

    def arc(letter: int, target: int, final: bool = False, last: bool = False) -> bytes:
        value = (target << 3) | (1 if final else 0) | (2 if last else 0)
        return bytes([letter]) + value.to_bytes(goto_length, "little")

    def node(level: int) -> int:  # offset of the node at a level
        return 2 * (goto_length + 1) + level * len(letters) * (goto_length + 1)

    image = bytes(goto_length + 1) + arc(0, node(0), last=True)
    for level in range(depth):
        for number, letter in enumerate(letters):
            image += arc(letter, node(level + 1), last=number == len(letters) - 1)
    image += arc(ord(":"), node(depth) + goto_length + 1, last=True)
    image += arc(ord("A"), 0, final=True, last=True)
    return header(goto_length=goto_length, max_results_size=4096) + image


class TempDir(unittest.TestCase):
    """A test case with a private temporary directory, self.tmp."""

    def setUp(self) -> None:
        self.tmp = Path(tempfile.mkdtemp(prefix="vorla-python-"))
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def write(self, name: str, data: bytes) -> str:
        path = self.tmp / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        return str(path)

    def build(self, name: str, lines: Sequence[str | bytes | tuple[str, ...]],
              dictionary_type: int, *options: str) -> str:
        """The dictionary `vorla build` makes of lines: tuples are
        joined by tabs into form, lemma, tags; strings (UTF-8) and bytes are
        taken as they are, e.g. raw entries with --raw."""
        tool = os.environ.get("VORLA_TOOL")
        if not tool:
            raise unittest.SkipTest("$VORLA_TOOL does not name the vorla tool")
        text = b""
        for line in lines:
            if isinstance(line, tuple):
                line = "\t".join(line)
            text += (line if isinstance(line, bytes) else line.encode("utf-8")) + b"\n"
        source = self.write(name + ".tsv", text)
        output = str(self.tmp / (name + ".dict"))
        done = subprocess.run([tool, "build", "-t", str(dictionary_type), *options, "-o", output,
                               source], capture_output=True)
        if done.returncode != 0:
            self.fail(f"vorla build failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
        return output


@contextlib.contextmanager
def captured_stderr() -> Iterator[list[str]]:
    """Collects what is written to file descriptor 2 (the library writes
    there through std::cerr) as a list of lines, filled on exit."""
    lines: list[str] = []
    with tempfile.TemporaryFile() as sink:
        sys.stderr.flush()
        saved = os.dup(2)
        os.dup2(sink.fileno(), 2)
        try:
            yield lines
        finally:
            os.dup2(saved, 2)
            os.close(saved)
            sink.seek(0)
            lines.extend(sink.read().decode("utf-8", "replace").splitlines())


def run_python(code: str, env: dict[str, str | None], cwd: str | None = None,
               python_path: Sequence[str] = (str(PYTHON_DIR),),
               interpreter: str = sys.executable) -> subprocess.CompletedProcess[str]:
    """Runs code in a fresh interpreter with env changed (None removes a
    variable) and python_path as its PYTHONPATH."""
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join(python_path)
    environment["PYTHONDONTWRITEBYTECODE"] = "1"
    for name, value in env.items():
        if value is None:
            environment.pop(name, None)
        else:
            environment[name] = value
    return subprocess.run([interpreter, "-c", code], env=environment, cwd=cwd,
                          capture_output=True, text=True)


def library() -> str:
    """The library under test."""
    path = os.environ.get("VORLA_LIBRARY")
    if not path:
        raise unittest.SkipTest("$VORLA_LIBRARY does not name the library under test")
    return path
