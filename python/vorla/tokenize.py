"""Splitting running text into tokens, as ``vorla lookup --text`` does.

A token is a maximal run of letters and digits, where a letter is an ASCII
letter or one of the 80 letters with diacritics of ISO-8859-2 (the letters a
query may hold). Everything else separates: punctuation, white space, sharp s
and every letter outside Latin-2 (so "Straße" gives "Stra" and "e", and
"don't" gives "don" and "t")::

    >>> tokens("Žluťoučký kůň, 3x!")
    ['Žluťoučký', 'kůň', '3x']

``tokens`` takes a str; ``tokens_bytes`` takes UTF-8 bytes and follows the
tool byte for byte, also on bytes that are not UTF-8 (they separate).
"""

from __future__ import annotations

import re

__all__ = ["LETTERS", "MAX_TOKEN_BYTES", "tokens", "tokens_bytes"]


def _is_latin2_letter(byte: int) -> bool:
    # 0xA1..0xAF and 0xB1..0xBF hold signs at the same five places.
    if 0xA1 <= byte <= 0xBF and byte != 0xB0:
        return (byte & 0x0F) not in (0x2, 0x4, 0x7, 0x8, 0xD)
    return 0xC0 <= byte <= 0xFE and byte not in (0xD7, 0xDF, 0xF7)


#: The 80 letters with diacritics of ISO-8859-2, in byte order.
LETTERS: str = "".join(
    bytes([b]).decode("iso-8859-2") for b in range(0xA0, 0x100) if _is_latin2_letter(b)
)

#: The tool keeps a token up to this many bytes and drops the rest of it.
MAX_TOKEN_BYTES = 1 << 16

_STR_TOKEN = re.compile("[0-9A-Za-z" + re.escape(LETTERS) + "]+")


def _utf8_alternatives() -> bytes:
    # Every letter is two bytes in UTF-8, lead 0xC3..0xC5: one class of
    # second bytes per lead.
    seconds: dict[int, list[int]] = {}
    for letter in LETTERS:
        lead, second = letter.encode("utf-8")
        seconds.setdefault(lead, []).append(second)
    parts = [rb"[0-9A-Za-z]"]
    for lead in sorted(seconds):
        parts.append(re.escape(bytes([lead])) + b"[" + b"".join(
            re.escape(bytes([s])) for s in seconds[lead]) + b"]")
    return b"|".join(parts)


# A lead byte whose next byte does not complete a letter separates, and the
# next byte is looked at afresh: what a regular expression scan does anyway.
_BYTES_TOKEN = re.compile(b"(?:" + _utf8_alternatives() + b")+")


def tokens(text: str) -> list[str]:
    """The tokens of text, in order."""
    found = _STR_TOKEN.findall(text)
    # A letter is at most two bytes, so only a token this long can be over.
    for i, token in enumerate(found):
        if len(token) > MAX_TOKEN_BYTES // 2:
            found[i] = _cut(token)
    return found


def tokens_bytes(data: bytes) -> list[bytes]:
    """The tokens of the UTF-8 bytes data, in order, as bytes."""
    found = _BYTES_TOKEN.findall(data)
    for i, token in enumerate(found):
        if len(token) > MAX_TOKEN_BYTES:
            found[i] = token[:MAX_TOKEN_BYTES]
    return found


def _cut(token: str) -> str:
    # Decision: the tool cuts a long token after MAX_TOKEN_BYTES bytes, which
    # can split a two-byte letter and keep its lead byte; a str cannot hold
    # half a letter, so here the cut drops it. Such a token is far longer
    # than any query the library reads and is not found either way.
    encoded = token.encode("utf-8")
    if len(encoded) <= MAX_TOKEN_BYTES:
        return token
    return encoded[:MAX_TOKEN_BYTES].decode("utf-8", "ignore")
