"""vorla: morphological dictionary lookup from Python.

A pure-Python binding over the C interface of libvorla.so.0 (ctypes)::

    import vorla
    with vorla.Dictionary("cs.dict") as d:
        d.lookup("kočka")            # ['kočka:...', ...]
        d.lookup("Kocka", "accents-case")
        d.analyse("ženy")            # [Analysis(form='ženy', lemma='žena', tags='Z7', how='as-written', ...)]
    with vorla.Generator("cs-gen.dict") as g:
        g.generate("kočka", "N?")    # [('kočka', 'N1'), ...]

The library is the copy beside this package (a wheel carries one), else the
one $VORLA_LIBRARY names, else the system's libvorla.so.0 (see
``library_path``).
"""

from ._dictionary import (
    DAMAGED,
    FAULTS,
    KNOWN_TYPES,
    MODES,
    TRUNCATED,
    UNSUPPORTED_TYPE,
    Dictionary,
    DictionaryError,
    default_dictionary,
    sample_dictionary_candidates,
)
from ._generator import WRONG_KIND, Generator, compile_pattern
from ._incomplete import IncompleteAnswerWarning
from ._native import library_path
from ._records import HOW, Analysis

__version__ = "0.1.0"

__all__ = [
    "HOW",
    "Analysis",
    "DAMAGED",
    "FAULTS",
    "KNOWN_TYPES",
    "MODES",
    "TRUNCATED",
    "UNSUPPORTED_TYPE",
    "Dictionary",
    "DictionaryError",
    "Generator",
    "IncompleteAnswerWarning",
    "WRONG_KIND",
    "compile_pattern",
    "default_dictionary",
    "library_path",
    "sample_dictionary_candidates",
]
