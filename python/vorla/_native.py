"""The C entry points of libvorla.so.0, declared for ctypes.

Every function gets its argument and result types: without them ctypes passes
and returns C ints, which would cut the 64-bit object pointers in half.
"""

from __future__ import annotations

import ctypes
import os
from pathlib import Path

SONAME = "libvorla.so.0"

# Decision: when no $VORLA_LIBRARY names the library and no copy lies beside
# the package, the dynamic loader's own search runs first (LD_LIBRARY_PATH,
# the ld.so cache, /lib, /usr/lib); /usr/local/lib follows because the
# loader only finds it there after ldconfig, which a fresh `cmake --install`
# does not run.
_SYSTEM_FALLBACKS = ("/usr/local/lib/" + SONAME, "/usr/local/lib64/" + SONAME)


class FsaFigures(ctypes.Structure):
    """Mirror of struct fsa_figures in vorla.h: same fields, order and C types."""

    _fields_ = [
        ("type", ctypes.c_int),
        ("version_minor", ctypes.c_uint),
        ("max_result", ctypes.c_uint),
        ("max_results_count", ctypes.c_uint),
        ("max_results_size", ctypes.c_uint),
        ("goto_length", ctypes.c_int),
        ("image_bytes", ctypes.c_ulonglong),
        ("has_prefix_branch", ctypes.c_int),
        ("has_stem_branch", ctypes.c_int),
        ("nodes", ctypes.c_ulonglong),
        ("arcs", ctypes.c_ulonglong),
        ("entries", ctypes.c_ulonglong),
        ("longest_path", ctypes.c_int),
    ]


class FsaToken(ctypes.Structure):
    """Mirror of struct fsa_token in vorla.h."""

    _fields_ = [
        ("start", ctypes.c_size_t),
        ("end", ctypes.c_size_t),
        ("kind", ctypes.c_int),
        ("flags", ctypes.c_int),
    ]


class FsaRecord(ctypes.Structure):
    """Mirror of struct fsa_record in vorla.h: same fields, order and C types.
    The batch iterators read records in bulk by these offsets (_records.py)."""

    _fields_ = [
        ("form", ctypes.c_char_p),
        ("lemma", ctypes.c_char_p),
        ("tags", ctypes.c_char_p),
        ("label", ctypes.c_char_p),
        ("prefix", ctypes.c_char_p),
        ("stem", ctypes.c_char_p),
        ("how", ctypes.c_int),
        ("score", ctypes.c_double),
    ]


class FsaWordAnswer(ctypes.Structure):
    """Mirror of struct fsa_word_answer in vorla.h."""

    _fields_ = [("first", ctypes.c_int), ("count", ctypes.c_int), ("stopped", ctypes.c_int)]


def _declare(lib: ctypes.CDLL) -> None:
    fsa_p = ctypes.c_void_p
    char_buffer = ctypes.POINTER(ctypes.c_char)
    prototypes = {
        "fsa_new": (fsa_p, [ctypes.c_char_p]),
        "fsa_new_quiet": (fsa_p, [ctypes.c_char_p, char_buffer, ctypes.c_size_t]),
        "fsa_state": (ctypes.c_int, [fsa_p]),
        "fsa_dictionary_type": (ctypes.c_int, [fsa_p]),
        "fsa_delete": (None, [fsa_p]),
        "fsa_buffer_size": (ctypes.c_uint, [fsa_p]),
        "fsa_find": (ctypes.c_int, [fsa_p, ctypes.c_char_p, char_buffer, ctypes.c_char]),
        "fsa_find_flagged": (ctypes.c_int, [fsa_p, ctypes.c_char_p, char_buffer, ctypes.c_char,
                                            ctypes.POINTER(ctypes.c_int)]),
        "fsa_verify": (ctypes.c_int, [fsa_p]),
        "fsa_inspect": (ctypes.c_int, [fsa_p, ctypes.POINTER(FsaFigures)]),
        "fsa_next_token": (ctypes.c_int, [fsa_p, ctypes.c_char_p, ctypes.c_size_t,
                                          ctypes.c_size_t, ctypes.POINTER(FsaToken)]),
        "fsa_next_tokens": (ctypes.c_size_t, [fsa_p, ctypes.c_char_p, ctypes.c_size_t,
                                              ctypes.c_size_t, ctypes.POINTER(FsaToken),
                                              ctypes.c_size_t]),
        "fsa_next_words": (ctypes.c_size_t, [fsa_p, ctypes.c_char_p, ctypes.c_size_t,
                                             ctypes.c_size_t, char_buffer, ctypes.c_size_t,
                                             ctypes.POINTER(ctypes.c_size_t),
                                             ctypes.POINTER(ctypes.c_size_t)]),
        "fsa_count_found": (ctypes.c_int, [fsa_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char,
                                           char_buffer, ctypes.c_size_t,
                                           ctypes.POINTER(ctypes.c_size_t),
                                           ctypes.POINTER(ctypes.c_size_t)]),
        "fsa_records_buffer_size": (ctypes.c_size_t, [fsa_p]),
        "fsa_find_records": (ctypes.c_int, [fsa_p, ctypes.c_char_p, ctypes.c_char, ctypes.c_void_p,
                                            ctypes.c_size_t,
                                            ctypes.POINTER(ctypes.POINTER(FsaRecord)),
                                            ctypes.POINTER(ctypes.c_int)]),
        "fsa_check_integrity": (ctypes.c_int, [fsa_p, char_buffer, ctypes.c_size_t]),
        "fsa_metadata_count": (ctypes.c_size_t, [fsa_p]),
        "fsa_metadata_pair": (
            ctypes.c_int,
            [fsa_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_char_p)],
        ),
        # The records pointer of the batch call comes back as a plain address
        # (c_void_p by reference): the binding reads the array by its offset.
        "fsa_find_records_many": (ctypes.c_size_t, [fsa_p, ctypes.c_char_p, ctypes.c_size_t,
                                                    ctypes.c_char, char_buffer, ctypes.c_size_t,
                                                    ctypes.POINTER(ctypes.c_void_p),
                                                    ctypes.POINTER(FsaWordAnswer)]),
        # Generation, many queries a call ("lemma\ttags\0", or "lemma\0"):
        # the records as fsa_find_records_many gives them.
        "fsa_generate_many": (ctypes.c_size_t, [fsa_p, ctypes.c_char_p, ctypes.c_size_t,
                                                ctypes.c_char, ctypes.c_int, char_buffer,
                                                ctypes.c_size_t, ctypes.POINTER(ctypes.c_void_p),
                                                ctypes.POINTER(FsaWordAnswer)]),
        # The plain lookups of many words: their result lists one after the
        # other, each closed by a separator byte, a count a word (lookup_many).
        "fsa_find_many": (ctypes.c_size_t, [fsa_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char,
                                            ctypes.c_char, char_buffer, ctypes.c_size_t,
                                            ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_size_t)]),
        "fsa_guess": (ctypes.c_int, [fsa_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p,
                                     ctypes.c_size_t, ctypes.POINTER(ctypes.POINTER(FsaRecord)),
                                     ctypes.POINTER(ctypes.c_int)]),
        "fsa_guess_buffer_size": (ctypes.c_size_t, [ctypes.c_int]),
    }
    for name, (restype, argtypes) in prototypes.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes
    # fsa_find_records once more (lib[...] makes a separate function object),
    # with the records pointer as a plain address: the way the records
    # reader takes it, without a ctypes pointer object to cast per call.
    raw = lib["fsa_find_records"]
    raw.restype = ctypes.c_int
    raw.argtypes = [fsa_p, ctypes.c_char_p, ctypes.c_char, char_buffer, ctypes.c_size_t,
                    ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_int)]
    lib.fsa_find_records_address = raw


