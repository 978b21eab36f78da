"""Dictionary: one loaded dictionary file and its lookups."""

from __future__ import annotations

import ctypes
import functools
import itertools
import os
import threading
import time
from collections.abc import Iterable, Iterator
from pathlib import Path
from typing import Union

from . import _incomplete, _native, _records
from ._records import Analysis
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

#: DictionaryError.status when a file's metadata names another kind than
#: the one asked for (an analyser given as a generator or as a guesser).
# Decision: -4, apart from DAMAGED; it once shared -2 with it, so that a
# caller testing for a damaged file also caught a file of the wrong kind.
WRONG_KIND = -4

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

# Room for the loader's line: its longest wording and the file name.
_MESSAGE_ROOM = 256

# Decision: where the sample dictionary is looked for, in order: beside the
# package (a wheel that bundles it); in a build tree (the library in
# BUILD/src, beside BUILD/CMakeCache.txt), BUILD/tools/sample.dict, where the
# build compiles it; share/vorla/sample.dict under the prefix the library was
# installed to (PREFIX/lib or PREFIX/lib/<multiarch>); then the two usual
# system prefixes.
_SAMPLE_NAME = "sample.dict"
_SYSTEM_SAMPLES = ("/usr/local/share/vorla/sample.dict", "/usr/share/vorla/sample.dict")

_fsa_new_quiet = _native.lib.fsa_new_quiet
_fsa_state = _native.lib.fsa_state
_fsa_dictionary_type = _native.lib.fsa_dictionary_type
_fsa_delete = _native.lib.fsa_delete
_fsa_buffer_size = _native.lib.fsa_buffer_size
_fsa_find_flagged = _native.lib.fsa_find_flagged
_fsa_verify = _native.lib.fsa_verify
_fsa_inspect = _native.lib.fsa_inspect
_fsa_records_buffer_size = _native.lib.fsa_records_buffer_size
_fsa_find_records = _native.lib.fsa_find_records_address

# Words per chunk of lookup_many and analyse_many: a chunk's words, their
# memo entries and answers stay in the processor's cache (why 512 and not
# 2048: bench/notes/2026-12-21-python-lookup-many.md).
_WORDS_PER_CALL = 512
# A thread's first records buffer for analyse(); it grows when an answer
# needs more (as the vorla tool's does).
_FIRST_RECORDS_SIZE = 64 * 1024
_STOPPED_FULL = _records.STOPPED_FULL
_STOPPED_ARCS = _records.STOPPED_ARCS
_MAX_GUESSES = 1000
_fsa_check_integrity = _native.lib.fsa_check_integrity
_fsa_metadata_count = _native.lib.fsa_metadata_count
_fsa_metadata_pair = _native.lib.fsa_metadata_pair
_fsa_guess = _native.lib.fsa_guess
_fsa_guess_buffer_size = _native.lib.fsa_guess_buffer_size


