"""Records: the library's analyses with their parts apart, looked up many
words to a call (fsa_find_records_many) and decoded in bulk.

The library writes a call's strings back to back from the buffer's first
byte, in record order (form, lemma, tags, then label in types 3 and 131,
then prefix and stem where the record has them), and the records array
above them. So a call's strings decode with one UTF-8 decode and one split,
and the record fields come out of memoryview slices, without a Python step
per string; only a call with prefix-route records (rare) is read record by
record. The plain lookups of many words (fsa_find_many, lookup_many) come
back as one run of text too: each word's result list closed by a separator
byte, decoded at once and split into one str of lines a word.
"""

from __future__ import annotations

import ctypes
import itertools
from collections.abc import Iterable, Iterator, Sequence
from functools import partial
from itertools import islice
from typing import NamedTuple, Optional

from . import _native

#: What Analysis.how holds, by the library's fsa_how_... number.
HOW: tuple[str, ...] = ("as-written", "case", "accents", "prefix", "guess")

# Dictionary types whose records carry a label.
LABEL_TYPES = frozenset((3, 131))

_RECORD_BYTES = ctypes.sizeof(_native.FsaRecord)
_Q = _RECORD_BYTES // 8  # 8-byte words per record
_POINTERS = 6            # form, lemma, tags, label, prefix, stem
_PREFIX_Q = _native.FsaRecord.prefix.offset // 8
_HOW_I = _native.FsaRecord.how.offset // 4
_SCORE_D = _native.FsaRecord.score.offset // 8

#: fsa_stopped_full: the word's answer did not fit whole.
STOPPED_FULL = 1

_find_records_many = _native.lib.fsa_find_records_many
_find_many = _native.lib.fsa_find_many
# What closes each word's list in the plain batch call, for the split.
_SEPARATOR = b"\x01"
# The line breaks of str.splitlines in UTF-8, one byte (with the separator)
# and more: a call whose results hold one cannot be read as lines.
_BREAK_BYTES = b"\n\r\x0b\x0c\x1c\x1d\x1e" + _SEPARATOR
_LONG_BREAKS = (b"\xc2\x85", b"\xe2\x80\xa8", b"\xe2\x80\xa9")
# Result bytes a word the plain batch call's buffer holds room for, beyond one
# lookup's buffer (the Czech answers average under 30).
_BYTES_PER_WORD = 128
_string_at = ctypes.string_at


class Analysis(NamedTuple):
    """One analysis of a word.

    form: the stored form that matched (it differs from the word looked up
    in case or accents when how says so); lemma; tags ("" when the entry has
    none); how: "as-written", "case", "accents", "prefix" or "guess"; label:
    the label in dictionaries of types 3 and 131, else None; prefix and stem:
    the stored prefix and stem when how is "prefix", else None; score: 1.0
    for an analysis found, a guess's score in (0, 1].
    """

    form: str
    lemma: str
    tags: str
    how: str
    label: Optional[str] = None
    prefix: Optional[str] = None
    stem: Optional[str] = None
    score: float = 1.0


# A C-level constructor: tuple.__new__ skips the generated Python __new__,
# which would cost more than the whole rest of a record's decoding.
_make_analysis = partial(tuple.__new__, Analysis)


class Columns:
    """The fields of one call's records, as parallel lists (labels, prefixes
    and stems are None where a record has none)."""

    __slots__ = ("forms", "lemmas", "tags", "labels", "prefixes", "stems", "hows", "scores")

    def analyses(self) -> list[Analysis]:
        if self.hows and 0 <= min(self.hows) and max(self.hows) < len(HOW):
            hows = list(map(HOW.__getitem__, self.hows))
        else:  # a number this binding does not name yet
            hows = [HOW[h] if 0 <= h < len(HOW) else str(h) for h in self.hows]
        return list(map(_make_analysis, zip(self.forms, self.lemmas, self.tags, hows,
                                            self.labels, self.prefixes, self.stems,
                                            self.scores)))


def _none_list(count: int) -> list[None]:
    return [None] * count


