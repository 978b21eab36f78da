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

_next_token = lib.fsa_next_token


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
    token = FsaToken()
    pointer = ctypes.byref(token)
    length = len(data)
    busy = dictionary._busy if dictionary is not None else None
    if busy is not None:
        busy.append(None)  # close() waits for it
    try:
        handle = dictionary._checked_handle() if dictionary is not None else None
        offset = 0
        while offset < length:
            kind = _next_token(handle, data, length, offset, pointer)
            start, end = token.start, token.end
            out.append(Token(data[start:end], start, end, kind == WORD, token.flags))
            offset = end
    finally:
        if busy is not None:
            busy.pop()
    return out


def tokens_bytes(data: bytes, dictionary: Dictionary | None = None,
                 encoding: str = "utf-8") -> list[bytes]:
    """The words of data (UTF-8 or, with encoding="latin2", ISO-8859-2), in
    order, as UTF-8 bytes."""
    return [t.text for t in split(data, dictionary, encoding) if t.is_word]


def tokens(text: str, dictionary: Dictionary | None = None) -> list[str]:
    """The words of text, in order."""
    # A str whose UTF-8 form fails (a lone surrogate) keeps it as an escape,
    # which the tokenizer sees as bytes that are not UTF-8, inside a word.
    data = text.encode("utf-8", "surrogatepass")
    return [t.text.decode("utf-8", "surrogatepass") for t in split(data, dictionary) if t.is_word]