class DictionaryError(Exception):
    """A dictionary that cannot be used.

    ``status`` is the loader's status code (2 cannot open, 3 seek failed,
    4 shorter than the header, 5 bad magic number, 6 and 61 unsupported
    versions, 7 image unreadable, 8 to 11 damaged header, 12 =
    ``UNSUPPORTED_TYPE`` a type the library cannot decode, 13 a kind of
    vorla dictionary written by a later vorla), or ``DAMAGED``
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
    failed load raises DictionaryError with the loader's line and writes
    nothing to standard error.

    Lookups may run from several threads at once on one Dictionary: each
    thread gets its own results buffer, and the library's lookup only reads
    the loaded object. The library call runs without the GIL.

    Close it with ``close()`` or a ``with`` block; after that every lookup
    raises ValueError. Unreferenced, it frees itself.
    """

    _handle: int | None = None
    # Distinct words whose answers one lookup_many or analyse_many iterator
    # keeps (0: none; the benchmark measures both).
    _memo_size = 1 << 17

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
        # The quiet load: the loader's line comes back here, to be raised
        # once, instead of going to standard error as well.
        message = ctypes.create_string_buffer(_MESSAGE_ROOM + len(name))
        handle = _fsa_new_quiet(name, message, len(message))
        if not handle:
            raise MemoryError("fsa_new_quiet returned no object")
        status = _fsa_state(handle)
        if status != 0:
            _fsa_delete(handle)
            line = os.fsdecode(message.value) or f"Dictionary file {self.path} failed to load"
            raise DictionaryError(status, line, self.path)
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
        self.type: int = _fsa_dictionary_type(handle)
        self._metadata: dict[str, str] = {}
        key, value = ctypes.c_char_p(), ctypes.c_char_p()
        for index in range(_fsa_metadata_count(handle)):
            if _fsa_metadata_pair(handle, index, ctypes.byref(key), ctypes.byref(value)):
                self._metadata.setdefault(
                    (key.value or b"").decode("utf-8", "replace"),
                    (value.value or b"").decode("utf-8", "replace"),
                )
        self._buffer_size: int = _fsa_buffer_size(handle)
        self._records_size: int = _fsa_records_buffer_size(handle)
        # The batch calls' results buffer size; None: a lookup's (or the
        # library's records size) plus room for a chunk's words. Tests set it
        # small.
        self._batch_bytes: int | None = None
        self._handle = handle
        # A guesser (vorla build --guesser) is a dictionary file too; guess()
        # reads it, and analyse() uses it for words this dictionary lacks.
        self.guesser: Dictionary | None = None
        if guesser is not None:
            try:
                self.guesser = Dictionary(guesser, check=check)
                kind = self.guesser.metadata.get("kind", "")
                if kind not in ("", "guesser"):
                    self.guesser.close()
                    article = "an" if kind == "analyser" else "a"
                    raise DictionaryError(WRONG_KIND, f"{self.guesser.path} is {article} {kind}, "
                                          "not a guesser", self.guesser.path)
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

    def _thread_lookup_space(self) -> tuple[ctypes.Array[ctypes.c_char], ctypes.c_int]:
        """The thread's results buffer and the int its lookups' stopped
        bits go to."""
        local = self._local
        try:
            return local.lookup_space
        except AttributeError:
            local.lookup_space = (self._new_buffer(), ctypes.c_int(0))
            return local.lookup_space

    def _thread_buffer(self) -> ctypes.Array[ctypes.c_char]:
        return self._thread_lookup_space()[0]

    def _thread_records_buffer(self) -> _records.Buffer:
        local = self._local
        try:
            return local.records_buffer
        except AttributeError:
            local.records_buffer = _records.Buffer(min(self._records_size, _FIRST_RECORDS_SIZE))
            return local.records_buffer

    def _find(self, query: bytes, flag: bytes) -> tuple[list[bytes], int]:
        """The result strings of query, and the fsa_stopped_... bits (0 when
        the list is whole)."""
        buffer, stopped = self._thread_lookup_space()
        busy = self._busy
        busy.append(None)
        try:
            # The c_int itself, which ctypes passes by reference: cheaper
            # than a byref() made for each call.
            count = _fsa_find_flagged(self._checked_handle(), query, buffer, flag, stopped)
        finally:
            busy.pop()
        if count <= 0:
            return [], stopped.value
        return _split(buffer, self._buffer_size, count), stopped.value

    # ------------------------------------------------------------- lookups
    def lookup(self, word: str, mode: str = "exact") -> list[str]:
        """The analyses of word, decoded from UTF-8.

        mode is one of MODES: "exact" (as written, then lower-cased retries),
        "as-written" (no retries), "accents", "case", "accents-case". Raw tag
        bytes that are not UTF-8 come back as surrogate escapes (encode with
        "surrogateescape" to get them back; or use lookup_bytes). A word the
        library cannot take (in a dictionary of Latin-2 letters, letters
        outside ISO-8859-2; longer than a query; a NUL, a lone surrogate)
        gives an empty list, as does a word not found. A dictionary of UTF-8
        letters (`vorla build` makes one when a list holds other letters)
        takes words of any script.

        Raises TypeError for a word that is not a str, ValueError for an
        unknown mode or a closed dictionary.

        An answer cut short (the dictionary's header leaves too little room
        for it, or the lookup spent its allowance of arcs) gives its first
        analyses and one IncompleteAnswerWarning.
        """
        flag = _flag(mode)
        query = _query(word)
        if query is None:
            self._checked_handle()
            return []
        found, stopped = self._find(query, flag)
        if stopped:
            _incomplete.warn_analyses(word, stopped, 2)
        return [r.decode("utf-8", "surrogateescape") for r in found]

    def guess(self, word: str, count: int = 10) -> list[Analysis]:
        """Up to count guessed analyses of word from its ending, best first,
        whether or not the dictionary holds the word: with a guesser given
        (Dictionary(path, guesser=...)) its guesses, else those of this
        dictionary when it is itself a guesser. Words the library cannot
        take, and tokens without a letter, give an empty list. Raises
        ValueError when there is nothing to guess with: no guesser given and
        this dictionary's metadata names another kind (an analyser or a
        generator; a file without metadata is taken for a guesser). A count
        above 1000 (as many as vorla lookup --guesses takes) is taken as
        1000: the library's count is a C int, and each guess asked for takes
        room. A guess that spends its allowance of arcs gives the guesses
        found so far and one IncompleteAnswerWarning."""
        if not isinstance(count, int) or count < 1:
            raise ValueError("count must be a positive int")
        count = min(count, _MAX_GUESSES)
        source = self.guesser if self.guesser is not None else self
        kind = source._metadata.get("kind", "")
        if kind not in ("", "guesser"):
            raise ValueError(f"{self.path} is {'an' if kind == 'analyser' else 'a'} {kind} and no "
                             "guesser was given: Dictionary(path, guesser=GUESSER) guesses")
        query = _query(word)
        handle = source._checked_handle()
        if query is None:
            return []
        local = source._local
        buffer = getattr(local, "guess_buffer", None)
        if buffer is None or len(buffer) < _fsa_guess_buffer_size(count):
            buffer = local.guess_buffer = ctypes.create_string_buffer(_fsa_guess_buffer_size(count))
        records = ctypes.POINTER(_native.FsaRecord)()
        stopped = ctypes.c_int(0)
        source._busy.append(None)
        try:
            n = _fsa_guess(handle, query, count, buffer, len(buffer), ctypes.byref(records),
                           ctypes.byref(stopped))
            # Fewer guesses than count is no fault; a spent allowance is.
            if stopped.value & _STOPPED_ARCS:
                _incomplete.warn(f"the guesses for '{word}' are", word, stopped.value, 2,
                                 "the guess reached its limit of arcs")
            return [Analysis(r.form.decode("utf-8", "surrogateescape"),
                             r.lemma.decode("utf-8", "surrogateescape"),
                             r.tags.decode("utf-8", "surrogateescape"), "guess", score=r.score)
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
        found, stopped = self._find(query, flag)
        if stopped:
            shown = word if isinstance(word, str) else bytes(query).decode("utf-8", "replace")
            _incomplete.warn_analyses(shown, stopped, 2)
        return found

    def lookup_many(self, words: Iterable[str], mode: str = "exact") -> Iterator[tuple[str, list[str]]]:
        """Yields (word, lookup(word, mode)) for each word, in order: the same
        analyses, found many words to a library call, each in a list of its
        own. The mode is checked at once; each word when its turn comes (a
        word that is not a str raises TypeError there; an object equal to a
        word already seen, hash and all, is taken for that word). Unlike
        lookup() it gives no IncompleteAnswerWarning for a cut answer (the
        library's batch call does not report one): analyse_many does."""
        flag = _flag(mode)
        if isinstance(words, (str, bytes)):
            raise TypeError("lookup_many takes an iterable of words, not a single word")
        self._checked_handle()
        return self._many(words, flag, True)

    # ------------------------------------------------------------- records
    def analyse(self, word: str, mode: str = "exact") -> list[Analysis]:
        """The analyses of word as records: vorla.Analysis(form, lemma, tags,
        how, label, prefix, stem, score), in the order of lookup()'s strings.

        how says how each was found: "as-written", "case" (the stored form
        differs in case), "accents" (in accents, perhaps case), "prefix" (a
        stored prefix and a stored stem; prefix and stem say which). With a
        guesser (Dictionary(path, guesser=...)), a word without analyses gets
        guess(word): how "guess", best first, with a score. Modes, refused
        words, errors and the warning for a cut answer as in lookup().
        """
        flag = _flag(mode)
        query = _query(word)
        if query is None:
            self._checked_handle()
            return []
        found, stopped = self._analyse_one(query, flag)
        if stopped:
            _incomplete.warn_analyses(word, stopped, 2)
        # With a guesser, a word without analyses gets its guesses.
        if not found and self.guesser is not None:
            return self.guess(word)
        return found

    def _analyse_one(self, query: bytes, flag: bytes) -> tuple[list[Analysis], int]:
        """The records of query, and the fsa_stopped_... bits."""
        buffer = self._thread_records_buffer()
        busy = self._busy
        busy.append(None)
        try:
            # The thread's buffer starts small and grows fourfold while an
            # answer comes back cut for want of room, up to the library's
            # records size: memory follows the answers, not the header.
            while True:
                count = _fsa_find_records(self._checked_handle(), query, flag, buffer.array,
                                          buffer.size, buffer.records_ref,
                                          ctypes.byref(buffer.stopped))
                if not buffer.stopped.value & _STOPPED_FULL or buffer.size >= self._records_size:
                    break
                buffer = self._local.records_buffer = _records.Buffer(
                    min(4 * buffer.size, self._records_size))
        finally:
            busy.pop()
        stopped = buffer.stopped.value
        if count <= 0:
            return [], stopped
        return _records.read_columns(buffer, buffer.records.value, count, self.type,
                                     True).analyses(), stopped

    def analyse_many(self, words: Iterable[str], mode: str = "exact") -> Iterator[tuple[str, list[Analysis]]]:
        """Yields (word, analyse(word, mode)) for each word, in order, many
        words to a library call. Checks as in lookup_many. A cut answer gives
        an IncompleteAnswerWarning as in analyse(), once per distinct word
        (a word seen again in the same iterator comes from its memo)."""
        flag = _flag(mode)
        if isinstance(words, (str, bytes)):
            raise TypeError("analyse_many takes an iterable of words, not a single word")
        self._checked_handle()
        answers = self._many(words, flag, False)
        if self.guesser is None:
            return answers
        return ((word, found if found else self.guess(word)) for word, found in answers)

    def _one_records(self, word: str, flag: bytes) -> tuple[list[Analysis], int]:
        """analyse(word) with a flag byte, without the guesser and the
        warning, and the fsa_stopped_... bits."""
        query = _query(word)
        if query is None:
            return [], 0
        return self._analyse_one(query, flag)

    def _many(self, words: Iterable[str], flag: bytes, strings: bool) -> Iterator[tuple[str, list]]:
        """lookup_many (strings) and analyse_many (records): a chunk of words
        at a time, those not seen before through the batch call.

        The iterator handed out is C all the way down (chain, zip, map):
        Python code runs once a chunk, not once a word."""
        # Decision: the iterator owns its buffers rather than borrowing the
        # thread's: it may be resumed from another thread, while that
        # thread's buffers stay in use by its own lookups.
        if strings:
            batch: _records.StringBatch | _records.Batch = _records.StringBatch(
                self._buffer_size, _WORDS_PER_CALL, self._batch_bytes)
            state = _Many(functools.partial(self._strings_of, batch, flag), str)
        else:
            batch = _records.Batch(self._records_size, _WORDS_PER_CALL, self._batch_bytes)
            state = _Many(functools.partial(self._records_of, batch, flag), tuple)
        chunk_answers = functools.partial(self._chunk_answers, state)
        return itertools.chain.from_iterable(
            map(chunk_answers, _records.chunks(words, batch.words_per_call)))

    def _chunk_answers(self, state: _Many, chunk: list[str]) -> Iterator[tuple[str, list]]:
        """An iterator over (word, answer) for the words of chunk."""
        try:
            return self._chunk_answers_as(state, chunk)
        except _records.NotLines:
            state.no_lines()
            return self._chunk_answers_as(state, chunk)

    def _chunk_answers_as(self, state: _Many, chunk: list[str]) -> Iterator[tuple[str, list]]:
        answer_words = state.answer_words
        if not self._memo_size:
            # The batch call's query join stops at a word that is not a str.
            answers = answer_words(chunk, str if state.kind is str else list)
            if state.kind is str:
                answers = list(map(str.splitlines, answers))
            if len(answers) == len(chunk):
                return zip(chunk, answers)
            return itertools.chain(zip(chunk, answers), _raise_not_a_word(chunk[len(answers)]))
        memo = state.memo
        if len(memo) > self._memo_size:
            memo.clear()
        # Decision: a word is taken for a str once it is found in the memo,
        # whose keys are all str: an object that equals a str word (same
        # hash, __eq__ says so) gets that word's answer. Checking each word's
        # type as well would slow the whole iterator (bench/notes/2027-01-04-figures-from-comments.md).
        unhashable = None
        try:
            missing = list(dict.fromkeys(itertools.filterfalse(memo.__contains__, chunk)))
        except TypeError as error:  # an unhashable word
            missing, unhashable = None, error
        if missing:
            answers = answer_words(missing, state.kind)  # up to the first word not a str
            memo.update(zip(missing, answers))
            if len(answers) < len(missing):
                missing = None
        if missing is None:
            # A word that is not a str: the words before it, then the error.
            at = next((i for i, word in enumerate(chunk) if not isinstance(word, str)), None)
            if at is None:  # an unhashable str (a subclass's doing)
                raise unhashable  # type: ignore[misc]
            return itertools.chain(self._chunk_answers_as(state, chunk[:at]),
                                   _raise_not_a_word(chunk[at]))
        return zip(chunk, map(state.to_list, map(memo.__getitem__, chunk)))

    def _strings_of(self, batch: _records.StringBatch, flag: bytes, words: list[str],
                    kind: type) -> list:
        """The answers of words to lookup(), in order, up to the first word
        that is not a str, through as few batch calls as the buffer allows:
        a list or a tuple each (kind list or tuple), or (kind str) a str of
        lines, raising NotLines when some result holds a line break."""
        joined, stop = _records.join_queries(words)
        count = len(words) if stop is None else stop
        busy = self._busy
        out: list = []
        while len(out) < count:
            busy.append(None)
            try:
                answers = batch.call(self._checked_handle(), joined, count - len(out), flag, kind)
            finally:
                busy.pop()
            if answers is None:
                raise _records.NotLines
            if not answers:  # the buffer takes a lookup, so a call answers a word
                raise RuntimeError("fsa_find_many answered no word")
            if not out and len(answers) == count:
                return answers
            out += answers
            # The buffer filled up: the rest in another call.
            joined = _records.join_queries(words[len(out):count])[0]
        return out

    def _records_of(self, batch: _records.Batch, flag: bytes, words: list[str],
                    kind: type) -> list:
        """The answers of words to analyse(), in order, a kind (list or
        tuple) each, up to the first word that is not a str, through as few
        batch calls as the buffer allows."""
        joined, stop = _records.join_queries(words)
        count = len(words) if stop is None else stop
        dictionary_type = self.type
        busy = self._busy
        done = 0
        at = 0  # where the words still to answer start in joined
        out: list = []
        while done < count:
            busy.append(None)
            try:
                handle = self._checked_handle()
                answered, flat, address = batch.call(
                    handle, joined[at:] if at else joined, count - done, flag)
            finally:
                busy.pop()
            if answered == 0:  # the library answers at least one word a call
                raise RuntimeError("fsa_find_records_many answered no word")
            total = flat[-3] + flat[-2]
            results = _records.read_columns(batch.buffer, address, total,
                                            dictionary_type, True).analyses()
            if kind is tuple:  # then the slices are tuples too
                results = tuple(results)
            firsts = flat[0::3]
            answers = list(map(results.__getitem__,
                               map(slice, firsts, map(int.__add__, firsts, flat[1::3]))))
            # Words whose answer is not here whole are asked again one by one.
            stops = flat[2::3]
            if any(stops):
                for i, stopped in enumerate(stops):
                    if stopped & _records.STOPPED_FULL:
                        found, stopped = self._one_records(words[done + i], flag)
                        answers[i] = kind(found)
                    if stopped:
                        # Up through _chunk_answers_as and _chunk_answers
                        # to the code that asked the iterator.
                        _incomplete.warn_analyses(words[done + i], stopped, 4)
            out += answers
            done += answered
            if done < count:
                for _ in range(answered):
                    at = joined.index(b"\0", at) + 1
        return out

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


class _Many:
    """What one lookup_many or analyse_many iterator keeps: the batch call
    for new words (answer_words(words, kind)), the memo, and the form of the
    memo's answers (kind) with the call that makes each a list (to_list).

    Decision: the iterator keeps the answers of the words it has seen (up to
    _memo_size distinct words, then it starts afresh), and hands out a new
    list each time. Running text repeats its words (the Czech sample:
    265,009 tokens, 47,779 distinct), and a repeat then costs a dict lookup
    instead of a library call and its decoding. The memo keeps no lists: the
    collector would walk all the caller's objects again and again as it
    grows. lookup_many keeps each word's results as one str of lines (kind
    str, to_list str.splitlines: one small object, a list of itself for a
    single result), and tuples (kind tuple, to_list list) once some result
    holds a line break; analyse_many keeps tuples.
    """

    __slots__ = ("answer_words", "memo", "kind", "to_list")

    def __init__(self, answer_words, kind: type) -> None:
        self.answer_words = answer_words
        self.memo: dict[str, str | tuple] = {}
        self.kind = kind
        self.to_list = str.splitlines if kind is str else list

    def no_lines(self) -> None:
        """From now on tuples: results with line breaks have come."""
        self.memo = {word: tuple(lines.splitlines())  # type: ignore[union-attr]
                     for word, lines in self.memo.items()}
        self.kind = tuple
        self.to_list = list


def _raise_not_a_word(word: object) -> Iterator[tuple[str, list]]:
    """An iterator that raises, when its turn comes, the TypeError for a
    word that is not a str."""
    raise TypeError(f"a word must be a str, not {type(word).__name__}")
    yield  # pragma: no cover - makes this a generator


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