class Buffer:
    """A results buffer for the records calls, with its byte view and its
    address made once (each costs more than a small answer's decoding)."""

    __slots__ = ("array", "size", "view", "base", "records", "records_ref", "stopped")

    def __init__(self, size: int) -> None:
        self.array = ctypes.create_string_buffer(size)
        self.size = size
        self.view = memoryview(self.array).cast("B")
        self.base = ctypes.addressof(self.array)
        # Where a call puts the address of its records array.
        self.records = ctypes.c_void_p()
        self.records_ref = ctypes.byref(self.records)
        # Why a call's answer is incomplete (fsa_stopped_... bits).
        self.stopped = ctypes.c_int(0)


def read_columns(buffer: Buffer, records_address: int, total: int,
                 dictionary_type: int, want_numbers: bool) -> Columns:
    """The fields of the total records at records_address in buffer."""
    columns = Columns()
    base = buffer.base
    view = buffer.view
    offset = records_address - base
    records = view[offset:offset + total * _RECORD_BYTES]
    words = records.cast("Q")
    if want_numbers:
        columns.hows = records.cast("i")[_HOW_I::_RECORD_BYTES // 4].tolist()
        columns.scores = records.cast("d")[_SCORE_D::_Q].tolist()
    else:
        columns.hows = columns.scores = []
    labelled = dictionary_type in LABEL_TYPES
    if total == 0:
        for name in ("forms", "lemmas", "tags", "labels", "prefixes", "stems"):
            setattr(columns, name, [])
        return columns
    prefixes = words[_PREFIX_Q::_Q].tobytes()
    if prefixes.count(0) == len(prefixes):
        # The common case: every record has the same strings, so one decode
        # and one split give them all, and slices deal them out.
        last = words[(total - 1) * _Q:(total - 1) * _Q + _POINTERS].tolist()
        last_start = max(last) - base
        end = last_start + len(_string_at(base + last_start)) + 1
        parts = str(view[:end], "utf-8", "surrogateescape").split("\0")
        stride = 4 if labelled else 3
        if len(parts) == total * stride + 1:
            columns.forms = parts[0::stride][:total]
            columns.lemmas = parts[1::stride]
            columns.tags = parts[2::stride]
            columns.labels = parts[3::stride] if labelled else _none_list(total)
            columns.prefixes = columns.stems = _none_list(total)
            return columns
    # Prefix-route records (or a layout this reader does not expect): each
    # string read where its pointer says.
    pointers = words.tolist()
    fields: list[list[Optional[str]]] = [[] for _ in range(_POINTERS)]
    for record in range(total):
        row = pointers[record * _Q:record * _Q + _POINTERS]
        for field, address in zip(fields, row):
            field.append(_string_at(address).decode("utf-8", "surrogateescape")
                         if address else None)
    (columns.forms, columns.lemmas, columns.tags, columns.labels, columns.prefixes,
     columns.stems) = fields  # type: ignore[assignment]
    return columns


class Batch:
    """Buffers for the batch call, owned by one caller (a thread's or one
    iterator's): the results buffer and the answers array."""

    def __init__(self, records_buffer_size: int, words_per_call: int,
                 buffer_bytes: int | None = None) -> None:
        self.words_per_call = words_per_call
        size = buffer_bytes if buffer_bytes is not None else (
            records_buffer_size + 128 * words_per_call)
        self.buffer = Buffer(size)
        self.answers = (ctypes.c_int * (3 * words_per_call))()
        self.answers_pointer = ctypes.cast(self.answers, ctypes.POINTER(_native.FsaWordAnswer))
        self.answers_view = memoryview(self.answers).cast("B").cast("i")
        self.records = ctypes.c_void_p()

    def call(self, handle: int, joined: bytes, count: int, flag: bytes
             ) -> tuple[int, list[int], int]:
        """One batch call on count words (NUL-terminated, back to back):
        (words answered, the flat answers [first, count, stopped, ...],
        address of the records)."""
        answered = _find_records_many(handle, joined, count, flag, self.buffer.array,
                                      self.buffer.size,
                                      ctypes.byref(self.records), self.answers_pointer)
        flat = self.answers_view[:3 * answered].tolist()
        return answered, flat, self.records.value or 0


class NotLines(Exception):
    """A plain batch call's results hold a line break: they cannot be kept as
    lines."""


class StringBatch:
    """Buffers for the plain batch call (fsa_find_many), owned by one caller:
    the results buffer and the counts array."""

    def __init__(self, lookup_buffer_size: int, words_per_call: int,
                 buffer_bytes: int | None = None) -> None:
        self.words_per_call = words_per_call
        # The call starts a lookup only with a lookup's buffer free: a
        # smaller buffer_bytes (the tests') still takes that much.
        size = max(buffer_bytes if buffer_bytes is not None else
                   lookup_buffer_size + _BYTES_PER_WORD * words_per_call, lookup_buffer_size)
        self.array = ctypes.create_string_buffer(size)
        self.size = size
        self.view = memoryview(self.array).cast("B")
        self.counts = (ctypes.c_int * words_per_call)()
        self.counts_view = memoryview(self.counts).cast("B").cast("i")
        self.written = ctypes.c_size_t()
        self.written_ref = ctypes.byref(self.written)

    def call(self, handle: int, joined: bytes, count: int, flag: bytes, kind: type
             ) -> list | None:
        """One batch call on count words (NUL-terminated, back to back): the
        answers of the words answered, from the first on. kind str: each
        word's results as one str, each result ended by a line break (so
        that str.splitlines gives them), or None when some result holds a
        line break itself; kind list or tuple: a list or a tuple each."""
        if kind is str:
            answered = _find_many(handle, joined, count, flag, _SEPARATOR, self.array, self.size,
                                  self.counts, self.written_ref)
            data = self.view[:self.written.value].tobytes()
            # The separators and nothing else among the one-byte breaks.
            if len(data) - len(data.translate(None, _BREAK_BYTES)) != answered or any(
                    map(data.__contains__, _LONG_BREAKS)):
                return None
            # One replace, one decode and one split for the whole call: the
            # NULs ending the results become line breaks, the separators
            # ending the words cut the words apart. All ASCII, so the decode
            # never runs two strings together.
            lines = data.replace(b"\0", b"\n").decode("utf-8", "surrogateescape").split("\x01")
            lines.pop()  # after the last separator
            return lines
        answered = _find_many(handle, joined, count, flag, b"\0", self.array, self.size,
                              self.counts, self.written_ref)
        # Each word's results and the empty string closing them: one decode
        # and one split, then a slice for each word.
        strings = str(self.view[:self.written.value], "utf-8", "surrogateescape").split("\0")
        if kind is tuple:  # then the slices are tuples too
            strings = tuple(strings)
        counts = self.counts_view[:answered].tolist()
        starts = list(itertools.accumulate(map((1).__add__, counts), initial=0))
        return list(map(strings.__getitem__, map(slice, starts, map(int.__add__, starts, counts))))


def chunks(words: Iterable[object], size: int) -> Iterator[list[object]]:
    """words, size at a time, as lists (the last shorter), taken as they are
    reached."""
    if type(words) is list:  # slices: a copy in C, no step per word
        start = 0
        while start < len(words):  # as far as the list reaches by then
            yield words[start:start + size]
            start += size
        return
    iterator = iter(words)
    while True:
        chunk = list(islice(iterator, size))
        if not chunk:
            return
        yield chunk


# A query the library refuses at once (a byte no UTF-8 letter of the set
# starts with): stands in for a word no query can express.
REFUSED_QUERY = b"\xff"


def join_queries(words: Sequence[object]) -> tuple[bytes, int | None]:
    """The words as the batch call takes them, NUL-terminated back to back.
    Returns (joined, index of the first word that is not a str, or None);
    the words from that one on are left out. A word no query can express (a
    NUL, a lone surrogate) becomes REFUSED_QUERY, which finds nothing."""
    try:
        text = "\0".join(words)  # type: ignore[arg-type]
    except TypeError:
        text = None
    if text is not None and text.count("\0") == len(words) - 1:
        try:
            return text.encode("utf-8") + b"\0", None
        except UnicodeEncodeError:
            pass
    parts: list[bytes] = []
    for index, word in enumerate(words):
        if not isinstance(word, str):
            return b"".join(parts), index
        if "\0" in word:
            parts.append(REFUSED_QUERY + b"\0")
            continue
        try:
            parts.append(word.encode("utf-8") + b"\0")
        except UnicodeEncodeError:
            parts.append(REFUSED_QUERY + b"\0")
    return b"".join(parts), None
