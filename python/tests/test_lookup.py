"""Lookups through the binding on small dictionaries built by the compiler
driver: each mode, Latin-2 letters in words and results, refused words, raw
tag bytes, empty results, long result lists, and the figures of info."""

from __future__ import annotations

import os
import unittest

import vorla
from vorla.benchmark import measure
from support import TempDir, empty_dictionary, header

WORDS = [
    ("kočka", "kočka", "Nf1"),
    ("koček", "kočka", "Nf2"),
    ("Praha", "Praha", "Np1"),
    ("Ústí", "Ústí", "Np1"),
    ("misa", "misa", "X"),
    ("mísa", "mísa", "Y"),
    ("łódź", "łódź", "Np1"),
    ("kôň", "kôň", "Nm1"),
    ("žluť", "žluť", "Nf1"),
]
# One form with a result list longer than any first guess at its size.
MANY = [("mnoho", f"mnohý{i:02d}", "Tag" + "x" * 20) for i in range(50)]

# (query, mode, expected analyses in any order)
MODE_CASES = [
    ("kočka", "exact", ["kočka:Nf1"]),
    ("Kočka", "exact", ["kočka:Nf1"]),
    ("KOČKA", "exact", ["kočka:Nf1"]),
    ("koček", "exact", ["kočka:Nf2"]),
    ("kocka", "exact", []),
    ("praha", "exact", []),
    ("ŁÓDŹ", "exact", ["łódź:Np1"]),
    ("misa", "exact", ["misa:X"]),
    ("kočka", "as-written", ["kočka:Nf1"]),
    ("Kočka", "as-written", []),
    ("Praha", "as-written", ["Praha:Np1"]),
    ("kocka", "accents", ["kočka:Nf1"]),
    ("KOCKA", "accents", ["kočka:Nf1"]),
    ("misa", "accents", ["misa:X", "mísa:Y"]),
    ("mísa", "accents", ["misa:X", "mísa:Y"]),
    ("lodz", "accents", ["łódź:Np1"]),
    ("kon", "accents", ["kôň:Nm1"]),
    ("usti", "accents", []),
    ("kocka", "case", []),
    ("praha", "case", ["Praha:Np1"]),
    ("PRAHA", "case", ["Praha:Np1"]),
    ("ústí", "case", ["Ústí:Np1"]),
    ("ŽLUŤ", "case", ["žluť:Nf1"]),
    ("USTI", "accents-case", ["Ústí:Np1"]),
    ("KON", "accents-case", ["kôň:Nm1"]),
]

# Words that find nothing in any mode.
REFUSED = {
    "a letter outside ISO-8859-2": "koжka",
    "a sign outside ISO-8859-2": "kočka€",
    "sharp s, no letter of the tables": "ß",
    "a NUL after a stored word": "kočka\0",
    "a lone surrogate": "ko\udcc4ka",
    "the empty word": "",
    "longer than a query": "kočka" + "a" * 200,
}


class Modes(TempDir):
    def setUp(self) -> None:
        super().setUp()
        self.dictionary = vorla.Dictionary(self.build("words", WORDS + MANY, 2))
        self.addCleanup(self.dictionary.close)

    def test_each_mode(self) -> None:
        for query, mode, expected in MODE_CASES:
            with self.subTest(query=query, mode=mode):
                self.assertEqual(sorted(self.dictionary.lookup(query, mode)), sorted(expected))
                self.assertEqual(sorted(self.dictionary.lookup_bytes(query, mode)),
                                 sorted(e.encode() for e in expected))

    def test_the_default_mode_is_exact(self) -> None:
        self.assertEqual(self.dictionary.lookup("KOČKA"), ["kočka:Nf1"])

    def test_refused_words_find_nothing(self) -> None:
        for what, word in REFUSED.items():
            for mode in vorla.MODES:
                with self.subTest(what, mode=mode):
                    self.assertEqual(self.dictionary.lookup(word, mode), [])

    def test_lookup_bytes_takes_utf8_bytes(self) -> None:
        self.assertEqual(self.dictionary.lookup_bytes("kočka".encode()), [b"ko\xc4\x8dka:Nf1"])
        self.assertEqual(self.dictionary.lookup_bytes(bytearray(b"Praha")), [b"Praha:Np1"])
        # Latin-2 bytes are not UTF-8: the library refuses them.
        self.assertEqual(self.dictionary.lookup_bytes("kočka".encode("iso-8859-2")), [])
        self.assertEqual(self.dictionary.lookup_bytes(b"ko\xc4\x8dka\0"), [])

    def test_a_long_result_list(self) -> None:
        self.assertEqual(sorted(self.dictionary.lookup("mnoho")),
                         sorted(f"{lemma}:{tags}" for _, lemma, tags in MANY))

    def test_lookup_many_gives_what_lookup_gives(self) -> None:
        words = [case[0] for case in MODE_CASES] + list(REFUSED.values()) + ["mnoho"]
        for mode in vorla.MODES:
            with self.subTest(mode=mode):
                expected = [(word, self.dictionary.lookup(word, mode)) for word in words]
                self.assertEqual(list(self.dictionary.lookup_many(iter(words), mode)), expected)

    def test_benchmark_counts_what_it_looked_up(self) -> None:
        tokens = ["kočka", "mnoho", "nic", "kočka"]
        for many in (False, True):
            with self.subTest(many=many):
                figures = measure(self.dictionary, tokens, "exact", repeat=2, many=many)
                self.assertEqual((figures["lookups"], figures["found"], figures["results"]),
                                 (4, 3, 2 + len(MANY)))
                self.assertGreater(figures["per_second"], 0)

    def test_info(self) -> None:
        info = self.dictionary.info
        self.assertEqual(info["type"], 2)
        self.assertEqual(info["image_bytes"], os.path.getsize(self.dictionary.path) - 20)
        self.assertEqual(info["entries"], len(WORDS) + len(MANY))
        self.assertEqual(info["fault"], 0)
        self.assertIs(info["has_prefix_branch"], False)
        self.assertIs(info["has_stem_branch"], False)
        self.assertIn(info["goto_length"], range(1, 9))
        self.assertEqual(info["buffer_size"], info["max_results_size"] + 204)
        self.assertGreater(info["longest_path"], len("mnoho:"))
        self.assertGreater(info["arcs"], 0)
        self.assertGreater(info["nodes"], 0)
        self.assertEqual(self.dictionary.verify(), 0)


