"""Dictionary lookups over Dask bags and dataframe columns.

    import dask.bag
    import vorla.dask

    lines = dask.bag.read_text("corpus/*.txt")
    records = vorla.dask.analyse_bag(lines, "/data/cs.dict", text=True)
    records.take(2)     # (('Dospělí', ('dospělý:Y20',)), ('si', ('si:-',)))

Each worker process loads the dictionary the first time one of its tasks
needs it and keeps it for every later partition; the tasks carry only the
file's path, never the loaded dictionary. The file must be readable on every
worker under that path (shared storage), or be sent to the workers first with
``upload_dictionary(client, path)`` (or ``Client.upload_file``). See
docs/dask.md.

Import this module only where Dask is installed: it raises ImportError
otherwise (``import vorla`` never imports it).
"""

from __future__ import annotations

import ctypes
import hashlib
import itertools
import operator
import os
import socket
import threading
from collections.abc import Iterable
from typing import Any, Union

try:
    import dask.bag
except ImportError as error:  # pragma: no cover - depends on the machine
    raise ImportError(
        "vorla.dask needs Dask, which this Python cannot import "
        f"({error}); on Debian: apt-get install python3-dask python3-distributed "
        "python3-pandas"
    ) from error

try:
    from distributed import WorkerPlugin
except ImportError:  # Dask without its distributed scheduler: no plugin.
    WorkerPlugin = object  # type: ignore[assignment,misc]

from . import MODES, Dictionary, DictionaryError
from . import _native
from . import _records as _batch
from .tokenize import tokens, tokens_bytes

__all__ = [
    "DictionaryFile",
    "analyse_bag",
    "analyse_column",
    "analyse_block",
    "analyse_files",
    "analyse_partition",
    "count_bag",
    "count_partition",
    "statistics",
    "upload_dictionary",
]

Text = Union[str, bytes]

# ------------------------------------------------- per-process dictionaries
# These live in each worker process (every process that runs a task imports
# this module once). _lock guards all of them.
_lock = threading.Lock()
# path as given -> (the file's identity when it was loaded, the dictionary)
_loaded: dict[str, tuple[tuple[int, ...], Dictionary]] = {}
# path as given -> how many times this process loaded it
_loads: dict[str, int] = {}
# path as given -> this worker's copy, written by DictionaryFile
_uploaded: dict[str, str] = {}
_partitions = 0


def _worker_directory() -> str | None:
    """The local directory of the Dask worker running this task, if any."""
    try:
        from distributed import get_worker

        return get_worker().local_directory
    except (ImportError, ValueError):
        return None


def _resolve(path: str) -> str:
    """The file on this machine that holds the dictionary named path.

    Decision: a copy sent with upload_dictionary wins (who sent one meant it
    to be used); then the path as it is (shared storage); then the file of
    that name in the worker's local directory, where Client.upload_file puts
    what it sends.
    """
    uploaded = _uploaded.get(path)
    # (In a process that holds several workers, the copy named here belongs
    # to the last one set up and goes when that worker goes.)
    if uploaded is not None and os.path.isfile(uploaded):
        return uploaded
    if os.path.isfile(path):
        return path
    tried = [path]
    directory = _worker_directory()
    if directory is not None:
        candidate = os.path.join(directory, os.path.basename(path))
        if os.path.isfile(candidate):
            return candidate
        tried.append(candidate)
    raise DictionaryError(
        2,
        f"Cannot open dictionary file {path} on host {socket.gethostname()} "
        f"(tried {', '.join(tried)}): put it on storage every worker reads under "
        "that path, or send it with vorla.dask.upload_dictionary(client, path)",
        path,
    )


def _dictionary(path: str) -> Dictionary:
    """This process's loaded dictionary for path, loaded on first use and
    again only when the file changes (its inode, size or modification time).

    Decision: the load happens under the lock, so the threads of one worker
    wait for a single load instead of each loading its own copy.
    """
    local = _resolve(path)
    status = os.stat(local)
    identity = (status.st_dev, status.st_ino, status.st_size, status.st_mtime_ns)
    with _lock:
        entry = _loaded.get(path)
        if entry is not None and entry[0] == identity:
            return entry[1]
        dictionary = Dictionary(local)
        # The old dictionary, if any, frees itself once the lookups still
        # using it have dropped it.
        _loaded[path] = (identity, dictionary)
        _loads[path] = _loads.get(path, 0) + 1
        return dictionary


