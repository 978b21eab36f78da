"""vorla: morphological dictionary lookup from Python.

A pure-Python binding over the C interface of libvorla.so.0 (ctypes)::

    import vorla
    with vorla.Dictionary("cs.dict") as d:
        d.lookup("kočka")            # ['kočka:...', ...]
        d.lookup("Kocka", "accents-case")

The library is found through $VORLA_LIBRARY, else a copy beside this package,
else the system's libvorla.so.0 (see ``library_path``).
"""

from ._dictionary import (
    FAULTS,
    KNOWN_TYPES,
    MODES,
    UNSUPPORTED_TYPE,
    Dictionary,
    DictionaryError,
    Guess,
    default_dictionary,
    sample_dictionary_candidates,
)
from ._native import library_path

__version__ = "0.1.0"

__all__ = [
    "FAULTS",
    "KNOWN_TYPES",
    "MODES",
    "UNSUPPORTED_TYPE",
    "Dictionary",
    "DictionaryError",
    "Guess",
    "default_dictionary",
    "library_path",
    "sample_dictionary_candidates",
]
