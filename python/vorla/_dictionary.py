"""Dictionary: one loaded dictionary file and its lookups."""

from __future__ import annotations

import ctypes
import os
import threading
import time
from collections.abc import Iterable, Iterator
from pathlib import Path
from typing import Union

from . import _native
from .tokenize import decode_input, tokens, tokens_bytes

StrPath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

#: The lookup modes, named as in the command-line tool, and their flag bytes.
MODES: dict[str, int] = {
    "exact": 0,
    "as-written": 4,
    "accents": 1,
    "case": 2,
    "accents-case": 3,
}
_FLAG_BYTES = {name: bytes([flag]) for name, flag in MODES.items()}

#: The dictionary types the library's decoder knows.
KNOWN_TYPES = frozenset(range(1, 8)) | frozenset(range(129, 136))

#: DictionaryError.status of a dictionary whose type byte the decoder does
#: not know: the loader refuses it.
UNSUPPORTED_TYPE = 12

#: DictionaryError.status when the metadata block says the file is damaged,
#: or that it was cut short (Dictionary(..., check=True)).
DAMAGED = -2
TRUNCATED = -3

# fsa_check_integrity's results.
_INTEGRITY_SOUND, _INTEGRITY_ABSENT, _INTEGRITY_DAMAGED, _INTEGRITY_TRUNCATED = 0, 1, 2, 3

#: What verify() returns: 0 sound, else the first fault found.
FAULTS: dict[int, str] = {
    0: "sound",
    1: "the load failed",
    2: "an arc runs past the end of the image",
    3: "an arc's target lies outside the image",
    4: "a next-node arc is not last in its node",
    5: "a path leads back to a node on it",
    6: "a path longer than 100 letters",
}

# The loader's line on standard error for each status, with {name} for the
# file and {version} for the version byte found. Keep in step with the
# loader's messages (src/image.cpp): a test compares the two.
_LOAD_MESSAGES: dict[int, str] = {
    2: "Cannot open dictionary file {name}",
    3: "Seek on dictionary file {name} failed",
    4: "Cannot read a signature of dictionary file {name}",
    5: "Invalid dictionary file (bad magic number): {name}",
    6: "Invalid vorla dictionary version ({version} instead of 1) of dictionary file {name}",
    61: "Invalid fsa dictionary version ({version} instead of 5) of dictionary file {name}",
    7: "Cannot read dictionary file {name}",
    8: "Invalid dictionary file (goto_length outside 1..8): {name}",
    9: "Invalid dictionary file (image too short for its start arc): {name}",
    10: "Invalid dictionary file (max_results_size too large for a results buffer): {name}",
    11: "Invalid dictionary file (max_results_size above the library's cap): {name}",
    12: "Invalid dictionary file (cannot interpret file of type {type})",
}
# Header offsets of the bytes the messages and the type check need.
_AUTOMATON_VERSION_AT = 4
_TYPE_AT = 8
_FORMAT_VERSION_AT = 9
_HEADER_BYTES = 20

# Decision: where the sample dictionary is looked for, in order: beside the
# package (a wheel that bundles it); in a build tree (the library in
# BUILD/src, beside BUILD/CMakeCache.txt), BUILD/tools/sample.dict, where the
# build compiles it; share/vorla/sample.dict under the prefix the library was
# installed to (PREFIX/lib or PREFIX/lib/<multiarch>); then the two usual
# system prefixes.
_SAMPLE_NAME = "sample.dict"
_SYSTEM_SAMPLES = ("/usr/local/share/vorla/sample.dict", "/usr/share/vorla/sample.dict")

_fsa_new = _native.lib.fsa_new
_fsa_state = _native.lib.fsa_state
_fsa_delete = _native.lib.fsa_delete
_fsa_buffer_size = _native.lib.fsa_buffer_size
_fsa_find = _native.lib.fsa_find
_fsa_verify = _native.lib.fsa_verify
_fsa_inspect = _native.lib.fsa_inspect
_fsa_check_integrity = _native.lib.fsa_check_integrity
_fsa_metadata_count = _native.lib.fsa_metadata_count
_fsa_metadata_pair = _native.lib.fsa_metadata_pair
_fsa_guess = _native.lib.fsa_guess
_fsa_guess_buffer_size = _native.lib.fsa_guess_buffer_size