def statistics() -> dict[str, Any]:
    """What this process did: {"pid", "loads": {path: times loaded},
    "partitions": partitions analysed}. Gather it from every worker with
    ``client.run(vorla.dask.statistics)``."""
    with _lock:
        return {"pid": os.getpid(), "loads": dict(_loads), "partitions": _partitions}


def _count_partition() -> None:
    global _partitions
    with _lock:
        _partitions += 1


# ---------------------------------------------------------------- lookups
def _check_mode(mode: str) -> None:
    if mode not in MODES:
        raise ValueError(f"unknown lookup mode {mode!r}; use one of: {', '.join(MODES)}")


def _lookup(dictionary: Dictionary, token: Text, mode: str) -> tuple:
    # bytes in, bytes out: tokens_bytes gives bytes tokens, whose analyses
    # stay undecoded as well.
    #
    # Decision: the analyses are a tuple, not the binding's list. A tuple of
    # strings is immutable, so one can serve every repetition of a token, and
    # Python's garbage collector stops tracking it (and the record holding
    # it) after one pass, where a partition's millions of lists would be
    # walked again at every full collection: the tuples make a worker much
    # faster (bench/notes/2027-01-04-figures-from-comments.md).
    if isinstance(token, str):
        return tuple(dictionary.lookup(token, mode))
    return tuple(dictionary.lookup_bytes(token, mode))


def _split(item: Text, dictionary: Dictionary) -> list:
    # With the dictionary, as the tool cuts text: its stored forms holding
    # spaces or periods are taken whole.
    if isinstance(item, str):
        return tokens(item, dictionary)
    if isinstance(item, (bytes, bytearray, memoryview)):
        return tokens_bytes(bytes(item), dictionary)
    raise TypeError(f"running text must be a str or bytes, not {type(item).__name__}")


class _Memo:
    """What one task has looked up: token -> analyses, and for the str text
    cut in one call, the token's UTF-8 bytes -> its whole record."""

    __slots__ = ("analyses", "records")

    def __init__(self) -> None:
        self.analyses: dict[Text, tuple] = {}
        self.records: dict[bytes, tuple[str, tuple]] = {}


# Distinct words a batch lookup of _text_records.
_WORDS_PER_LOOKUP = 4096
# Bytes of words a call of fsa_next_words copies out: the words of a chunk
# of text and their bytes objects stay in the processor's cache, and a
# partition of millions of tokens never holds them all at once.
_WORD_BYTES_PER_CALL = 1 << 18
_next_words = _native.lib.fsa_next_words
_utf8_of = operator.methodcaller("decode", "utf-8", "surrogatepass")


def _text_records(dictionary: Dictionary, data: bytes, flag: bytes,
                  memo: dict[bytes, tuple[str, tuple]]) -> list[tuple[str, tuple]]:
    """The records of the words of data (UTF-8 of a str), with no Python step
    per word: the library copies the words out many to a call
    (fsa_next_words), split at their NULs in one step; each distinct word is
    decoded and looked up once, many to a call, and its record, (token,
    analyses), serves every repetition of it."""
    size = min(len(data) + 1, _WORD_BYTES_PER_CALL)
    out = ctypes.create_string_buffer(size)
    next_offset, written = ctypes.c_size_t(), ctypes.c_size_t()
    next_ref, written_ref = ctypes.byref(next_offset), ctypes.byref(written)
    batch = None
    records: list[tuple[str, tuple]] = []
    offset = 0
    while offset < len(data):
        dictionary._busy.append(None)
        try:
            count = _next_words(dictionary._checked_handle(), data, len(data), offset, out, size,
                                next_ref, written_ref)
        finally:
            dictionary._busy.pop()
        if count == 0 and next_offset.value < len(data):
            # A word longer than the buffer: room for the whole rest.
            offset = next_offset.value
            size = len(data) - offset + 1
            out = ctypes.create_string_buffer(size)
            continue
        offset = next_offset.value
        if count == 0:
            break
        words = ctypes.string_at(out, written.value - 1).split(b"\0")
        # The records of the words seen before, None for the others (a
        # record is a non-empty tuple, so not None alone is true).
        got = list(map(memo.get, words))
        missing = list(itertools.compress(itertools.count(), map(operator.not_, got)))
        if missing:
            new = list(dict.fromkeys(map(words.__getitem__, missing)))
            strings = list(map(_utf8_of, new))
            if batch is None:
                batch = _batch.StringBatch(dictionary._buffer_size, _WORDS_PER_LOOKUP,
                                           dictionary._batch_bytes)
            analyses: list[tuple] = []
            for start in range(0, len(strings), _WORDS_PER_LOOKUP):
                analyses += dictionary._strings_of(batch, flag,
                                                   strings[start:start + _WORDS_PER_LOOKUP], tuple)
            memo.update(zip(new, zip(strings, analyses)))
            for i in missing:
                got[i] = memo[words[i]]
        records += got
    return records


