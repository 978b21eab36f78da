"""Generator: the word forms of a lemma, from a generator dictionary.

A generator is built from the same word lists as an analysing dictionary
(``vorla build --generator``); its lookup of a lemma gives one record per
form, through the library's records call (fsa_find_records)::

    import vorla
    with vorla.Generator("cs-gen.dict") as g:
        g.generate("žena")                 # [('žena', '-'), ('ženami', 'Z26'), ...]
        g.generate("žena", "Z2?")          # the tags matched by a pattern
        g.generate("zena", mode="accents")
        with vorla.Dictionary("cs.dict") as d:
            g.lexeme("ženou", d)           # {'žena': [...], 'ženu': [...]}
"""

from __future__ import annotations

import ctypes
import re
import threading
import weakref
from typing import Callable

from . import _incomplete, _native
from ._dictionary import WRONG_KIND, Dictionary, DictionaryError, _flag, _query

_fsa_records_buffer_size = _native.lib.fsa_records_buffer_size
_fsa_find_records = _native.lib.fsa_find_records

# Records buffers, per thread and per dictionary: a buffer holds every
# complete answer, so it is allocated once and kept while the dictionary is.
_buffers = threading.local()


def _records_buffer(dictionary: Dictionary) -> ctypes.Array[ctypes.c_char]:
    try:
        table = _buffers.table
    except AttributeError:
        table = _buffers.table = weakref.WeakKeyDictionary()
    buffer = table.get(dictionary)
    if buffer is None:
        size = _fsa_records_buffer_size(dictionary._checked_handle())
        buffer = table[dictionary] = ctypes.create_string_buffer(size)
    return buffer


def _text(value: bytes | None) -> str:
    return "" if value is None else value.decode("utf-8", "surrogateescape")


def _records(dictionary: Dictionary, word: str, flag: bytes) -> list[tuple[str, str, str]]:
    """(stored form, lemma, tags) of each record a lookup of word gives."""
    query = _query(word)
    handle = dictionary._checked_handle()
    if query is None:
        return []
    buffer = _records_buffer(dictionary)
    records = ctypes.POINTER(_native.FsaRecord)()
    stopped = ctypes.c_int(0)
    busy = dictionary._busy
    busy.append(None)
    try:
        count = _fsa_find_records(handle, query, flag, buffer, len(buffer),
                                  ctypes.byref(records), ctypes.byref(stopped))
        if stopped.value:
            # Up through generate() or lexeme() to their caller.
            _incomplete.warn(f"the answer for '{word}' is", word, stopped.value, 3)
        # Decode while the dictionary cannot be closed under the strings.
        return [(_text(records[i].form), _text(records[i].lemma), _text(records[i].tags))
                for i in range(count)]
    finally:
        busy.pop()


def compile_pattern(pattern: str) -> Callable[[str], bool]:
    """A test of whole tag strings for a tag pattern, as ``vorla generate``
    reads it: ``*`` any run, ``?`` one character, ``[abc]``, ``[a-z]`` one of
    a set, ``[!abc]`` or ``[^abc]`` one not in it (a ``]`` first in the set
    and a ``-`` first or last are members), ``\\c`` the character c. Tags
    equal to the pattern match too. Raises ValueError for a pattern with a
    ``[`` without its ``]``, a range that runs backwards or a ``\\`` at the
    end."""
    if not isinstance(pattern, str):
        raise TypeError(f"a tag pattern must be a str, not {type(pattern).__name__}")
    out = []
    i, n = 0, len(pattern)
    while i < n:
        c = pattern[i]
        if c == "\\":
            if i + 1 == n:
                raise ValueError(f"the tag pattern {pattern!r} ends with a lone '\\'")
            out.append(re.escape(pattern[i + 1]))
            i += 2
        elif c == "*":
            out.append(".*")
            i += 1
        elif c == "?":
            out.append(".")
            i += 1
        elif c == "[":
            j = i + 1
            negated = j < n and pattern[j] in "!^"
            if negated:
                j += 1
            members = []
            first, closed = True, False
            while j < n:
                if pattern[j] == "]" and not first:
                    closed = True
                    break
                first = False
                low = pattern[j]
                if low == "\\":
                    j += 1
                    if j == n:
                        break
                    low = pattern[j]
                high = low
                j += 1
                if j + 1 < n and pattern[j] == "-" and pattern[j + 1] != "]":
                    j += 1
                    high = pattern[j]
                    if high == "\\":
                        j += 1
                        if j == n:
                            break
                        high = pattern[j]
                    j += 1
                    if high < low:
                        raise ValueError(
                            f"the tag pattern {pattern!r} has a range in a '[...]' set that runs backwards")
                members.append(re.escape(low) if low == high else f"{re.escape(low)}-{re.escape(high)}")
            if not closed:
                raise ValueError(f"the tag pattern {pattern!r} has a '[' without its closing ']'")
            out.append("[" + ("^" if negated else "") + "".join(members) + "]")
            i = j + 1
        else:
            out.append(re.escape(c))
            i += 1
    compiled = re.compile("".join(out), re.DOTALL)
    return lambda tags: tags == pattern or compiled.fullmatch(tags) is not None


