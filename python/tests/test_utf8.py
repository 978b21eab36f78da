"""The binding on a dictionary of UTF-8 letters (`vorla build --encoding
utf-8`): words of several scripts through lookups, records, the batch calls,
the tokenizer and a generator, with answers written by hand."""

from __future__ import annotations

import unittest

import vorla
from support import TempDir

# Cyrillic, Greek, Latin letters outside Latin-2, Devanagari (a vowel sign
# and a nasal mark), a letter outside the BMP, and a stored form with a space.
WORDS = [
    ("Москвы", "Москва", "сущ.ед.род"),
    ("кошка", "кошка", "сущ.ед.им"),
    ("кошки", "кошка", "сущ.ед.род"),
    ("кошку", "кошка", "сущ.ед.вин"),
    ("Нижнем Новгороде", "Нижний Новгород", "сущ.ед.пр"),
    ("Нижнем", "нижний", "прил.ед.пр"),
    ("λόγου", "λόγος", "sg.gen"),
    ("niños", "niño", "pl"),
    ("père", "père", "sg"),
    ("किताबें", "किताब", "pl"),
    ("𐐨𐐯", "𐐨", "des"),
]

# (query, mode, analyses as (form, lemma, tags, how))
CASES = [
    ("Москвы", "exact", [("Москвы", "Москва", "сущ.ед.род", "as-written")]),
    ("КОШКУ", "exact", [("кошку", "кошка", "сущ.ед.вин", "case")]),
    ("КОШКУ", "as-written", []),
    ("Λόγου", "exact", [("λόγου", "λόγος", "sg.gen", "case")]),
    ("PÈRE", "exact", [("père", "père", "sg", "case")]),
    ("niños", "exact", [("niños", "niño", "pl", "as-written")]),
    ("किताबें", "exact", [("किताबें", "किताब", "pl", "as-written")]),
    ("𐐀𐐯", "exact", [("𐐨𐐯", "𐐨", "des", "case")]),
    ("кошкa", "exact", []),  # a Latin a at the end
    ("ко\udcc4ка", "exact", []),  # a lone surrogate: no query
    ("ж" * 51, "exact", []),  # 102 bytes: longer than a query
]


class Utf8Dictionary(TempDir):
    def setUp(self) -> None:
        super().setUp()
        self.dictionary = vorla.Dictionary(self.build("words", WORDS, 2, "--encoding", "utf-8"))
        self.addCleanup(self.dictionary.close)

    def test_lookups_and_records(self) -> None:
        d = self.dictionary
        for word, mode, analyses in CASES:
            with self.subTest(word=word, mode=mode):
                got = [(a.form, a.lemma, a.tags, a.how) for a in d.analyse(word, mode)]
                self.assertEqual(got, analyses)
                self.assertEqual(d.lookup(word, mode), [f"{lemma}:{tags}" for _, lemma, tags, _ in analyses])

    def test_batches_equal_one_by_one(self) -> None:
        d = self.dictionary
        for mode in ("exact", "as-written"):
            words = [word for word, _, _ in CASES] * 3
            with self.subTest(mode=mode):
                self.assertEqual(list(d.lookup_many(words, mode)), [(w, d.lookup(w, mode)) for w in words])
                self.assertEqual(list(d.analyse_many(words, mode)), [(w, d.analyse(w, mode)) for w in words])

    def test_running_text(self) -> None:
        d = self.dictionary
        text = "В Нижнем Новгороде кошки, λόγου; किताबें!"
        words = ["В", "Нижнем Новгороде", "кошки", "λόγου", "किताबें"]
        self.assertEqual(d.tokens(text), words)
        self.assertEqual(d.tokens(text.encode()), [w.encode() for w in words])
        self.assertEqual([d.lookup(w) for w in d.tokens(text)],
                         [[], ["Нижний Новгород:сущ.ед.пр"], ["кошка:сущ.ед.род"], ["λόγος:sg.gen"],
                          ["किताब:pl"]])

    def test_generator(self) -> None:
        gen = vorla.Generator(self.build("gen", WORDS, 2, "--encoding", "utf-8", "--generator"))
        self.addCleanup(gen.close)
        paradigm = [("кошка", "сущ.ед.им"), ("кошки", "сущ.ед.род"), ("кошку", "сущ.ед.вин")]
        self.assertEqual(gen.generate("кошка"), paradigm)
        self.assertEqual(gen.generate("КОШКА"), paradigm)
        # '?' is one character, whatever its bytes.
        self.assertEqual(gen.generate("кошка", "сущ.ед.???"), paradigm[1:])
        self.assertEqual(gen.generate("кошка", "сущ.ед.?ин"), paradigm[2:])
        queries = ["кошка", ("кошка", "сущ.ед.род"), ("кошка", "*.в*"), "λόγος", "Москва", "नहीं"]
        self.assertEqual([(q, list(forms)) for q, forms in gen.generate_many(queries)],
                         [(q, gen.generate(q) if isinstance(q, str) else gen.generate(*q)) for q in queries])
        self.assertEqual(gen.generate("λόγος"), [("λόγου", "sg.gen")])
        self.assertEqual(gen.lexeme("Кошку", self.dictionary), {"кошка": paradigm})

    def test_a_guesser_of_utf8_letters(self) -> None:
        guesser = self.build("guess", WORDS, 2, "--guesser")
        with vorla.Dictionary(self.dictionary.path, guesser=guesser) as d:
            got = d.analyse("лампу")  # not in the list: guessed, one letter cut and one added
            self.assertEqual((got[0].lemma, got[0].tags, got[0].how), ("лампа", "сущ.ед.вин", "guess"))
            self.assertEqual(d.analyse("кошки")[0].how, "as-written")
            self.assertEqual(d.guess("φόνου")[0].lemma, "φόνος")


if __name__ == "__main__":
    unittest.main()
