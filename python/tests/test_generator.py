"""vorla.Generator: generation round trip over a list, tag patterns, modes,
lexemes, and what it refuses."""

from __future__ import annotations

import collections
import threading
import unittest

import vorla
from support import TempDir

LINES = [
    ("žena", "žena", "Z1"), ("ženy", "žena", "Z2"), ("ženy", "žena", "Z7"), ("ženou", "žena", "Z21"),
    ("ženou", "ženu", "B63"), ("ženu", "ženu", "-"), ("nežene", "ženu", "N1+B60"),
    ("Prahou", "Praha", "Z21"), ("praha", "praha", "x"), ("a*b", "hvězda", "t[1]"),
]


class GeneratorTest(TempDir):
    def setUp(self) -> None:
        super().setUp()
        self.gen = vorla.Generator(self.build("gen", LINES, 2, "--generator"))
        self.addCleanup(self.gen.close)
        self.analyser = vorla.Dictionary(self.build("an", LINES, 2))
        self.addCleanup(self.analyser.close)

    def test_round_trip_every_line(self) -> None:
        # Types that change the front of the word too: "nežene" from "ženu".
        for dictionary_type in (2, 1, 135):
            with self.subTest(type=dictionary_type):
                gen = vorla.Generator(self.build(f"gen{dictionary_type}", LINES, dictionary_type,
                                                 "--generator"))
                wanted = collections.defaultdict(list)
                for form, lemma, tags in LINES:
                    wanted[lemma, tags].append(form)
                for (lemma, tags), forms in wanted.items():
                    got = gen.generate(lemma, tags, "as-written")
                    self.assertEqual(sorted(f for f, t in got), sorted(forms), (lemma, tags))
                    self.assertTrue(all(t == tags for f, t in got))
                gen.close()

    def test_whole_lemma_in_stored_order(self) -> None:
        # Stored order: by the annotations "A:-", "Bou:B63", "Enežene:N1+B60".
        self.assertEqual(self.gen.generate("ženu"), [("ženu", "-"), ("ženou", "B63"),
                                                     ("nežene", "N1+B60")])
        self.assertEqual(self.gen.generate("neznámé"), [])

    def test_tag_patterns(self) -> None:
        cases = [
            ("Z?", [("žena", "Z1"), ("ženy", "Z2"), ("ženy", "Z7")]),
            ("Z[!1]*", [("ženou", "Z21"), ("ženy", "Z2"), ("ženy", "Z7")]),
            ("Z[12]", [("žena", "Z1"), ("ženy", "Z2")]),
            ("Z21", [("ženou", "Z21")]),
            ("*", sorted(self.gen.generate("žena"))),
            ("", []),
        ]
        for pattern, wanted in cases:
            with self.subTest(pattern=pattern):
                self.assertEqual(sorted(self.gen.generate("žena", pattern)), wanted)
        # Tags that hold pattern characters are found as they are written.
        self.assertEqual(self.gen.generate("hvězda", "t[1]"), [("a*b", "t[1]")])
        self.assertEqual(self.gen.generate("hvězda", "t\\[1]"), [("a*b", "t[1]")])
        for bad in ("Z[1", "[z-a]", "Z\\"):
            with self.subTest(bad=bad), self.assertRaises(ValueError):
                self.gen.generate("žena", bad)

    def test_modes(self) -> None:
        self.assertEqual(self.gen.generate("zena", "Z1"), [])
        self.assertEqual(self.gen.generate("zena", "Z1", "accents"), [("žena", "Z1")])
        self.assertEqual(self.gen.generate("ŽENA", "Z1", "case"), [("žena", "Z1")])
        self.assertEqual(self.gen.generate("ZENA", "Z1", "accents-case"), [("žena", "Z1")])
        # exact tries the lower-cased lemma too; as-written does not.
        self.assertEqual(sorted(self.gen.generate("Praha")), [("Prahou", "Z21"), ("praha", "x")])
        self.assertEqual(self.gen.generate("Praha", mode="as-written"), [("Prahou", "Z21")])
        with self.assertRaises(ValueError):
            self.gen.generate("žena", mode="sideways")

    def test_lexeme(self) -> None:
        self.assertEqual(self.gen.lexeme("ženou", self.analyser), {
            "žena": self.gen.generate("žena"),
            "ženu": self.gen.generate("ženu"),
        })
        self.assertEqual(list(self.gen.lexeme("ZENOU", self.analyser, "accents-case")), ["žena", "ženu"])
        self.assertEqual(self.gen.lexeme("xyz", self.analyser), {})
        with self.assertRaises(TypeError):
            self.gen.lexeme("ženou", "cs.dict")  # type: ignore[arg-type]

    def test_kinds_are_told_apart(self) -> None:
        self.assertEqual(self.gen.metadata["kind"], "generator")
        with self.assertRaises(vorla.DictionaryError) as caught:
            vorla.Generator(self.analyser.path)
        self.assertEqual(caught.exception.status, vorla.WRONG_KIND)
        self.assertIn("is an analyser, not a generator", str(caught.exception))
        with vorla.Dictionary(self.gen.path) as as_dictionary, self.assertRaises(ValueError):
            self.gen.lexeme("ženou", as_dictionary)

    def test_bad_queries_and_closed(self) -> None:
        with self.assertRaises(ValueError):
            self.gen.generate("")
        with self.assertRaises(TypeError):
            self.gen.generate(b"zena")  # type: ignore[arg-type]
        self.assertEqual(self.gen.generate("tak€"), [])  # no query can hold it
        self.gen.close()
        with self.assertRaises(ValueError):
            self.gen.generate("žena")

    def test_generate_many_equals_generate_one_by_one(self) -> None:
        # Tag strings, patterns, whole paradigms and lemmas no query can
        # hold, mixed and alone, in chunks that a small buffer splits into
        # several library calls.
        lemmas = sorted({lemma for _, lemma, _ in LINES}) + ["neznámé", "tak€", "a\tb", "a\0b"]
        exact = [(lemma, tags) for _, lemma, tags in LINES] + [("žena", ""), ("žena", "Z3"),
                                                               ("hvězda", "t[1]")]
        patterns = [(lemma, pattern) for lemma in lemmas
                    for pattern in ("Z?", "Z[!1]*", "*", "", "N1+*", "t\\[1]", "?")]
        plain = [(lemma, None) for lemma in lemmas]
        for name, queries in [("exact", exact), ("patterns", patterns), ("plain", plain),
                              ("lemmas", lemmas), ("mixed", exact + patterns + lemmas + plain)]:
            for mode in ("exact", "as-written", "accents-case"):
                for batch_bytes in (None, 1):
                    with self.subTest(queries=name, mode=mode, batch_bytes=batch_bytes):
                        self.gen._batch_bytes = batch_bytes and self.gen._records_size
                        expected = [(q, tuple(self.gen.generate(q, mode=mode)) if type(q) is str
                                     else tuple(self.gen.generate(q[0], q[1], mode)))
                                    for q in queries]
                        self.assertEqual(list(self.gen.generate_many(queries, mode)), expected)
        self.gen._batch_bytes = None

    def test_generate_many_patterns_match_as_compile_pattern(self) -> None:
        # The library matches the patterns of generate_many (fsa_tags_glob);
        # compile_pattern's regular expression is the reference: the same
        # forms for each pattern, asked in a chunk of pairs alone (one join
        # for the chunk) and among lemmas (query by query), in types that
        # convert the tags and one that copies them raw.
        lines = [("kočkou", "kočka", "<n><f><sg><ins>"), ("kočky", "kočka", "<n><f><pl><nom>"),
                 ("kočce", "kočka", "<n><f><sg><dat>"), ("kočka", "kočka", "<n><f><sg><nom>"),
                 ("kočko", "kočka", "<n><f><sg><voc>"), ("kočičí", "kočka", "<adj><č>"),
                 ("kočkám", "kočka", "a*b"), ("kočkách", "kočka", "[x]"), ("kočičko", "kočka", "z-ž"),
                 ("kočkami", "kočka", "ř?"), ("koček", "kočka", "")]
        patterns = ["<n><f><sg><*>", "<n>*<nom>", "*", "", "?", "*<sg>*", "<n><f><??><nom>",
                    "<n><f><[ps][lg]><nom>", "<n><f><[!p]g><*>", "<n><f><sg><[^dv]*>", "<adj><?>",
                    "<adj><[č-ž]>", "<adj><[a-c]>", "*č>", "a*b", "a\\*b", "a?b", "[x]", "\\[x]",
                    "[[]x]", "[]x]*", "z-ž", "z[-]ž", "[a-z]-?", "ř?", "ř\\?", "[ř]?", "<n><f><sg><ins",
                    "<n><f><sg><ins>*", "*<ins>", "**", "<*<*<*<*>", "<n><f><sg><\\i\\n\\s>"]
        for dictionary_type in (2, 1):
            with self.subTest(type=dictionary_type):
                gen = vorla.Generator(self.build(f"glob{dictionary_type}", lines, dictionary_type,
                                                 "--generator"))
                self.addCleanup(gen.close)
                expected = [((("kočka", p)), tuple(gen.generate("kočka", p))) for p in patterns]
                self.assertEqual(sum(len(a) for _, a in expected) > len(patterns), True)
                pairs = [("kočka", p) for p in patterns]
                self.assertEqual(list(gen.generate_many(pairs)), expected)
                mixed = list(gen.generate_many([q for pair in pairs for q in (pair, "kočka")]))
                self.assertEqual(mixed[0::2], expected)
                # A pattern that no record's tags can match: a NUL, a
                # character with no UTF-8 form.
                self.assertEqual(list(gen.generate_many([("kočka", "<n>\0*"), ("kočka", "\ud800*")])),
                                 [(("kočka", "<n>\0*"), ()), (("kočka", "\ud800*"), ())])

    def test_generate_many_refusals(self) -> None:
        with self.assertRaises(ValueError):
            self.gen.generate_many(["žena"], "sideways")
        with self.assertRaises(TypeError):
            self.gen.generate_many("žena")
        # Each query when its turn comes: the answers before it first.
        for bad, error in [(("žena", "Z[1"), ValueError), ("", ValueError), (b"zena", TypeError),
                           (("žena", 7), TypeError), (("žena",), TypeError)]:
            with self.subTest(bad=bad):
                answers = self.gen.generate_many([("žena", "Z1"), bad, "ženu"])
                self.assertEqual(next(answers), (("žena", "Z1"), (("žena", "Z1"),)))
                with self.assertRaises(error):
                    next(answers)

    def test_threads_share_one_generator(self) -> None:
        expected = self.gen.generate("žena")
        failures: list[object] = []

        def work() -> None:
            for _ in range(300):
                if self.gen.generate("žena") != expected:
                    failures.append("differs")

        threads = [threading.Thread(target=work) for _ in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(failures, [])


if __name__ == "__main__":
    unittest.main()