class Generator(Dictionary):
    """One loaded generator (``vorla build --generator``).

    ``Generator(path, check=True)`` loads it as Dictionary does, and raises
    DictionaryError with status WRONG_KIND when the file's metadata block
    names another kind (kind = analyser or guesser); a file without a block
    cannot tell and is taken as it is. It is a Dictionary too: ``lookup`` gives its entries as
    "form:tags" strings. Thread safety, ``close()`` and ``with`` as there.
    """

    def __init__(self, path, *, check: bool = True) -> None:  # noqa: ANN001 - paths as Dictionary
        super().__init__(path, check=check)
        kind = self.metadata.get("kind")
        if kind is not None and kind != "generator":
            self.close()
            article = "an" if kind == "analyser" else "a"
            raise DictionaryError(WRONG_KIND, f"{self.path} is {article} {kind}, not a generator",
                                  self.path)

    def __repr__(self) -> str:
        state = "closed" if self.closed else f"type {self.type}"
        return f"<vorla.Generator {self.path!r} {state}>"

    def generate(self, lemma: str, tags: str | None = None,
                 mode: str = "exact") -> list[tuple[str, str]]:
        """The (form, tags) pairs of lemma, in stored order.

        tags, when given, keeps the pairs whose tags equal it or match it as
        a pattern (see compile_pattern). mode is one of MODES, as in lookup:
        "accents-case" finds "žena" from "ZENA". Raises ValueError for an
        empty lemma, a bad pattern or mode, or a closed generator.
        """
        flag = _flag(mode)
        test = None if tags is None else compile_pattern(tags)
        if not isinstance(lemma, str):
            raise TypeError(f"a lemma must be a str, not {type(lemma).__name__}")
        if not lemma:
            raise ValueError("the lemma is empty")
        return [(form, found) for _, form, found in _records(self, lemma, flag)
                if test is None or test(found)]

    def lexeme(self, word: str, dictionary: Dictionary,
               mode: str = "exact") -> dict[str, list[tuple[str, str]]]:
        """The whole paradigm of each lemma of word: word is analysed with
        dictionary (in mode), and each lemma found, once, in the order of its
        first analysis, maps to generate(lemma, mode="as-written"). A word
        without analyses gives {}."""
        if not isinstance(dictionary, Dictionary):
            raise TypeError("lexeme takes the analysing vorla.Dictionary as its second argument")
        flag = _flag(mode)
        if isinstance(dictionary, Generator) or dictionary.metadata.get("kind") == "generator":
            raise ValueError(f"{dictionary.path} is a generator, not an analysing dictionary")
        lexemes: dict[str, list[tuple[str, str]]] = {}
        for _, lemma, _ in _records(dictionary, word, flag):
            if lemma and lemma not in lexemes:
                lexemes[lemma] = self.generate(lemma, mode="as-written")
        return lexemes
