"""The warning for an answer the library cut short."""

from __future__ import annotations

import warnings

from ._records import STOPPED_FULL


class IncompleteAnswerWarning(UserWarning):
    """An answer came back cut short: the list holds the first analyses
    (or forms, or guesses) only. Either the dictionary's header leaves too
    little room for the answer (``stopped & 1``, fsa_stopped_full), or the
    lookup spent its allowance of arcs (``stopped & 2``, fsa_stopped_arcs).
    ``word`` is the word looked up and ``stopped`` the library's bits.

    Turn it into an error with
    ``warnings.simplefilter("error", vorla.IncompleteAnswerWarning)``.
    """

    def __init__(self, message: str, word: str, stopped: int) -> None:
        super().__init__(message)
        self.word = word
        self.stopped = stopped


def warn(what: str, word: str, stopped: int, stacklevel: int,
         spent: str = "the lookup reached its limit of arcs") -> None:
    """Warns that what ("the analyses of 'ženou' are") is incomplete, in the
    vorla tool's words (spent: why, for a spent allowance); stacklevel
    counts from the caller of warn."""
    reason = "no room for more" if stopped & STOPPED_FULL else spent
    message = f"{what} incomplete ({reason})"
    warnings.warn(IncompleteAnswerWarning(message, word, stopped), stacklevel=stacklevel + 1)


def warn_analyses(word: str, stopped: int, stacklevel: int) -> None:
    warn(f"the analyses of '{word}' are", word, stopped, stacklevel + 1)