class Guess(tuple):
    """One guessed analysis: (form, lemma, tags, how, score), how "guess",
    score in (0, 1], best first."""

    __slots__ = ()

    def __new__(cls, form: str, lemma: str, tags: str, score: float) -> Guess:
        return tuple.__new__(cls, (form, lemma, tags, "guess", score))

    form = property(lambda self: self[0])
    lemma = property(lambda self: self[1])
    tags = property(lambda self: self[2])
    how = property(lambda self: self[3])
    score = property(lambda self: self[4])

    def __repr__(self) -> str:
        return (f"Guess(form={self[0]!r}, lemma={self[1]!r}, tags={self[2]!r}, "
                f"how='guess', score={self[4]:.4g})")


class DictionaryError(Exception):
    """A dictionary that cannot be used.

    ``status`` is the loader's status code (2 cannot open, 3 seek failed,
    4 shorter than the header, 5 bad magic number, 6 and 61 unsupported
    versions, 7 image unreadable, 8 to 11 damaged header, 12 =
    ``UNSUPPORTED_TYPE`` a type the library cannot decode), or ``DAMAGED``
    and ``TRUNCATED`` when the file's metadata block says it is damaged or
    cut short. ``message`` says what failed and names the file, in the loader's
    wording; ``path`` is the file.
    """

    def __init__(self, status: int, message: str, path: str | None = None) -> None:
        super().__init__(status, message)
        self.status = status
        self.message = message
        self.path = path

    def __str__(self) -> str:
        return self.message


def sample_dictionary_candidates() -> list[str]:
    """The places where Dictionary() looks for the sample dictionary, in order."""
    places = [str(Path(__file__).resolve().parent / _SAMPLE_NAME)]
    lib_dir = Path(_native.library_path).parent
    if lib_dir.name == "src" and (lib_dir.parent / "CMakeCache.txt").is_file():
        places.append(str(lib_dir.parent / "tools" / _SAMPLE_NAME))
    prefixes = [lib_dir.parent]
    if lib_dir.parent.name in ("lib", "lib64"):
        prefixes.append(lib_dir.parent.parent)
    for prefix in prefixes:
        places.append(str(prefix / "share" / "vorla" / _SAMPLE_NAME))
    places.extend(_SYSTEM_SAMPLES)
    unique: list[str] = []
    for place in places:
        if place not in unique:
            unique.append(place)
    return unique


def default_dictionary() -> str | None:
    """The file Dictionary() loads when given none: $VORLA_DICTIONARY, else the
    first sample dictionary found; None when there is neither."""
    named = os.environ.get("VORLA_DICTIONARY")
    if named:
        return named
    for place in sample_dictionary_candidates():
        if os.path.isfile(place):
            return place
    return None


def _read_header(name: bytes) -> bytes:
    try:
        with open(name, "rb") as file:
            return file.read(_HEADER_BYTES)
    except OSError:
        return b""


def _signed(byte: int) -> int:
    return byte - 256 if byte > 127 else byte


def _load_message(status: int, name: bytes) -> str:
    shown = os.fsdecode(name)
    template = _LOAD_MESSAGES.get(status)
    if template is None:
        return f"Dictionary file {shown} failed to load (status {status})"
    version = "?"
    type_byte = "?"
    if status in (6, 61, 12):
        header = _read_header(name)
        at = {6: _FORMAT_VERSION_AT, 61: _AUTOMATON_VERSION_AT, 12: _TYPE_AT}[status]
        if len(header) > at:
            version = str(_signed(header[at]))
            type_byte = str(header[at])
    return template.format(name=shown, version=version, type=type_byte)


def _flag(mode: str) -> bytes:
    try:
        return _FLAG_BYTES[mode]
    except (KeyError, TypeError):
        raise ValueError(
            f"unknown lookup mode {mode!r}; use one of: {', '.join(MODES)}"
        ) from None


