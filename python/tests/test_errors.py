"""Failed loads, refused dictionaries, closed dictionaries and wrong
arguments: each raises a clear Python error and never reaches the library
with something it cannot take."""

from __future__ import annotations

import os
from pathlib import Path
import unittest

import vorla
from support import TempDir, captured_stderr, empty_dictionary, header

# (what, file contents or None for no file, status, text the message holds)
LOAD_FAILURES = [
    ("missing file", None, 2, "Cannot open dictionary file"),
    ("shorter than the header", header()[:11], 4, "Cannot read a signature"),
    ("bad magic number", empty_dictionary(magic=b"\\fsb"), 5, "bad magic number"),
    ("format version 2", empty_dictionary(format_version=2), 6, "(2 instead of 1)"),
    ("format version byte 0xFF", empty_dictionary(format_version=-1), 6, "(-1 instead of 1)"),
    ("automaton version 4", empty_dictionary(automaton_version=4), 61, "(4 instead of 5)"),
    ("goto_length 0", header(goto_length=0) + bytes(8), 8, "goto_length outside 1..8"),
    ("goto_length 9", header(goto_length=9) + bytes(20), 8, "goto_length outside 1..8"),
    ("image shorter than the start arc", header(goto_length=3) + bytes(7), 9, "too short"),
    ("results size wraps", empty_dictionary(max_results_size=0xFFFFFFFF), 10, "too large"),
    ("results size above the cap", empty_dictionary(max_results_size=16777217), 11, "cap"),
]


class LoadFailures(TempDir):
    def test_status_and_the_loaders_own_line(self) -> None:
        for what, contents, status, text in LOAD_FAILURES:
            with self.subTest(what):
                path = str(self.tmp / "absent.dict") if contents is None else self.write(
                    what.replace(" ", "_") + ".dict", contents)
                with captured_stderr() as stderr:
                    with self.assertRaises(vorla.DictionaryError) as caught:
                        vorla.Dictionary(path)
                error = caught.exception
                self.assertEqual(error.status, status)
                self.assertIn(text, str(error))
                self.assertIn(path, str(error))
                self.assertEqual(error.path, path)
                # Raised once, printed never, in the wording of the loud load.
                self.assertEqual(stderr, [])
                with captured_stderr() as loud:
                    vorla._native.lib.fsa_delete(vorla._native.lib.fsa_new(os.fsencode(path)))
                self.assertEqual(loud, [str(error)])

    def test_a_long_file_name_comes_back_whole(self) -> None:
        path = str(self.tmp / ("ž" * 60) / ("x" * 200 + ".dict"))
        with captured_stderr() as stderr, self.assertRaises(vorla.DictionaryError) as caught:
            vorla.Dictionary(path)
        self.assertEqual(str(caught.exception), f"Cannot open dictionary file {path}")
        self.assertEqual(stderr, [])

    def test_directory_is_refused_as_cannot_open(self) -> None:
        with captured_stderr():
            with self.assertRaises(vorla.DictionaryError) as caught:
                vorla.Dictionary(self.tmp)
        self.assertEqual(caught.exception.status, 2)

    def test_unknown_type_is_refused_by_the_loader(self) -> None:
        for dictionary_type in (0, 8, 128, 136, 255):
            with self.subTest(dictionary_type):
                path = self.write(f"type{dictionary_type}.dict",
                                  empty_dictionary(dictionary_type=dictionary_type))
                with captured_stderr() as stderr:
                    with self.assertRaises(vorla.DictionaryError) as caught:
                        vorla.Dictionary(path)
                self.assertEqual(caught.exception.status, vorla.UNSUPPORTED_TYPE)
                self.assertEqual(caught.exception.path, path)
                line = f"Invalid dictionary file (cannot interpret file of type {dictionary_type})"
                self.assertEqual(stderr, [])
                self.assertEqual(str(caught.exception), line)

    def test_path_forms(self) -> None:
        path = self.write("empty.dict", empty_dictionary())
        for given in (path, os.fsencode(path), self.tmp / "empty.dict"):
            with self.subTest(type(given).__name__), vorla.Dictionary(given) as dictionary:
                self.assertEqual(dictionary.path, path)
                self.assertEqual(dictionary.lookup("a"), [])
        with self.assertRaises(ValueError):
            vorla.Dictionary(path + "\0x")
        with self.assertRaises(TypeError):
            vorla.Dictionary(7)  # type: ignore[arg-type]


class ClosedDictionary(TempDir):
    def test_every_call_after_close_raises_value_error(self) -> None:
        dictionary = vorla.Dictionary(self.write("empty.dict", empty_dictionary()))
        # Iterators answer a chunk of words at a time: what they found before
        # the close they may still hand out, the next library call raises.
        many_words = ["a"] + [f"w{i}" for i in range(5000)]
        pending = dictionary.lookup_many(many_words)
        pending_records = dictionary.analyse_many(many_words)
        self.assertEqual(next(pending), ("a", []))
        self.assertEqual(next(pending_records), ("a", []))
        dictionary.close()
        dictionary.close()  # a second close does nothing
        self.assertTrue(dictionary.closed)
        calls = {
            "lookup": lambda: dictionary.lookup("a"),
            "lookup of a word no query expresses": lambda: dictionary.lookup("a\0b"),
            "lookup_bytes": lambda: dictionary.lookup_bytes(b"a"),
            "lookup_many": lambda: dictionary.lookup_many(["a"]),
            "analyse": lambda: dictionary.analyse("a"),
            "analyse of a word no query expresses": lambda: dictionary.analyse("a\0b"),
            "analyse_many": lambda: dictionary.analyse_many(["a"]),
            "an iterator made before close": lambda: list(pending),
            "a records iterator made before close": lambda: list(pending_records),
            "info": lambda: dictionary.info,
            "verify": dictionary.verify,
            "with": lambda: dictionary.__enter__(),
        }
        for what, call in calls.items():
            with self.subTest(what), self.assertRaisesRegex(ValueError, "closed"):
                call()
        self.assertIn("closed", repr(dictionary))

    def test_with_block_closes(self) -> None:
        with vorla.Dictionary(self.write("empty.dict", empty_dictionary())) as dictionary:
            self.assertFalse(dictionary.closed)
        self.assertTrue(dictionary.closed)


