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
import itertools
import re
import threading
import weakref
from collections.abc import Iterable, Iterator
from typing import Callable, Optional, Union

from . import _incomplete, _native
from . import _records as _batch
from ._dictionary import WRONG_KIND, Dictionary, DictionaryError, _flag, _query

_fsa_records_buffer_size = _native.lib.fsa_records_buffer_size
_fsa_find_records = _native.lib.fsa_find_records
_fsa_generate_many = _native.lib.fsa_generate_many

# fsa_tags_equal and fsa_tags_glob: how a call reads the tags of its queries.
_TAGS_EQUAL, _TAGS_GLOB = 0, 2
# Queries a batch call: as for lookup_many, a chunk's queries and answers
# stay in the processor's cache.
_QUERIES_PER_CALL = 512
# Bytes a query the batch buffer holds room for beyond one whole answer.
_BYTES_PER_QUERY = 256
# The characters that make a tag pattern more than its tag string.
_PATTERN_SIGNS = re.compile(r"[*?\[\\]")

#: A generation query: a lemma (its whole paradigm), or (lemma, tags) with
#: tags a pattern as generate() takes it, or None for the whole paradigm.
Query = Union[str, tuple[str, Optional[str]]]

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


class _GenerateBatch:
    """The buffers of fsa_generate_many, owned by one iterator."""

    def __init__(self, records_size: int, queries_per_call: int,
                 buffer_bytes: int | None) -> None:
        size = buffer_bytes if buffer_bytes is not None else (
            records_size + _BYTES_PER_QUERY * queries_per_call)
        self.buffer = _batch.Buffer(size)
        self.answers = (ctypes.c_int * (3 * queries_per_call))()
        self.answers_pointer = ctypes.cast(self.answers, ctypes.POINTER(_native.FsaWordAnswer))
        self.answers_view = memoryview(self.answers).cast("B").cast("i")


class _Plan:
    """What a chunk of queries asks the library: the joined queries and the
    tags rule (fsa_tags_glob when any query has a pattern: the library then
    matches each pattern on the records' tags, and reads a tag string as
    fsa_tags_equal would)."""

    __slots__ = ("joined", "rule", "count", "error")


def _valid_patterns(tag_strings: Iterable[str], patterns: dict) -> bool:
    """True when each of tag_strings is a valid pattern; patterns remembers
    the ones checked (their tests), so each is compiled once a call."""
    for tags in tag_strings:
        if tags not in patterns:
            try:
                patterns[tags] = compile_pattern(tags)
            except ValueError:
                return False
    return True


def _plain_plan(queries: list, patterns: dict) -> _Plan | None:
    """The plan of a chunk whose queries are all lemmas, or all (lemma, tags)
    pairs of str with valid patterns, made without a Python step per query;
    None when the chunk is not one of those (then _plan reads it query by
    query)."""
    count = len(queries)
    try:
        if type(queries[0]) is str:
            text = "\0".join(queries)  # TypeError unless all are str
            tabs = 0
        else:
            text = "\0".join(map("\t".join, queries))  # TypeError unless str pairs (or more)
            tabs = count
    except TypeError:
        return None
    # Exactly the separators put in: no NUL or TAB inside a lemma or tags (so
    # no pair of three), no empty lemma.
    if (text.count("\0") != count - 1 or text.count("\t") != tabs or text.startswith("\t")
            or "\0\t" in text or text.startswith("\0") or "\0\0" in text
            or text.endswith("\0")):
        return None
    if not tabs and not all(queries):
        return None
    rule = _TAGS_EQUAL
    if tabs and _PATTERN_SIGNS.search(text):
        # Each distinct pattern checked once; a bad one is raised at its turn.
        if not _valid_patterns(set(map(_second, queries)), patterns):
            return None
        rule = _TAGS_GLOB
    try:
        joined = text.encode("utf-8") + b"\0"
    except UnicodeEncodeError:
        return None
    plan = _Plan()
    plan.joined = joined
    plan.count = count
    plan.rule = rule
    plan.error = None
    return plan


def _second(pair: tuple) -> object:
    return pair[1]


