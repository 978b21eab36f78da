"""Guessing through the binding: Dictionary(path, guesser=...) and guess()."""

from __future__ import annotations

import unittest

import vorla
from support import TempDir

LINES = [
    ("lasu", "las", "N:gen"), ("nosu", "nos", "N:gen"), ("nosem", "nos", "N:ins"),
    ("Adama", "Adam", "NP:gen"), ("Jana", "Jan", "NP:gen"), ("konia", "koń", "M:gen"),
]


class Guessing(TempDir):
    def setUp(self) -> None:
        super().setUp()
        self.words = self.build("words", LINES, 2)
        self.guesser = self.build("guess", LINES, 2, "--guesser")

    def test_guesses_come_best_first_with_scores(self) -> None:
        with vorla.Dictionary(self.words, guesser=self.guesser) as d:
            got = d.guess("glosu")
            self.assertEqual((got[0].lemma, got[0].tags, got[0].how), ("glos", "N:gen", "guess"))
            self.assertEqual(got[0].form, "glosu")
            scores = [g.score for g in got]
            self.assertEqual(scores, sorted(scores, reverse=True))
            self.assertTrue(all(0 < s <= 1 for s in scores))
            self.assertEqual(d.guess("Romana", 1)[0].lemma, "Roman")
            self.assertEqual(d.guess("xkonia")[0].lemma, "xkoń")  # letters outside ASCII
            self.assertEqual(len(d.guess("glosu", 1)), 1)
            # A count past a C int (it wrapped to a negative one) or past the
            # tool's 1000 gives every guess there is.
            every = d.guess("glosu", 1000)
            for count in (2**31, 2**32 + 1, 10**30):
                self.assertEqual(d.guess("glosu", count), every)
            self.assertEqual(d.guess("ko€"), [])
            self.assertEqual(d.lookup("lasu"), ["las:N:gen"])
            # analyse: found words as found, never guessed; the others guessed.
            self.assertEqual([a.how for a in d.analyse("lasu")], ["as-written"])
            self.assertEqual(d.analyse("glosu"), got)
            self.assertEqual(list(d.analyse_many(["lasu", "glosu"])),
                             [("lasu", d.analyse("lasu")), ("glosu", got)])
        with vorla.Dictionary(self.words) as plain:
            self.assertEqual(plain.analyse("glosu"), [])

    def test_a_guesser_alone_and_closing(self) -> None:
        g = vorla.Dictionary(self.guesser)
        self.assertEqual(g.guess("glosem")[0].lemma, "glos")
        d = vorla.Dictionary(self.words, guesser=self.guesser)
        d.close()
        self.assertTrue(d.guesser.closed)
        with self.assertRaises(ValueError):
            d.guess("glosu")
        with self.assertRaises(ValueError):
            g.guess("glosu", 0)
        g.close()

    def test_what_is_never_guessed_and_capitals(self) -> None:
        with vorla.Dictionary(self.words, guesser=self.guesser) as d:
            for token in ["2", "2024", "601-234-567", "3.14"]:
                self.assertEqual(d.guess(token), [], token)
                self.assertEqual(d.analyse(token), [], token)
            self.assertEqual(list(d.analyse_many(["2024", "15"])), [("2024", []), ("15", [])])
            # A capitalised common word: the lower-case lemma first.
            self.assertEqual(d.guess("Glosem")[0].lemma, "glos")

    def test_wrong_kinds(self) -> None:
        # Nothing to guess with: an error, not an empty list.
        with vorla.Dictionary(self.words) as plain:
            with self.assertRaises(ValueError) as caught:
                plain.guess("glosu")
            self.assertIn("no guesser was given", str(caught.exception))
        # An analyser given as the guesser.
        with self.assertRaises(vorla.DictionaryError) as refused:
            vorla.Dictionary(self.words, guesser=self.words)
        self.assertEqual(refused.exception.status, vorla.WRONG_KIND)
        self.assertNotEqual(vorla.WRONG_KIND, vorla.DAMAGED)
        self.assertIn("is an analyser, not a guesser", refused.exception.message)

    def test_a_guesser_that_cannot_load(self) -> None:
        with self.assertRaises(vorla.DictionaryError):
            vorla.Dictionary(self.words, guesser=str(self.tmp / "missing.dict"))


if __name__ == "__main__":
    unittest.main()