class WrongArguments(TempDir):
    def test_words_and_modes(self) -> None:
        with vorla.Dictionary(self.write("empty.dict", empty_dictionary())) as dictionary:
            for one in (dictionary.lookup, dictionary.analyse):
                for word in (b"a", None, 1, ["a"]):
                    with self.subTest(one.__name__, word=word), self.assertRaises(TypeError):
                        one(word)  # type: ignore[arg-type]
                for mode in ("fast", "Exact", "", 0, None, ["exact"]):
                    with self.subTest(one.__name__, mode=mode), self.assertRaises(ValueError):
                        one("a", mode)  # type: ignore[arg-type]
            with self.assertRaises(TypeError):
                dictionary.lookup_bytes(None)  # type: ignore[arg-type]
            # The iterators check the mode when called, each word in its turn.
            for many in (dictionary.lookup_many, dictionary.analyse_many):
                with self.subTest(many.__name__):
                    with self.assertRaises(ValueError):
                        many(["a"], "fast")
                    with self.assertRaises(TypeError):
                        many("a")  # type: ignore[arg-type]
            # A word that is not a str, hashable or not, seen words before it
            # or not, with and without the memo: the words before it are
            # answered, then it raises.
            streams = [["a", 2, "b"], ["a", "a", ["x"], "b"], ["b", "a", "b", None, "a"],
                       [b"a", "a"]]
            for many in (dictionary.lookup_many, dictionary.analyse_many):
                for memo in (1 << 17, 0):
                    for words in streams:
                        with self.subTest(many.__name__, memo=memo, words=words):
                            dictionary._memo_size = memo
                            results = many(words)  # type: ignore[arg-type]
                            stop = next(i for i, w in enumerate(words) if not isinstance(w, str))
                            for word in words[:stop]:
                                self.assertEqual(next(results), (word, []))
                            with self.assertRaises(TypeError):
                                next(results)
            dictionary._memo_size = vorla.Dictionary._memo_size


class DefaultDictionary(TempDir):
    def test_vorla_dictionary_names_the_default(self) -> None:
        path = self.write("named.dict", empty_dictionary())
        saved = os.environ.get("VORLA_DICTIONARY")
        os.environ["VORLA_DICTIONARY"] = path
        try:
            with vorla.Dictionary() as dictionary:
                self.assertEqual(dictionary.path, path)
            os.environ["VORLA_DICTIONARY"] = str(self.tmp / "absent.dict")
            with captured_stderr(), self.assertRaises(vorla.DictionaryError) as caught:
                vorla.Dictionary()
            self.assertEqual(caught.exception.status, 2)
        finally:
            if saved is None:
                os.environ.pop("VORLA_DICTIONARY", None)
            else:
                os.environ["VORLA_DICTIONARY"] = saved


if __name__ == "__main__":
    unittest.main()


class MetadataBlock(TempDir):
    WORDS = [("kočka", "kočka", "N1"), ("psa", "pes", "N4")]

    def test_pairs_and_a_damaged_or_cut_file(self) -> None:
        value = "tab\there\nnew line, ěščř"
        path = self.build("meta", self.WORDS, 2, "--meta", "language=cs",
                          "--meta", "description=" + value)
        with vorla.Dictionary(path) as dictionary:
            metadata = dictionary.metadata
            self.assertEqual(dictionary.lookup("psa"), ["pes:N4"])
        self.assertEqual(metadata["kind"], "analyser")
        self.assertEqual(metadata["entries"], "2")
        self.assertEqual(metadata["language"], "cs")
        self.assertEqual(metadata["description"], value)
        data = Path(path).read_bytes()
        flipped = bytearray(data)
        flipped[30] ^= 0x10
        cases = [("cut in half", data[: len(data) // 2], vorla.TRUNCATED, "truncated"),
                 ("a flipped image byte", bytes(flipped), vorla.DAMAGED, "damaged")]
        for what, contents, status, word in cases:
            with self.subTest(what):
                bad = self.write(what.replace(" ", "_") + ".dict", contents)
                with captured_stderr() as stderr:
                    with self.assertRaises(vorla.DictionaryError) as caught:
                        vorla.Dictionary(bad)
                self.assertEqual(stderr, [], "the check writes nothing itself")
                self.assertEqual(caught.exception.status, status)
                self.assertIn(f"{bad} is {word}: ", str(caught.exception))
                with vorla.Dictionary(bad, check=False) as unchecked:
                    unchecked.lookup("kočka")  # answers something, without crashing

    def test_a_file_without_a_block(self) -> None:
        with vorla.Dictionary(self.write("plain.dict", empty_dictionary())) as dictionary:
            self.assertEqual(dictionary.metadata, {})
