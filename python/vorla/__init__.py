"""vorla: morphological dictionary lookup from Python.

A pure-Python binding over the C interface of libvorla.so.0 (ctypes)::

    import vorla
    with vorla.Dictionary("cs.dict") as d:
        d.lookup("kočka")            # ['kočka:...', ...]
        d.lookup("Kocka", "accents-case")
        d.analyse("ženy")            # [Analysis(form='ženy', lemma='žena', tags='Z7', how='as-written', ...)]

The library is the copy beside this package (a wheel carries one), else the
one $VORLA_LIBRARY names, else the system's libvorla.so.0 (see
``library_path``).
"""

from ._dictionary import (
    FAULTS,
    KNOWN_TYPES,
    MODES,
    UNSUPPORTED_TYPE,
    Dictionary,
    DictionaryError,
    default_dictionary,
    sample_dictionary_candidates,
)
from ._native import library_path
from ._records import HOW, Analysis

__version__ = "0.1.0"

__all__ = [
    "HOW",
    "Analysis",
    "FAULTS",
    "KNOWN_TYPES",
    "MODES",
    "UNSUPPORTED_TYPE",
    "Dictionary",
    "DictionaryError",
    "default_dictionary",
    "library_path",
    "sample_dictionary_candidates",
]