class Layouts(TempDir):
    def test_raw_tag_bytes_are_surrogate_escaped(self) -> None:
        # Type 1 keeps the tags' bytes as stored, here Latin-2 0xE9.
        path = self.build("raw", [b"walks:Bed:\xe9"], 1, "--raw")
        with vorla.Dictionary(path) as dictionary:
            self.assertEqual(dictionary.lookup_bytes("walks"), [b"walked:\xe9"])
            found = dictionary.lookup("walks")
            self.assertEqual(found, ["walked:\udce9"])
            self.assertEqual(found[0].encode("utf-8", "surrogateescape"), b"walked:\xe9")

    def test_an_empty_result_does_not_end_the_list(self) -> None:
        # Type 134: "walks:AF" removes nothing in front and cuts all five
        # letters: the result is "". The count, not the first empty string,
        # ends the list.
        path = self.build("empty", ["walks:AF", "walks:BA:x"], 134, "--raw")
        with vorla.Dictionary(path) as dictionary:
            self.assertEqual(sorted(dictionary.lookup("walks")), ["", "alks:x"])
            self.assertEqual(list(dictionary.lookup_many(["walks"])),
                             [("walks", dictionary.lookup("walks"))])

    def test_prefix_and_stem_branches(self) -> None:
        prefixes = self.write("prefixes.txt", "nej\n".encode())
        stems = self.write("stems.tsv", "lepší\tdobrý\tA3\n".encode())
        for options, branches in ((["--prefixes", prefixes], (True, False)),
                                  (["--prefixes", prefixes, "--stems", stems], (True, True))):
            with self.subTest(options=options):
                path = self.build("prefixed", WORDS, 2, *options)
                with vorla.Dictionary(path) as dictionary:
                    info = dictionary.info
                    self.assertEqual((info["has_prefix_branch"], info["has_stem_branch"]), branches)
                    # Type 2 rebuilds the lemma at the end of the word: the
                    # prefix stays.
                    self.assertEqual(dictionary.lookup("nejlepší"),
                                     ["nejdobrý:A3"] if branches[1] else [])

    def test_header_fields_in_info(self) -> None:
        path = self.build("header", WORDS, 5, "--goto", "5")
        with vorla.Dictionary(path) as dictionary:
            info = dictionary.info
            # version_minor 22092 ("LV"): vorla's mark for a metadata block.
            self.assertEqual((info["type"], info["version_minor"], info["goto_length"]), (5, 22092, 5))
            self.assertEqual(info["max_results_count"], 1)
            self.assertEqual(dictionary.type, 5)


class Verify(TempDir):
    def test_verify_reports_the_first_fault(self) -> None:
        # A start arc (at offset 4, after the unused slot) whose target, 100,
        # lies outside the 8-byte image.
        outside = header(goto_length=3) + bytes(4) + bytes([0]) + ((100 << 3) | 2).to_bytes(3, "little")
        for what, contents, fault in (("empty", empty_dictionary(), 0),
                                      ("target outside", outside, 3)):
            with self.subTest(what), vorla.Dictionary(self.write(what + ".dict", contents)) as d:
                self.assertEqual(d.verify(), fault)
                self.assertEqual(d.info["fault"], fault)
                self.assertIn(fault, vorla.FAULTS)


if __name__ == "__main__":
    unittest.main()