def _split(buffer: ctypes.Array[ctypes.c_char], size: int, count: int) -> list[bytes]:
    """The first count strings of the result list in buffer.

    Split by the count the library returned, not at the first empty string:
    a result can itself be empty.
    """
    window = 256
    while True:
        window = min(window, size)
        parts = buffer[:window].split(b"\0", count)
        if len(parts) > count or window == size:
            return parts[:count]
        window *= 8


class Dictionary:
    """One loaded dictionary file.

    ``Dictionary(path)`` loads path; with no path, $VORLA_DICTIONARY, else the
    installed sample dictionary (see ``sample_dictionary_candidates()``). A
    failed load raises DictionaryError; the library also writes its one line
    about it to standard error.

    Lookups may run from several threads at once on one Dictionary: each
    thread gets its own results buffer, and the library's lookup only reads
    the loaded object. The library call runs without the GIL.

    Close it with ``close()`` or a ``with`` block; after that every lookup
    raises ValueError. Unreferenced, it frees itself.
    """

    _handle: int | None = None

    def __init__(self, path: StrPath | None = None, guesser: StrPath | None = None, *,
                 check: bool = True) -> None:
        self._close_lock = threading.Lock()
        # Lookups in flight: each appends a token before it reads the handle
        # and pops it after the library call; close() drops the handle first
        # and then waits for the list to empty, so it never frees the object
        # under a running lookup.
        self._busy: list[None] = []
        self._local = threading.local()
        self._info: dict[str, int | bool] | None = None
        if path is None:
            path = default_dictionary()
            if path is None:
                tried = ", ".join(sample_dictionary_candidates())
                raise DictionaryError(
                    2,
                    "No dictionary given, $VORLA_DICTIONARY not set and no sample "
                    f"dictionary installed (looked for {tried})",
                )
        name = os.fsencode(path)
        if b"\0" in name:
            raise ValueError("embedded NUL in a dictionary file name")
        self.path: str = os.fsdecode(name)
        handle = _fsa_new(name)
        if not handle:
            raise MemoryError("fsa_new returned no object")
        status = _fsa_state(handle)
        if status != 0:
            _fsa_delete(handle)
            raise DictionaryError(status, _load_message(status, name), self.path)
        if check:
            what = ctypes.create_string_buffer(256)
            integrity = _fsa_check_integrity(handle, what, len(what))
            if integrity in (_INTEGRITY_DAMAGED, _INTEGRITY_TRUNCATED):
                _fsa_delete(handle)
                kind = "damaged" if integrity == _INTEGRITY_DAMAGED else "truncated"
                raise DictionaryError(
                    DAMAGED if integrity == _INTEGRITY_DAMAGED else TRUNCATED,
                    f"{self.path} is {kind}: {what.value.decode('utf-8', 'replace')}",
                    self.path,
                )
        header = _read_header(name)
        if len(header) == _HEADER_BYTES:
            self.type: int = header[_TYPE_AT]
        else:
            # The file went away after the load: ask the library (a full pass).
            figures = _native.FsaFigures()
            _fsa_inspect(handle, ctypes.byref(figures))
            self.type = figures.type
        self._metadata: dict[str, str] = {}
        key, value = ctypes.c_char_p(), ctypes.c_char_p()
        for index in range(_fsa_metadata_count(handle)):
            if _fsa_metadata_pair(handle, index, ctypes.byref(key), ctypes.byref(value)):
                self._metadata.setdefault(
                    (key.value or b"").decode("utf-8", "replace"),
                    (value.value or b"").decode("utf-8", "replace"),
                )
        self._buffer_size: int = _fsa_buffer_size(handle)
        self._handle = handle
        # A guesser (vorla build --guesser) is a dictionary file too; guess()
        # reads it, and analyse() uses it for words this dictionary lacks.
        self.guesser: Dictionary | None = None
        if guesser is not None:
            try:
                self.guesser = Dictionary(guesser, check=check)
            except BaseException:
                self.close()
                raise

    @property
    def metadata(self) -> dict[str, str]:
        """The pairs of the file's metadata block (kind, entries, created,
        builder, and what the builder was given: language, licence, source,
        tagset, description, ...); empty for a file without a block."""
        return dict(self._metadata)

    # ---------------------------------------------------------------- life
    @property
    def closed(self) -> bool:
        """True once close() has run."""
        return self._handle is None

    def close(self) -> None:
        """Frees the loaded dictionary; waits for lookups still running in
        other threads. Later lookups raise ValueError. Closing twice is fine."""
        with self._close_lock:
            handle = self._handle
            if handle is None:
                return
            self._handle = None
            while self._busy:
                time.sleep(0.0001)
            _fsa_delete(handle)
        if getattr(self, "guesser", None) is not None:
            self.guesser.close()

    def __enter__(self) -> Dictionary:
        self._checked_handle()
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def __del__(self, _delete=_fsa_delete) -> None:
        # Nothing else holds a reference, so no lookup is running.
        handle = self._handle
        if handle is not None:
            self._handle = None
            _delete(handle)

    def __repr__(self) -> str:
        state = "closed" if self.closed else f"type {self.type}"
        return f"<vorla.Dictionary {self.path!r} {state}>"

    def _checked_handle(self) -> int:
        handle = self._handle
        if handle is None:
            raise ValueError(f"the dictionary {self.path!r} is closed")
        return handle

    def _new_buffer(self) -> ctypes.Array[ctypes.c_char]:
        return ctypes.create_string_buffer(self._buffer_size)

    def _thread_buffer(self) -> ctypes.Array[ctypes.c_char]:
        local = self._local
        try:
            return local.buffer
        except AttributeError:
            local.buffer = self._new_buffer()
            return local.buffer

    def _find(self, query: bytes, flag: bytes, buffer: ctypes.Array[ctypes.c_char]) -> list[bytes]:
        busy = self._busy
        busy.append(None)
        try:
            count = _fsa_find(self._checked_handle(), query, buffer, flag)
        finally:
            busy.pop()
        if count <= 0:
            return []
        return _split(buffer, self._buffer_size, count)

    # ------------------------------------------------------------- lookups
    def lookup(self, word: str, mode: str = "exact") -> list[str]:
        """The analyses of word, decoded from UTF-8.

        mode is one of MODES: "exact" (as written, then lower-cased retries),
        "as-written" (no retries), "accents", "case", "accents-case". Raw tag
        bytes that are not UTF-8 come back as surrogate escapes (encode with
        "surrogateescape" to get them back; or use lookup_bytes). A word the
        library cannot take (letters outside ISO-8859-2, a NUL, a lone
        surrogate) gives an empty list, as does a word not found.

        Raises TypeError for a word that is not a str, ValueError for an
        unknown mode or a closed dictionary.
        """
        flag = _flag(mode)
        query = _query(word)
        if query is None:
            self._checked_handle()
            return []
        return [r.decode("utf-8", "surrogateescape")
                for r in self._find(query, flag, self._thread_buffer())]

    def guess(self, word: str, count: int = 10) -> list[Guess]:
        """Up to count guessed analyses of word from its ending, best first,
        whether or not the dictionary holds the word: with a guesser given
        (Dictionary(path, guesser=...)) its guesses, else those of this
        dictionary when it is itself a guesser. Words the library cannot
        take give an empty list."""
        if not isinstance(count, int) or count < 1:
            raise ValueError("count must be a positive int")
        source = self.guesser if self.guesser is not None else self
        query = _query(word)
        handle = source._checked_handle()
        if query is None:
            return []
        local = source._local
        buffer = getattr(local, "guess_buffer", None)
        if buffer is None or len(buffer) < _fsa_guess_buffer_size(count):
            buffer = local.guess_buffer = ctypes.create_string_buffer(_fsa_guess_buffer_size(count))
        records = ctypes.POINTER(_native.FsaRecord)()
        source._busy.append(None)
        try:
            n = _fsa_guess(handle, query, count, buffer, len(buffer), ctypes.byref(records), None)
            return [Guess(r.form.decode("utf-8", "surrogateescape"),
                          r.lemma.decode("utf-8", "surrogateescape"),
                          r.tags.decode("utf-8", "surrogateescape"), r.score)
                    for r in (records[i] for i in range(n))]
        finally:
            source._busy.pop()

    def lookup_bytes(self, word: str | bytes, mode: str = "exact",
                     encoding: str = "utf-8") -> list[bytes]:
        """As lookup, but the analyses as the library returns them, undecoded.

        word may also be bytes, passed to the library as they are (UTF-8), or
        converted from ISO-8859-2 first with encoding="latin2".
        """
        flag = _flag(mode)
        if isinstance(word, (bytes, bytearray, memoryview)):
            query: bytes | None = decode_input(bytes(word), encoding)
            if b"\0" in query:
                query = None
        else:
            query = _query(word)
        if query is None:
            self._checked_handle()
            return []
        return self._find(query, flag, self._thread_buffer())

    def lookup_many(self, words: Iterable[str], mode: str = "exact") -> Iterator[tuple[str, list[str]]]:
        """Yields (word, lookup(word, mode)) for each word, with one results
        buffer for the whole run. The mode is checked at once; each word when
        its turn comes."""
        flag = _flag(mode)
        if isinstance(words, (str, bytes)):
            raise TypeError("lookup_many takes an iterable of words, not a single word")
        self._checked_handle()
        return self._lookup_many(words, flag)

    def _lookup_many(self, words: Iterable[str], flag: bytes) -> Iterator[tuple[str, list[str]]]:
        # Decision: the iterator owns its buffer rather than borrowing the
        # thread's: a generator may be resumed from another thread, while
        # that thread's buffer stays in use by its own lookups.
        buffer = self._new_buffer()
        find = self._find
        for word in words:
            query = _query(word)
            if query is None:
                self._checked_handle()
                yield word, []
                continue
            yield word, [r.decode("utf-8", "surrogateescape") for r in find(query, flag, buffer)]

    def tokens(self, text: str | bytes, encoding: str = "utf-8") -> list:
        """The words of running text, cut by the library's tokenizer with this
        dictionary's stored forms (see vorla.tokenize): str words for a str,
        UTF-8 bytes for bytes (ISO-8859-2 converted with encoding="latin2")."""
        if isinstance(text, str):
            return tokens(text, self)
        return tokens_bytes(bytes(text), self, encoding)

    # ------------------------------------------------------------- figures
    def verify(self) -> int:
        """Runs the library's full structural check: 0 when sound, else the
        first fault found (see FAULTS). Takes time linear in the file."""
        busy = self._busy
        busy.append(None)
        try:
            return _fsa_verify(self._checked_handle())
        finally:
            busy.pop()

    @property
    def info(self) -> dict[str, int | bool]:
        """The dictionary's figures: the header fields (type, version_minor,
        max_result, max_results_count, max_results_size, goto_length), the
        image size (image_bytes), whether the root holds the prefix and stem
        branches, buffer_size, the structural check's result (fault, 0 when
        sound) and, when it is sound, nodes, arcs, entries and longest_path
        (else 0). Computed on first use (a pass over the file), then kept."""
        if self._info is None:
            figures = _native.FsaFigures()
            busy = self._busy
            busy.append(None)
            try:
                fault = _fsa_inspect(self._checked_handle(), ctypes.byref(figures))
            finally:
                busy.pop()
            info: dict[str, int | bool] = {}
            for field, _ in _native.FsaFigures._fields_:
                info[field] = getattr(figures, field)
            info["has_prefix_branch"] = bool(info["has_prefix_branch"])
            info["has_stem_branch"] = bool(info["has_stem_branch"])
            info["buffer_size"] = self._buffer_size
            info["fault"] = fault
            self._info = info
        self._checked_handle()
        return dict(self._info)


def _query(word: str) -> bytes | None:
    """The UTF-8 query for word, or None for a word no query can express."""
    if not isinstance(word, str):
        raise TypeError(f"a word must be a str, not {type(word).__name__}")
    # Decision: the library takes NUL-terminated words; a word holding a NUL
    # would be looked up cut short, so it finds nothing instead. A str that
    # has no UTF-8 form (a lone surrogate) finds nothing either: it is not
    # text, and passing surrogate-escaped bytes on could turn it into a
    # different, valid query.
    if "\0" in word:
        return None
    try:
        return word.encode("utf-8")
    except UnicodeEncodeError:
        return None