def _records(dictionary: Dictionary, items: Iterable[Text], mode: str, text: bool,
             memo: _Memo) -> list[tuple[Text, tuple]]:
    # Decision: each distinct token is looked up once per partition (memo
    # lives as long as the partition's task) and its analyses shared by its
    # repetitions: running text repeats its words (a few thousand make up
    # most of it), and a dict hit costs far less than a lookup through the
    # binding. So the memo is bounded by the partition and never outlives a
    # dictionary.
    found: list[Text] = []
    if text:
        pieces = list(items)
        try:
            # All str, the usual: one run of text with a line end between
            # items (no token crosses one), cut in one pass.
            data = "\n".join(pieces).encode("utf-8", "surrogatepass")
        except TypeError:
            data = None
        if data is not None:
            return _text_records(dictionary, data, bytes([MODES[mode]]), memo.records)
        for item in pieces:
            found.extend(_split(item, dictionary))
    else:
        found = list(items)
    analyses_memo = memo.analyses
    # The partition's new str tokens in one pass of the batch lookup.
    new = [token for token in dict.fromkeys(found)
           if type(token) is str and token not in analyses_memo]
    for token, analyses in dictionary.lookup_many(new, mode):
        analyses_memo[token] = tuple(analyses)
    try:
        return list(zip(found, map(analyses_memo.__getitem__, found)))
    except (KeyError, TypeError):
        pass  # bytes tokens, or what no lookup takes
    out: list[tuple[Text, tuple]] = []
    for token in found:
        analyses = analyses_memo.get(token)
        if analyses is None:  # bytes, or what no lookup takes (it raises)
            analyses = analyses_memo[token] = _lookup(dictionary, token, mode)
        out.append((token, analyses))
    return out


def analyse_partition(items: Iterable[Text], dictionary_path: str, mode: str = "exact",
                      text: bool = False) -> list[tuple[Text, tuple]]:
    """The (token, analyses) records of one partition, with this process's
    copy of the dictionary: what analyse_bag runs on each partition, usable
    on its own (a single-process run gives the same records)."""
    _check_mode(mode)
    dictionary = _dictionary(os.fspath(dictionary_path))
    _count_partition()
    return _records(dictionary, items, mode, text, _Memo())


# ----------------------------------------------------------------- counts
# Words a batch lookup: their answers' counts stay in the processor's cache.
_WORDS_PER_CALL = 4096
_count_found = _native.lib.fsa_count_found


def _query_bytes(word: Text) -> bytes:
    """The UTF-8 query for a token, or one that finds nothing when no query
    can hold it (a NUL, a lone surrogate), as a lookup of it finds nothing."""
    if isinstance(word, str):
        try:
            word = word.encode("utf-8")
        except UnicodeEncodeError:
            return _batch.REFUSED_QUERY
    return _batch.REFUSED_QUERY if b"\0" in word else bytes(word)


def _found(dictionary: Dictionary, words: list, flag: bytes, memo: dict,
           batch: _batch.StringBatch) -> int:
    """How many of words (UTF-8 bytes, or str) the dictionary finds (a word
    found has at least one analysis), each distinct word looked up once and
    its answer kept in memo (word -> 1 or 0). No Python step per word: the
    lookups go many to a call, and the counting runs in C."""
    new = list(itertools.filterfalse(memo.__contains__, dict.fromkeys(words)))
    for start in range(0, len(new), _WORDS_PER_CALL):
        chunk = new[start:start + _WORDS_PER_CALL]
        try:
            joined = b"\0".join(chunk) + b"\0"  # bytes words, the usual
            if joined.count(b"\0") != len(chunk):
                joined = None
        except TypeError:
            joined = None
        if joined is None:  # str words, or a NUL inside one: one by one
            joined = b"".join(_query_bytes(word) + b"\0" for word in chunk)
        done = 0
        while done < len(chunk):
            dictionary._busy.append(None)
            try:
                answered = _batch._find_many(dictionary._checked_handle(), joined,
                                               len(chunk) - done, flag, b"\0", batch.array,
                                               batch.size, batch.counts, batch.written_ref)
            finally:
                dictionary._busy.pop()
            if answered == 0:
                raise RuntimeError("fsa_find_many answered no word")
            counts = batch.counts_view[:answered].tolist()
            memo.update(zip(chunk[done:done + answered], map(bool, counts)))
            done += answered
            if done < len(chunk):
                at = 0
                for _ in range(answered):
                    at = joined.index(b"\0", at) + 1
                joined = joined[at:]
    return sum(map(memo.__getitem__, words))