def _plan(queries: list, patterns: dict) -> _Plan:
    """The plan of a chunk, up to the first query that is not one (its error
    in plan.error, raised once the queries before it are answered)."""
    plain = _plain_plan(queries, patterns)
    if plain is not None:
        return plain
    plan = _Plan()
    parts: list[bytes] = []
    plan.error = None
    any_pattern = False
    for query in queries:
        if type(query) is str:
            lemma, tags = query, None
        else:
            try:
                lemma, tags = query
            except (TypeError, ValueError):
                plan.error = TypeError("a generation query is a lemma or a (lemma, tags) pair, "
                                       f"not {query!r}")
                break
        if not isinstance(lemma, str):
            plan.error = TypeError(f"a lemma must be a str, not {type(lemma).__name__}")
            break
        if not lemma:
            plan.error = ValueError("the lemma is empty")
            break
        if tags is not None and not isinstance(tags, str):
            plan.error = TypeError(f"a tag pattern must be a str, not {type(tags).__name__}")
            break
        if tags is not None and _PATTERN_SIGNS.search(tags):
            if tags not in patterns:
                try:
                    patterns[tags] = compile_pattern(tags)
                except ValueError as error:
                    plan.error = error
                    break
            any_pattern = True
        key = _query(lemma)
        if key is None or b"\t" in key:
            # No query expresses it: the library answers nothing.
            parts.append(_batch.REFUSED_QUERY + b"\0")
            continue
        if tags is None:
            parts.append(key + b"\0")
            continue
        try:
            tag_bytes = tags.encode("utf-8", "surrogateescape")
        except UnicodeEncodeError:
            tag_bytes = None
        if tag_bytes is None or b"\0" in tag_bytes:
            # Tags that no record's tags can be or match (a record's hold
            # no NUL and come as UTF-8, stray bytes escaped): nothing.
            parts.append(_batch.REFUSED_QUERY + b"\0")
            continue
        parts.append(key + b"\t" + tag_bytes + b"\0")
    plan.count = len(parts)
    plan.joined = b"".join(parts)
    plan.rule = _TAGS_GLOB if any_pattern else _TAGS_EQUAL
    return plan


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

    def generate_many(self, queries: Iterable[Query], mode: str = "exact"
                      ) -> Iterator[tuple[Query, list[tuple[str, str]]]]:
        """Yields (query, generate(lemma, tags, mode)) for each query, in
        order, many queries to a library call (fsa_generate_many). A query is
        a lemma (its whole paradigm) or a (lemma, tags) pair, tags a tag
        string or pattern as generate() takes it, or None. A tag string costs
        about one lookup: the library walks to its forms alone; a pattern
        costs about as much, since the library walks to the forms whose tags
        start with its literal part and matches the pattern on their tags
        itself (fsa_tags_glob), as compile_pattern's test does. The mode is checked at once; each query when its
        turn comes (ValueError for an empty lemma or a bad pattern,
        TypeError for what is no query)."""
        flag = _flag(mode)
        if isinstance(queries, (str, bytes)):
            raise TypeError("generate_many takes an iterable of queries, not a single lemma")
        self._checked_handle()
        batch = _GenerateBatch(self._records_size, _QUERIES_PER_CALL, self._batch_bytes)
        patterns: dict[str, Callable[[str], bool]] = {}
        return itertools.chain.from_iterable(
            self._generate_chunk(batch, flag, patterns, chunk)
            for chunk in _batch.chunks(queries, _QUERIES_PER_CALL))

    def _generate_chunk(self, batch: _GenerateBatch, flag: bytes, patterns: dict,
                        chunk: list) -> Iterator[tuple[Query, list[tuple[str, str]]]]:
        plan = _plan(chunk, patterns)
        answers = self._generate_planned(batch, flag, plan, chunk)
        if plan.error is None:
            return zip(chunk, answers)
        return itertools.chain(zip(chunk, answers), _raise(plan.error))

    def _generate_planned(self, batch: _GenerateBatch, flag: bytes, plan: _Plan,
                          queries: list) -> list:
        """The answers of a plan's queries, through as few calls as the
        buffer allows; an answer cut short warns, naming its lemma."""
        out: list = []
        joined = plan.joined
        at = 0  # where the queries still to answer start in joined
        busy = self._busy
        buffer = batch.buffer
        while len(out) < plan.count:
            busy.append(None)
            try:
                answered = _fsa_generate_many(self._checked_handle(), joined[at:] if at else joined,
                                              plan.count - len(out), flag, plan.rule, buffer.array,
                                              buffer.size, buffer.records_ref,
                                              batch.answers_pointer)
                if answered == 0:  # the library answers at least one query a call
                    raise RuntimeError("fsa_generate_many answered no query")
                flat = batch.answers_view[:3 * answered].tolist()
                total = flat[-3] + flat[-2]
                # Decoded while the generator cannot be closed under them.
                columns = _batch.read_columns(buffer, buffer.records.value or 0, total,
                                                self.type, False)
            finally:
                busy.pop()
            # Tuples: a tuple of strings is immutable, so the collector
            # stops tracking it after one pass, where millions of lists
            # would be walked again at every full collection.
            pairs = tuple(zip(columns.lemmas, columns.tags))
            firsts = flat[0::3]
            slices = map(slice, firsts, map(int.__add__, firsts, flat[1::3]))
            answers = list(map(pairs.__getitem__, slices))
            stops = flat[2::3]
            if any(stops):
                for k, stopped in enumerate(stops):
                    if stopped:
                        query = queries[len(out) + k]
                        lemma = query if isinstance(query, str) else query[0]
                        # Up through _generate_chunk and generate_many's
                        # generator expression to the code that asked.
                        _incomplete.warn(f"the answer for '{lemma}' is", lemma, stopped, 4)
            out += answers
            if len(out) < plan.count:
                for _ in range(answered):
                    at = joined.index(b"\0", at) + 1
        return out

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


def _raise(error: Exception) -> Iterator:
    """An iterator that raises error when its turn comes."""
    raise error
    yield  # pragma: no cover - makes this a generator
