"""Splitting running text into words, as ``vorla lookup --text`` does.

The library's tokenizer does the work (``fsa_next_token``), so Python, C and
the tool cut text alike. A word is a maximal run of letters of any script,
combining marks and digits; everything else (spaces, punctuation, line
ends) lies between words::

    >>> tokens("Žluťoučký kůň, 3x! Москва")
    ['Žluťoučký', 'kůň', '3x', 'Москва']

With a dictionary, a stored form that the text spells further than a word's
letter run (holding a space, an apostrophe, a hyphen or a period) is taken
whole: ``tokens("w Dąbrowie Górniczej", d)`` gives ``['w', 'Dąbrowie
Górniczej']`` when d stores "Dąbrowie Górniczej". Such a form never spans a
line end.

``tokens`` takes a str; ``tokens_bytes`` takes bytes (UTF-8, or ISO-8859-2
with ``encoding="latin2"``, converted to UTF-8 first) and gives UTF-8
bytes. Bytes that are not UTF-8 stay inside their word (never read as other
words); ``split`` gives every piece of the text with its kind and offsets.
"""

from __future__ import annotations

import ctypes
import sys
from typing import TYPE_CHECKING, NamedTuple

from ._native import FsaToken, lib

if TYPE_CHECKING:
    from ._dictionary import Dictionary

__all__ = ["ENCODINGS", "Token", "decode_input", "split", "tokens", "tokens_bytes"]

#: The input encodings, as ``vorla lookup -e`` names them.
ENCODINGS = ("utf-8", "latin2")

WORD, OTHER = 1, 2
#: fsa_token.flags bits: not UTF-8, a character the dictionary cannot hold,
#: too long for a query, and a stored form longer than the letter run.
NOT_UTF8, FOREIGN, TOO_LONG, EXTENDED = 1, 2, 4, 8
UNSEARCHABLE = NOT_UTF8 | FOREIGN | TOO_LONG

_next_tokens = lib.fsa_next_tokens

# Tokens are fetched this many at a time: one ctypes call costs about as much
# as cutting a hundred tokens.
_BATCH = 4096


class Token(NamedTuple):
    """One piece of a text: data[start:end] in UTF-8 bytes."""

    text: bytes
    start: int
    end: int
    is_word: bool
    flags: int  # the bits above; 0 for the text between words

    @property
    def searchable(self) -> bool:
        """A word the dictionary can look up as written."""
        return self.is_word and not self.flags & UNSEARCHABLE


def decode_input(data: bytes, encoding: str = "utf-8") -> bytes:
    """data as UTF-8: ISO-8859-2 converted, UTF-8 unchanged."""
    if encoding in ("utf-8", "utf8", "UTF-8"):
        return data
    if encoding in ("latin2", "iso-8859-2", "ISO-8859-2"):
        return data.decode("iso-8859-2").encode("utf-8")
    raise ValueError(f"unknown encoding {encoding!r}; use one of: {', '.join(ENCODINGS)}")


def split(data: bytes, dictionary: Dictionary | None = None, encoding: str = "utf-8") -> list[Token]:
    """Every piece of data (converted to UTF-8 first), words and the text
    between them, in order; offsets are those of the UTF-8 bytes."""
    data = decode_input(bytes(data), encoding)
    out: list[Token] = []
    for starts, ends, kinds in _batches(data, dictionary):
        out.extend(Token(data[start:end], start, end, _kind(k) == WORD, _flags(k))
                   for start, end, k in zip(starts, ends, kinds))
    return out


if sys.byteorder == "little":
    def _kind(packed: int) -> int:
        return packed & 0xFFFFFFFF

    def _flags(packed: int) -> int:
        return packed >> 32
else:
    def _kind(packed: int) -> int:
        return packed >> 32

    def _flags(packed: int) -> int:
        return packed & 0xFFFFFFFF


def _batches(data: bytes, dictionary: Dictionary | None):
    """The tokens of the UTF-8 bytes data, a batch at a time: lists of their
    starts, their ends, and their kind and flags packed in one integer."""
    batch = (FsaToken * _BATCH)()
    # The array read as unsigned 64-bit words: start, end, then kind and
    # flags (two C ints) in the third; much faster than reading the fields.
    words = memoryview(batch).cast("B").cast("Q")
    assert ctypes.sizeof(FsaToken) == 24 and ctypes.sizeof(ctypes.c_int) == 4
    length = len(data)
    busy = dictionary._busy if dictionary is not None else None
    if busy is not None:
        busy.append(None)  # close() waits for it
    try:
        handle = dictionary._checked_handle() if dictionary is not None else None
        offset = 0
        while offset < length:
            got = _next_tokens(handle, data, length, offset, batch, _BATCH)
            if got == 0:
                break
            values = words[:3 * got].tolist()
            ends = values[1::3]
            yield values[0::3], ends, values[2::3]
            offset = ends[-1]
    finally:
        if busy is not None:
            busy.pop()


def tokens_bytes(data: bytes, dictionary: Dictionary | None = None,
                 encoding: str = "utf-8") -> list[bytes]:
    """The words of data (UTF-8 or, with encoding="latin2", ISO-8859-2), in
    order, as UTF-8 bytes."""
    data = decode_input(bytes(data), encoding)
    out: list[bytes] = []
    for starts, ends, kinds in _batches(data, dictionary):
        out.extend(data[start:end] for start, end, k in zip(starts, ends, kinds) if _kind(k) == WORD)
    return out


def tokens(text: str, dictionary: Dictionary | None = None) -> list[str]:
    """The words of text, in order."""
    # A str whose UTF-8 form fails (a lone surrogate) keeps it as an escape,
    # which the tokenizer sees as bytes that are not UTF-8, inside a word.
    data = text.encode("utf-8", "surrogatepass")
    out: list[str] = []
    for starts, ends, kinds in _batches(data, dictionary):
        out.extend(data[start:end].decode("utf-8", "surrogatepass")
                   for start, end, k in zip(starts, ends, kinds) if _kind(k) == WORD)
    return out