def _count(dictionary: Dictionary, items: Iterable[Text], mode: str, text: bool
           ) -> tuple[int, int]:
    flag = bytes([MODES[mode]])
    if not text:
        batch = _batch.StringBatch(dictionary._buffer_size, _WORDS_PER_CALL)
        memo: dict = {}
        words = list(items)
        if not all(map(isinstance, words, itertools.repeat((str, bytes)))):
            bad = next(w for w in words if not isinstance(w, (str, bytes)))
            raise TypeError(f"a token must be a str or bytes, not {type(bad).__name__}")
        # Each distinct token looked up once, many to a call.
        return len(words), _found(dictionary, words, flag, memo, batch)
    # The partition's text as one run of UTF-8: a line end between items
    # (tokens never cross one), cut and looked up by the library in one call.
    pieces = list(items)
    try:
        data = "\n".join(pieces).encode("utf-8", "surrogatepass")  # all str, the usual
    except TypeError:
        for item in pieces:
            if not isinstance(item, (str, bytes, bytearray, memoryview)):
                raise TypeError(f"running text must be a str or bytes, not {type(item).__name__}"
                                ) from None
        data = b"\n".join(item.encode("utf-8", "surrogatepass") if isinstance(item, str)
                          else bytes(item) for item in pieces)
    words, found = ctypes.c_size_t(), ctypes.c_size_t()
    buffer = dictionary._thread_buffer()
    dictionary._busy.append(None)
    try:
        if _count_found(dictionary._checked_handle(), data, len(data), flag, buffer, len(buffer),
                        ctypes.byref(words), ctypes.byref(found)) != 0:
            raise RuntimeError("fsa_count_found refused the call")
    finally:
        dictionary._busy.pop()
    return words.value, found.value


def count_partition(items: Iterable[Text], dictionary_path: str, mode: str = "exact",
                    text: bool = False) -> list[tuple[int, int]]:
    """[(tokens, tokens found)] of one partition: what count_bag runs on
    each partition, usable on its own. The tokens are those analyse_partition
    gives; a token found is one with analyses. Builds no record: the
    tokens' bytes go to the library many to a call and only two numbers
    come back."""
    _check_mode(mode)
    dictionary = _dictionary(os.fspath(dictionary_path))
    _count_partition()
    return [_count(dictionary, items, mode, text)]


def count_bag(bag: dask.bag.Bag, dictionary_path: str | os.PathLike[str],
              mode: str = "exact", text: bool = False) -> dask.bag.Bag:
    """A bag of one (tokens, tokens found) pair per partition of bag, read
    as analyse_bag reads it: the coverage of a corpus without a record per
    token. Sum the pairs for the whole: ``count_bag(...).fold(lambda a, b:
    (a[0] + b[0], a[1] + b[1])).compute()``."""
    _check_mode(mode)
    return bag.map_partitions(count_partition, os.fspath(dictionary_path), mode, text)


def analyse_bag(bag: dask.bag.Bag, dictionary_path: str | os.PathLike[str],
                mode: str = "exact", text: bool = False) -> dask.bag.Bag:
    """A bag of (token, analyses) records, in the bag's order.

    Without text, each element of bag is one token; with text=True each is
    running text (a line, a document) cut into tokens as
    ``vorla lookup --text`` does, and the records of all its tokens follow
    one another. analyses is a tuple of what Dictionary.lookup gives (empty
    when the token is not found); str elements give str, bytes elements
    bytes.
    mode is one of vorla.MODES. Lazy, as every bag operation: nothing is
    loaded until the bag is computed.
    """
    _check_mode(mode)
    return bag.map_partitions(analyse_partition, os.fspath(dictionary_path), mode, text)


def _analyse_frame(frame: Any, column: str, dictionary_path: str, mode: str, text: bool,
                   out: str) -> Any:
    import pandas

    dictionary = _dictionary(dictionary_path)
    _count_partition()
    memo = _Memo()
    cells: list = []
    for value in frame[column]:
        # Decision: a missing value (None, NaN, pandas.NA) has no analyses,
        # as an empty token has none; other non-text values are an error.
        if not isinstance(value, (str, bytes)) and pandas.isna(value):
            cells.append(())
        elif text:
            cells.append(_records(dictionary, (value,), mode, True, memo))
        else:
            cells.append(_records(dictionary, (value,), mode, False, memo)[0][1])
    return frame.assign(**{out: pandas.Series(cells, index=frame.index, dtype=object)})


