"""Records (analyse) and the batch iterators (lookup_many, analyse_many):
each record's fields and how it was found, and the iterators giving, word
for word and in order, what the single calls give, over dictionaries of
several layouts, in every mode, with buffers too small for one word."""

from __future__ import annotations

import unittest

import vorla
from support import TempDir

A = vorla.Analysis

WORDS = [
    ("kočka", "kočka", "Nf1"),
    ("kočky", "kočka", "Nf2"),
    ("kočky", "kočka", "Nf4"),
    ("Praha", "Praha", "Np1"),
    ("misa", "misa", "X"),
    ("mísa", "mísa", "Y"),
    ("lepší", "dobrý", "A3"),
    ("holý", "holý", ""),  # no tags
]
MANY = [("mnoho", f"mnohý{i:02d}", "Tag" + "x" * 20) for i in range(50)]

# (word, mode, expected records) in the type-2 dictionary of WORDS with the
# prefix "nej" before the stems.
RECORD_CASES = [
    ("kočka", "exact", [A("kočka", "kočka", "Nf1", "as-written")]),
    ("Kočka", "exact", [A("kočka", "kočka", "Nf1", "case")]),
    ("kocky", "accents", [A("kočky", "kočka", "Nf2", "accents"),
                          A("kočky", "kočka", "Nf4", "accents")]),
    ("PRAHA", "case", [A("Praha", "Praha", "Np1", "case")]),
    ("misa", "accents", [A("misa", "misa", "X", "as-written"), A("mísa", "mísa", "Y", "accents")]),
    ("holý", "exact", [A("holý", "holý", "", "as-written")]),
    ("nejlepší", "exact", [A("nejlepší", "nejdobrý", "A3", "prefix", prefix="nej", stem="lepší")]),
    ("kočka", "as-written", [A("kočka", "kočka", "Nf1", "as-written")]),
    ("Kočka", "as-written", []),
    ("pes", "exact", []),
    ("kočka\0", "exact", []),
    ("", "exact", []),
]


def stream(words: list[str]) -> list[str]:
    """A token stream over words: each as written, capitalised, in capitals
    and with its accents gone, misses, the words no query expresses, a word
    far longer than any buffer, and repeats, over several chunks."""
    strip = str.maketrans("áčďéěíňóřšťúůýž", "acdeeinorstuuyz")
    tokens: list[str] = []
    for word in words:
        tokens += [word, word.capitalize(), word.upper(), word.translate(strip), word + "x"]
    tokens += ["", "kočka\0", "ko\udcc4ka", "koжka", "12345", "walks:verb", "ž" * 5000]
    return tokens * 3 + tokens[::-1] * 20


class Records(TempDir):
    def test_fields_and_how(self) -> None:
        prefixes = self.write("prefixes.txt", b"nej\n")
        stems = self.write("stems.tsv", "lepší\tdobrý\tA3\n".encode())
        path = self.build("words", WORDS, 2, "--prefixes", prefixes, "--stems", stems)
        with vorla.Dictionary(path) as dictionary:
            for word, mode, expected in RECORD_CASES:
                with self.subTest(word=word, mode=mode):
                    self.assertEqual(dictionary.analyse(word, mode), expected)

    def test_labels_raw_tags_and_forms(self) -> None:
        cases = [
            # (type, lines, raw, word, expected)
            (3, [("walks", "walk", "verb")], False, "walks",
             [A("walks", "walk", "", "as-written", label="verb")]),
            (1, [b"walks:Bed:\xe9"], True, "walks", [A("walks", "walked", "\udce9", "as-written")]),
            (130, [("kočky", "kočka", "Nf2")], False, "KOČKY", [A("kočky", "kočky", "", "case")]),
        ]
        for dictionary_type, lines, raw, word, expected in cases:
            with self.subTest(dictionary_type=dictionary_type):
                options = ["--raw"] if raw else []
                path = self.build(f"t{dictionary_type}", lines, dictionary_type, *options)
                with vorla.Dictionary(path) as dictionary:
                    self.assertEqual(dictionary.analyse(word), expected)


