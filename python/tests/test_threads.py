"""One Dictionary shared by threads: the same answers as one thread, and a
close() while other threads look up ends their lookups with ValueError,
never under a running library call."""

from __future__ import annotations

import itertools
import threading
import unittest

import vorla
from support import TempDir, folding_chain

SYLLABLES = ["ka", "če", "lo", "ří", "mú", "ža", "ně", "ťo", "di", "ľu"]
FORMS = ["".join(parts) for parts in itertools.product(SYLLABLES, repeat=3)]
WORDS = [(form, form[:-1] + "a", f"T{i % 7}") for i, form in enumerate(FORMS)]
# Hits, case and accent variants, misses and refused words, in every mode.
QUERIES = [(query, mode)
           for form in FORMS[::3]
           for query in (form, form.upper(), form.replace("č", "c").replace("ř", "r"), form + "x",
                         form + "ж")
           for mode in vorla.MODES]
THREADS = 8


class SharedDictionary(TempDir):
    def setUp(self) -> None:
        super().setUp()
        self.dictionary = vorla.Dictionary(self.build("syllables", WORDS, 2))
        self.addCleanup(self.dictionary.close)

    def test_threads_give_the_answers_of_one(self) -> None:
        expected = [self.dictionary.lookup(query, mode) for query, mode in QUERIES]
        self.assertTrue(any(expected) and not all(expected))
        answers: list[list[list[str]] | BaseException | None] = [None] * THREADS
        start = threading.Barrier(THREADS)

        def work(index: int) -> None:
            try:
                start.wait()
                # Each thread walks the queries from its own place, half of
                # them through lookup_many.
                shift = index * len(QUERIES) // THREADS
                order = list(range(shift, len(QUERIES))) + list(range(shift))
                got: dict[int, list[str]] = {}
                for position in order:
                    query, mode = QUERIES[position]
                    if index % 2:
                        got[position] = next(self.dictionary.lookup_many([query], mode))[1]
                    else:
                        got[position] = self.dictionary.lookup(query, mode)
                answers[index] = [got[position] for position in range(len(QUERIES))]
            except BaseException as error:  # reported below
                answers[index] = error

        threads = [threading.Thread(target=work, args=(i,)) for i in range(THREADS)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for index, answer in enumerate(answers):
            with self.subTest(thread=index):
                self.assertEqual(answer, expected)


class CloseUnderLookups(TempDir):
    def test_close_while_threads_look_up(self) -> None:
        # Lookups that stay long in the library, so that close() meets some
        # in the middle of their library call.
        dictionary = vorla.Dictionary(self.write("chain.dict", folding_chain(20)))
        query = "a" * 20 + "x"
        self.assertEqual(dictionary.lookup("a" * 20, "as-written"), ["a" * 20])
        outcomes: list[str] = []
        looking_up = threading.Semaphore(0)

        def work() -> None:
            try:
                answered = 0
                while True:
                    if dictionary.lookup(query, "accents") != []:
                        outcomes.append("wrong answer")
                        return
                    answered += 1
                    if answered == 1:
                        looking_up.release()
            except ValueError as error:
                outcomes.append("closed" if "closed" in str(error) and answered else repr(error))
            except BaseException as error:
                outcomes.append(repr(error))

        threads = [threading.Thread(target=work) for _ in range(THREADS)]
        for thread in threads:
            thread.start()
        # Close only once every thread is in its loop of lookups.
        for _ in threads:
            looking_up.acquire()
        dictionary.close()
        for thread in threads:
            thread.join()
        self.assertEqual(outcomes, ["closed"] * THREADS)


if __name__ == "__main__":
    unittest.main()