def analyse_column(df: Any, column: str, dictionary_path: str | os.PathLike[str],
                   mode: str = "exact", text: bool = False, out: str = "analyses") -> Any:
    """df (a Dask dataframe) with a column out added (or replaced).

    Without text, each cell of column is a token and the new cell is its
    tuple of analyses; with text=True each cell is running text and the new
    cell is the list of (token, analyses) records of its tokens. Missing
    values get an empty tuple.
    """
    _check_mode(mode)
    if column not in df.columns:
        raise KeyError(f"no column {column!r} in the dataframe")
    meta = {**df.dtypes.to_dict(), out: object}
    return df.map_partitions(_analyse_frame, column, os.fspath(dictionary_path), mode, text,
                             out, meta=meta)


def analyse_block(data: bytes, dictionary_path: str, mode: str = "exact"
                  ) -> list[tuple[str, tuple]]:
    """The (token, analyses) records of a block of UTF-8 text (bytes, e.g.
    a stretch of a file): what analyse_files runs on each block, the records
    analyse_partition gives for the block's lines with text=True. The block
    goes to the library whole: no Python object per line or per token, one
    record per distinct word. Raises UnicodeDecodeError when a token's bytes
    are not UTF-8."""
    _check_mode(mode)
    dictionary = _dictionary(os.fspath(dictionary_path))
    _count_partition()
    return _text_records(dictionary, bytes(data), bytes([MODES[mode]]), {})


def analyse_files(paths: Any, dictionary_path: str | os.PathLike[str], mode: str = "exact",
                  blocksize: int | str | None = "64MiB") -> dask.bag.Bag:
    """A bag of the (token, analyses) records of the running text in the
    UTF-8 files paths (a path, a glob such as "corpus/*.txt", or a list of
    them; any place dask.bytes.read_bytes reads), in the files' order: the
    records of ``analyse_bag(dask.bag.read_text(paths), ..., text=True)``,
    without a Python string per line.

    Each partition is a block of about blocksize bytes of one file (None:
    a whole file a partition), cut at a line end so that no token is split.
    mode is one of vorla.MODES. Lazy: nothing is read or loaded until the
    bag is computed.
    """
    _check_mode(mode)
    import dask
    from dask.bytes import read_bytes

    _, blocks = read_bytes(paths, delimiter=b"\n", blocksize=blocksize, sample=False)
    path = os.fspath(dictionary_path)
    parts = [dask.delayed(analyse_block, pure=True)(block, path, mode)
             for file_blocks in blocks for block in file_blocks]
    return dask.bag.from_delayed(parts)


# ---------------------------------------------------- sending the file
class DictionaryFile(WorkerPlugin):
    """A worker plugin that gives every worker, present and future, its own
    copy of a dictionary file, used wherever the tasks name that path.

    The file is read here, once, and travels with the plugin (the scheduler
    keeps it for workers that join later); each worker writes it into its
    local directory. Register with ``upload_dictionary(client, path)``.
    """

    def __init__(self, path: str | os.PathLike[str]) -> None:
        if WorkerPlugin is object:
            raise ImportError("vorla.dask.DictionaryFile needs distributed "
                              "(Debian: python3-distributed)")
        self.path = os.fspath(path)
        with open(self.path, "rb") as file:
            self.data = file.read()
        self.name = "vorla-dictionary:" + self.path

    def setup(self, worker: Any) -> None:
        directory = os.path.join(worker.local_directory, "vorla-dictionaries")
        os.makedirs(directory, exist_ok=True)
        # The content's digest in the name: a changed file sent again lands
        # in a new file, which the cache sees as a different dictionary.
        digest = hashlib.sha256(self.data).hexdigest()[:16]
        local = os.path.join(directory, f"{digest}-{os.path.basename(self.path)}")
        if not os.path.isfile(local):
            partial = f"{local}.{os.getpid()}.{threading.get_ident()}.part"
            with open(partial, "wb") as file:
                file.write(self.data)
            os.replace(partial, local)
        # This worker's copy of the plugin need not keep the bytes.
        self.data = b""
        with _lock:
            _uploaded[self.path] = local


def upload_dictionary(client: Any, path: str | os.PathLike[str]) -> None:
    """Sends the dictionary file at path to every worker of client, and to
    workers that join later; tasks that name path then use the copy."""
    plugin = DictionaryFile(path)
    register = getattr(client, "register_plugin", None) or client.register_worker_plugin
    register(plugin, name=plugin.name)