class BatchIterators(TempDir):
    """lookup_many and analyse_many against lookup and analyse, word by word."""

    def assertSameAnswers(self, got: list, expected: list) -> None:
        # The first difference only: a diff of thousands of answers takes
        # unittest minutes to draw.
        for index, (answer, wanted) in enumerate(zip(got, expected)):
            if answer != wanted:
                self.fail(f"token {index}: {answer!r} instead of {wanted!r}")
        self.assertEqual(len(got), len(expected))

    def dictionaries(self) -> list[tuple[str, str, list[str]]]:
        prefixes = self.write("prefixes.txt", b"nej\npre\n")
        stems = self.write("stems.tsv", "lepší\tdobrý\tA3\n".encode())
        forms = [form for form, _, _ in WORDS] + ["mnoho", "nejlepší", "prelepší"]
        return [
            ("type 2, prefix route", self.build("p", WORDS + MANY, 2, "--prefixes", prefixes,
                                                "--stems", stems), forms),
            ("type 3, labels", self.build("l", [(f, l, "lab") for f, l, _ in WORDS], 3),
             forms + ["kočka:lab"]),
            ("type 130, forms", self.build("f", WORDS, 130), forms),
            ("type 134, an empty result", self.build("e", ["walks:AF", "walks:BA:x"], 134, "--raw"),
             ["walks"]),
            ("type 1, raw tags and digits", self.build("r", [b"walks:Bed:\xe9", b"k:A:"], 1, "--raw"),
             ["walks", "k", "2026"]),
            # lookup_many keeps a word's results as lines until a result
            # holds a line break (or the byte that parts the words).
            ("type 1, line breaks in raw tags",
             self.build("n", [b"walks:Bed:x", b"vlak:A:a\x0bb", b"vlak:A:c\x01d", b"nel:A:\xc2\x85",
                              b"ls:A:\xe2\x80\xa8", b"fs:A:\x1c"], 1, "--raw"),
             ["walks", "vlak", "nel", "ls", "fs"]),
        ]

    def test_the_iterators_give_what_the_single_calls_give(self) -> None:
        # (what, batch buffer bytes (None: the default), distinct words kept)
        setups = [("default", None, 1 << 17), ("no memo", None, 0),
                  ("a buffer too small for one word's answer", 300, 0),
                  ("a small buffer, memo", 2000, 1 << 17)]
        for what, path, forms in self.dictionaries():
            tokens = stream(forms)
            with vorla.Dictionary(path) as dictionary:
                for mode in vorla.MODES:
                    strings = [(w, dictionary.lookup(w, mode)) for w in tokens]
                    records = [(w, dictionary.analyse(w, mode)) for w in tokens]
                    self.assertTrue(any(found for _, found in strings), what)
                    for setup, batch_bytes, memo in setups:
                        with self.subTest(what, mode=mode, setup=setup):
                            dictionary._batch_bytes = batch_bytes
                            dictionary._memo_size = memo
                            self.assertSameAnswers(
                                list(dictionary.lookup_many(iter(tokens), mode)), strings)
                            self.assertSameAnswers(
                                list(dictionary.analyse_many(tokens, mode)), records)

    def test_each_word_gets_a_list_of_its_own(self) -> None:
        with vorla.Dictionary(self.build("w", WORDS, 2)) as dictionary:
            for many in (dictionary.lookup_many, dictionary.analyse_many):
                with self.subTest(many.__name__):
                    first, second = (found for _, found in many(["kočka", "kočka"]))
                    self.assertIsInstance(first, list)
                    first.append("changed")
                    self.assertEqual(len(second), 1)

    def test_a_large_answer_is_whole_and_buffers_follow_the_answers(self) -> None:
        # 20,000 analyses of one form take about 2 MB of records, far more
        # than the buffer a thread starts with: analyse() grows it and
        # repeats the lookup, so the answer is whole; a small answer before
        # it keeps the small buffer.
        lines = [("ženou", f"žena{i:05d}", f"N{i}") for i in range(20000)]
        with vorla.Dictionary(self.build("big", lines + WORDS, 2)) as dictionary:
            self.assertEqual(len(dictionary.analyse("kočka")), 1)
            small = dictionary._thread_records_buffer().size
            self.assertLessEqual(small, 64 * 1024)
            found = dictionary.analyse("ženou")
            self.assertEqual(len(found), 20000)
            self.assertEqual(found[-1], A("ženou", "žena19999", "N19999", "as-written"))
            self.assertGreater(dictionary._thread_records_buffer().size, small)
            self.assertEqual(dictionary.analyse("kočka"), [A("kočka", "kočka", "Nf1", "as-written")])


if __name__ == "__main__":
    unittest.main()