def _candidates() -> list[tuple[str, bool]]:
    """Where to look for the library, in order: (name, must_load)."""
    # Decision: a copy carried beside the package (a wheel's) comes first,
    # even before $VORLA_LIBRARY: it is the library these declarations were
    # built with, and a variable left over from other work must not swap in
    # an older one that lacks an entry point.
    bundled = Path(__file__).resolve().parent / SONAME
    if bundled.is_file():
        return [(str(bundled), True)]
    explicit = os.environ.get("VORLA_LIBRARY")
    if explicit:
        # Decision: a library named by $VORLA_LIBRARY is then the only one
        # tried; falling back to another copy would hide the
        # misconfiguration (and let the build tree's tests run against an
        # installed library).
        return [(explicit, True)]
    found = [(str(bundled), False)]
    found.append((SONAME, False))
    found.extend((path, False) for path in _SYSTEM_FALLBACKS)
    return found


def _load() -> tuple[ctypes.CDLL, str]:
    tried: list[str] = []
    for name, must_load in _candidates():
        if not must_load and os.sep in name and not os.path.exists(name):
            tried.append(f"{name}: no such file")
            continue
        try:
            lib = ctypes.CDLL(name)
            _declare(lib)
        except (OSError, AttributeError) as error:
            if must_load:
                what = "named by $VORLA_LIBRARY" if name == os.environ.get(
                    "VORLA_LIBRARY") else "carried beside the package"
                raise ImportError(f"vorla: cannot load the library {what} ({name}): {error}"
                                  ) from error
            tried.append(f"{name}: {error}")
            continue
        return lib, _library_file(lib, name)
    raise ImportError(
        "vorla: cannot load " + SONAME + "; install the library (cmake --install) or set "
        "$VORLA_LIBRARY to its path. Tried:\n  " + "\n  ".join(tried)
    )


class _DlInfo(ctypes.Structure):
    _fields_ = [
        ("dli_fname", ctypes.c_char_p),
        ("dli_fbase", ctypes.c_void_p),
        ("dli_sname", ctypes.c_char_p),
        ("dli_saddr", ctypes.c_void_p),
    ]


def _library_file(lib: ctypes.CDLL, name: str) -> str:
    """The file the library was loaded from; asks the dynamic loader (dladdr)
    when it was loaded by its soname."""
    if os.sep in name:
        return os.path.realpath(name)
    try:
        process = ctypes.CDLL(None)
        dladdr = process.dladdr
        dladdr.restype = ctypes.c_int
        dladdr.argtypes = [ctypes.c_void_p, ctypes.POINTER(_DlInfo)]
        info = _DlInfo()
        address = ctypes.cast(lib.fsa_new, ctypes.c_void_p).value
        if dladdr(address, ctypes.byref(info)) and info.dli_fname:
            return os.path.realpath(os.fsdecode(info.dli_fname))
    except (OSError, AttributeError):
        pass
    return name


lib, library_path = _load()
