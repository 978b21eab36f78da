"""Tests of vorla.dask and vorla.tokenize.

    dask_test.py tokens    the tokenizer, against `vorla lookup --text` when
                           $VORLA_TOOL names the tool; the import guard
    dask_test.py cluster   analyses on a LocalCluster of three worker
                           processes; exit status 77 (skipped) without Dask

CTest sets $VORLA_LIBRARY, $PYTHONPATH, $VORLA_TOOL (the tool, which also
builds the dictionaries) and $VORLA_SAMPLE_TSV (the word list of the sample dictionary).
"""

from __future__ import annotations

import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SKIPPED = 77


# ------------------------------------------------------------- fixtures
def build_dictionary(lines: list[str], out: Path) -> str:
    """The type 2 dictionary the compiler makes of form<TAB>lemma<TAB>tags lines."""
    source = out.with_suffix(".tsv")
    source.write_text("".join(line + "\n" for line in sorted(set(lines))), encoding="utf-8")
    tool = os.environ.get("VORLA_TOOL")
    if not tool:
        raise unittest.SkipTest("$VORLA_TOOL does not name the vorla tool")
    command = [tool, "build", "-t", "2", "-o", str(out), str(source)]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return str(out)


def sample_lines() -> list[str]:
    return Path(os.environ["VORLA_SAMPLE_TSV"]).read_text(encoding="utf-8").splitlines()


def strip_accents(word: str) -> str:
    import unicodedata

    return "".join(c for c in unicodedata.normalize("NFD", word) if not unicodedata.combining(c))


# What running text holds besides words: punctuation, signs, digits, and
# characters that look like letters but are not among the tool's letters
# (sharp s, the caron sign, a combining caron, o with stroke, Cyrillic).
NOISE = [", ", ". ", "! ", " – ", " „", "“ ", " (", ") ", "'", " 1984 ", " 3x ", "ß", " ˇ",
         "c\u030c", " Ørsted ", " Москва ", "\t", " \u00a0", "…", " 10,5 "]


def corpus(forms: list[str], lines: int, seed: int) -> list[str]:
    """Lines of running text from forms, changed as real text changes them:
    capitalised, upper-cased, accents dropped, unknown words and noise."""
    rng = random.Random(seed)
    unknown = ["Qwerty", "xylofonista", "Brno", "Pražák", "HTTP", "e", "ad"]
    out = []
    for _ in range(lines):
        parts = []
        for _ in range(rng.randint(6, 18)):
            roll = rng.random()
            word = rng.choice(unknown) if roll < 0.1 else rng.choice(forms)
            if roll > 0.9:
                word = word.capitalize()
            elif roll > 0.85:
                word = word.upper()
            elif roll > 0.8:
                word = strip_accents(word)
            parts.append(word)
            parts.append(rng.choice(NOISE) if rng.random() < 0.3 else " ")
        out.append("".join(parts).strip())
    return out


def reference(dictionary_path: str, lines: list[str], mode: str) -> list[tuple[str, tuple]]:
    """A single-process run: the binding and the tokenizer, no Dask."""
    import vorla
    from vorla.tokenize import tokens

    with vorla.Dictionary(dictionary_path) as d:
        return [(token, tuple(d.lookup(token, mode))) for line in lines for token in tokens(line, d)]


class TempDir(unittest.TestCase):
    def setUp(self) -> None:
        self.tmp = Path(tempfile.mkdtemp(prefix="vorla-dask-"))
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)


# --------------------------------------------------------------- tokens
class TokenizeTest(TempDir):
    # The tokenizer's own cases are the library's (tests/unit/text_test.cpp);
    # these show that the binding hands text, encodings and the dictionary
    # over as it should.
    CASES = [
        # (what it shows, text, tokens)
        ("letters of any script and digits", "Žluťoučký kůň, 3x Москва", ["Žluťoučký", "kůň", "3x", "Москва"]),
        ("punctuation separates", "don't,stop.now!", ["don", "t", "stop", "now"]),
        ("a combining accent stays in its word", "c\u030cerv", ["c\u030cerv"]),
        ("nothing but separators", " ,.– ", []),
    ]

    def test_cases(self) -> None:
        from vorla.tokenize import tokens, tokens_bytes

        for what, text, expected in self.CASES:
            with self.subTest(what):
                self.assertEqual(tokens(text), expected)
                self.assertEqual(tokens_bytes(text.encode()), [t.encode() for t in expected])

    def test_word_characters_follow_the_unicode_database(self) -> None:
        import unicodedata

        from vorla.tokenize import split

        # Every code point of the BMP and every 7th above, each between
        # spaces: a letter or digit is a word of its own; a mark there (after
        # no letter) and everything else is other text.
        codes = [c for c in list(range(0x21, 0x10000)) + list(range(0x10000, 0x110000, 7))
                 if not 0xD800 <= c <= 0xDFFF]
        data = " ".join(chr(c) for c in codes).encode("utf-8")
        words = {t.text.decode() for t in split(data) if t.is_word}
        expected = {chr(c) for c in codes
                    if unicodedata.category(chr(c))[0] == "L" or unicodedata.category(chr(c)) == "Nd"}
        self.assertEqual(sorted(words - expected)[:5], [])
        self.assertEqual(sorted(expected - words)[:5], [])

    def test_bytes_and_encodings(self) -> None:
        import vorla
        from vorla.tokenize import split, tokens_bytes

        latin2 = "Żółw w".encode("iso-8859-2")
        # Read as UTF-8, the Latin-2 bytes stay one word: never the word "w".
        self.assertEqual(tokens_bytes(latin2), [b"\xaf\xf3\xb3w", b"w"])
        self.assertEqual(tokens_bytes(latin2, encoding="latin2"), ["Żółw".encode(), b"w"])
        with self.assertRaises(ValueError):
            tokens_bytes(latin2, encoding="cp1250")
        pieces = split(b"a, \xff")
        self.assertEqual([(p.text, p.start, p.end, p.is_word, p.searchable) for p in pieces],
                         [(b"a", 0, 1, True, True), (b", ", 1, 3, False, False),
                          (b"\xff", 3, 4, True, False)])
        dictionary = build_dictionary(["Dąbrowie Górniczej\tDąbrowa Górnicza\tloc", "w\tw\tprep"],
                                      self.tmp / "pl.dict")
        with vorla.Dictionary(dictionary) as d:
            self.assertEqual(d.tokens("w Dąbrowie Górniczej."), ["w", "Dąbrowie Górniczej"])
            self.assertEqual(d.tokens("w Dąbrowie Górniczej".encode("iso-8859-2"), "latin2"),
                             [b"w", "Dąbrowie Górniczej".encode()])
            self.assertEqual(d.lookup_bytes("Dąbrowie Górniczej".encode("iso-8859-2"), encoding="latin2"),
                             ["Dąbrowa Górnicza:loc".encode()])
        with self.assertRaises(ValueError):
            d.tokens("w")  # closed

    def test_same_tokens_and_analyses_as_the_tool(self) -> None:
        tool = os.environ.get("VORLA_TOOL")
        if not tool:
            self.skipTest("$VORLA_TOOL does not name the vorla tool")
        import vorla

        lines = sample_lines()
        dictionary = build_dictionary(lines, self.tmp / "sample.dict")
        text = "\n".join(corpus([line.split("\t")[0] for line in lines], 3000, seed=7))
        # Bytes that are not UTF-8, and a very long word, as well.
        data = text.encode() + b"\nab\xc3Ab \xc4\xff " + ("a" + "č" * 40000).encode() + b" end\n"
        for mode in ("exact", "accents-case"):
            with self.subTest(mode):
                run = subprocess.run([tool, "lookup", "--text", "-m", mode, "-d", dictionary],
                                     input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     check=True)
                # Text format: "token<TAB>result" lines, an empty line after each token.
                blocks = run.stdout.split(b"\n\n")
                self.assertEqual(blocks.pop(), b"")
                tool_records = []
                for block in blocks:
                    rows = [row.split(b"\t", 1) for row in block.split(b"\n")]
                    results = [r for _, r in rows if r != b"+?"]
                    tool_records.append((rows[0][0], results))
                with vorla.Dictionary(dictionary) as d:
                    # The tool echoes a byte that is not UTF-8 as U+FFFD.
                    ours = [(t.decode("utf-8", "replace").encode(), d.lookup_bytes(t, mode))
                            for t in d.tokens(data)]
                self.assertEqual(len(ours), len(tool_records))
                self.assertEqual(ours, tool_records)
                self.assertIn(b"1 line was not valid UTF-8", run.stderr)
        with vorla.Dictionary(dictionary) as d:
            self.assertEqual([t.encode() for t in d.tokens(text)], d.tokens(text.encode()))

    def test_counts_equal_the_records_counted(self) -> None:
        # The counts path builds no record; it must count what the records
        # path gives: the same tokens, found when they have analyses.
        import vorla.dask as vd

        lines = sample_lines()
        dictionary = build_dictionary(lines, self.tmp / "sample.dict")
        text = corpus([line.split("\t")[0] for line in lines], 3000, seed=9)
        odd = ["ab\udcc3Ab č\u0000x", "a" + "č" * 400 + " end", "", "Москва tak€"]
        cases = [("lines", text + odd, True), ("bytes lines", [t.encode() for t in text[:500]], True),
                 ("tokens", [t for line in text[:800] for t in line.split()] + ["", "a\0b"], False),
                 ("byte tokens", [t.encode() for line in text[:300] for t in line.split()], False)]
        for name, items, is_text in cases:
            for mode in ("exact", "accents-case"):
                with self.subTest(name, mode=mode):
                    records = vd.analyse_partition(items, dictionary, mode, is_text)
                    self.assertEqual(vd.count_partition(items, dictionary, mode, is_text),
                                     [(len(records), sum(1 for _, a in records if a))])
        with self.assertRaises(TypeError):
            vd.count_partition([3], dictionary, text=True)
        with self.assertRaises(ValueError):
            vd.count_bag(None, dictionary, mode="sideways")

    def test_text_records_equal_one_by_one_in_any_chunk(self) -> None:
        # The str text path copies the words out many to a call: the same
        # records as the tokenizer and a lookup a token, whether a call
        # holds all of them, a few, or less than one long word (the buffer
        # then grows), in every mode.
        import vorla.dask as vd

        lines = sample_lines()
        dictionary = build_dictionary(lines, self.tmp / "sample.dict")
        text = corpus([line.split("\t")[0] for line in lines], 2000, seed=11)
        text += ["ab\udcc3Ab č\u0000x", "a" + "č" * 400 + " end", "", "Москва tak€ Žena ŽENA"]
        default = vd._WORD_BYTES_PER_CALL
        self.addCleanup(setattr, vd, "_WORD_BYTES_PER_CALL", default)
        for mode in ("exact", "as-written", "accents", "case", "accents-case"):
            expected = reference(dictionary, text, mode)
            for size in (default, 64, 3):
                with self.subTest(mode=mode, bytes_per_call=size):
                    vd._WORD_BYTES_PER_CALL = size
                    self.assertEqual(vd.analyse_partition(text, dictionary, mode, True), expected)

    def test_files_give_the_records_of_their_lines_at_any_block_size(self) -> None:
        # analyse_files hands blocks of a file's bytes to the library whole:
        # the records read_text's lines give, in the files' order, whatever
        # the block size (a block ends at a line end, so a block as small as
        # five bytes still never splits a word); a file with no final line
        # end, an empty file, CRLF line ends.
        import vorla.dask as vd

        lines = sample_lines()
        dictionary = build_dictionary(lines, self.tmp / "sample.dict")
        text = corpus([line.split("\t")[0] for line in lines], 160, seed=13)
        contents = {
            "a.txt": "\n".join(text[:80]) + "\n",
            "b.txt": "\r\n".join(text[80:]) + " Москва tak€ Žena ŽENA",
            "c.txt": "",
            "d.txt": "a" + "č" * 400 + " end\n\n",
        }
        for name, content in contents.items():
            (self.tmp / name).write_bytes(content.encode("utf-8"))
        paths = [str(self.tmp / name) for name in sorted(contents)]
        every_line = [line for name in sorted(contents) for line in contents[name].split("\n")]
        for mode in ("exact", "accents-case"):
            expected = reference(dictionary, every_line, mode)
            for blocksize in (None, 4096, 97, 5):
                with self.subTest(mode=mode, blocksize=blocksize):
                    bag = vd.analyse_files(paths, dictionary, mode, blocksize=blocksize)
                    self.assertEqual(bag.compute(scheduler="sync"), expected)
        glob = vd.analyse_files(str(self.tmp / "*.txt"), dictionary, blocksize=500)
        self.assertEqual(glob.compute(scheduler="sync"), reference(dictionary, every_line, "exact"))

        (self.tmp / "latin2.txt").write_bytes("Žena kůň".encode("iso-8859-2"))
        with self.assertRaises(UnicodeDecodeError):
            vd.analyse_files(str(self.tmp / "latin2.txt"), dictionary).compute(scheduler="sync")
        with self.assertRaises(ValueError):
            vd.analyse_files(paths, dictionary, mode="sideways")

    def test_a_dictionary_of_utf8_letters(self) -> None:
        # Records and counts on a dictionary that stores any script.
        import vorla.dask as vd

        lines = ["Москвы\tМосква\tсущ.ед.род", "кошки\tкошка\tсущ.ед.род", "λόγου\tλόγος\tsg.gen",
                 "Нижнем Новгороде\tНижний Новгород\tсущ.ед.пр", "niños\tniño\tpl"]
        source = self.tmp / "utf8.tsv"
        source.write_text("".join(line + "\n" for line in lines), encoding="utf-8")
        dictionary = str(self.tmp / "utf8.dict")
        tool = os.environ.get("VORLA_TOOL")
        if not tool:
            self.skipTest("$VORLA_TOOL does not name the vorla tool")
        subprocess.run([tool, "build", "--encoding", "utf-8", "-o", dictionary, str(source)], check=True,
                       stdout=subprocess.DEVNULL)
        items = ["В Нижнем Новгороде КОШКИ, λόγου", "niños и Москвы"]
        self.assertEqual(vd.analyse_partition(items, dictionary, "exact", True),
                         [("В", ()), ("Нижнем Новгороде", ("Нижний Новгород:сущ.ед.пр",)),
                          ("КОШКИ", ("кошка:сущ.ед.род",)), ("λόγου", ("λόγος:sg.gen",)),
                          ("niños", ("niño:pl",)), ("и", ()), ("Москвы", ("Москва:сущ.ед.род",))])
        self.assertEqual(vd.count_partition(items, dictionary, "exact", True), [(7, 5)])

    def test_import_guard(self) -> None:
        # Without Dask (hidden here), vorla imports and vorla.dask says why it cannot.
        probe = (
            "import sys\n"
            "sys.modules['dask'] = None\n"
            "import vorla, vorla.tokenize\n"
            "assert 'vorla.dask' not in sys.modules, 'import vorla imported vorla.dask'\n"
            "try:\n"
            "    import vorla.dask\n"
            "except ImportError as error:\n"
            "    print(error)\n"
            "else:\n"
            "    raise SystemExit('vorla.dask imported without Dask')\n"
        )
        run = subprocess.run([sys.executable, "-c", probe], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("vorla.dask needs Dask", run.stdout)
        self.assertIn("python3-dask", run.stdout)


# -------------------------------------------------------------- cluster
class CacheTest(TempDir):
    """The per-process dictionary cache, in this process."""

    def test_loaded_once_and_again_when_the_file_changes(self) -> None:
        import vorla.dask as vd

        path = self.tmp / "changing.dict"
        build_dictionary(["kočka\tkočka\tA", "pes\tpes\tB"], path)
        name = str(path)
        for _ in range(3):
            self.assertEqual(vd.analyse_partition(["kočka"], name),
                             [("kočka", ("kočka:A",))])
        self.assertEqual(vd.statistics()["loads"][name], 1)
        # A new file under the same name: the next partition sees it.
        build_dictionary(["kočka\tkočka\tZ"], self.tmp / "next.dict")
        os.replace(self.tmp / "next.dict", path)
        self.assertEqual(vd.analyse_partition(["kočka", "pes"], name),
                         [("kočka", ("kočka:Z",)), ("pes", ())])
        self.assertEqual(vd.statistics()["loads"][name], 2)

    def test_missing_cells_have_no_analyses(self) -> None:
        import dask.dataframe
        import pandas
        import vorla.dask as vd

        path = build_dictionary(["pes\tpes\tB"], self.tmp / "pes.dict")
        frame = dask.dataframe.from_pandas(
            pandas.DataFrame({"t": ["pes", None, float("nan"), "pes, kočka"]}), npartitions=2)
        words = vd.analyse_column(frame, "t", path).compute(scheduler="sync")
        self.assertEqual(list(words["analyses"]), [("pes:B",), (), (), ()])
        texts = vd.analyse_column(frame, "t", path, text=True, out="t").compute(scheduler="sync")
        self.assertEqual(list(texts["t"]),
                         [[("pes", ("pes:B",))], (), (), [("pes", ("pes:B",)), ("kočka", ())]])

    def test_errors_before_any_work(self) -> None:
        import dask.bag
        import vorla
        import vorla.dask as vd

        bag = dask.bag.from_sequence(["a"])
        with self.assertRaises(ValueError):
            vd.analyse_bag(bag, "/nonexistent.dict", mode="fuzzy")
        missing = vd.analyse_bag(bag, str(self.tmp / "missing.dict"))
        with self.assertRaises(vorla.DictionaryError) as caught:
            missing.compute(scheduler="sync")
        self.assertIn("missing.dict", str(caught.exception))


class ClusterTest(TempDir):
    LINES = 9000  # about 110,000 tokens
    PARTITIONS = 24

    @classmethod
    def setUpClass(cls) -> None:
        import logging

        from distributed import Client, LocalCluster

        cls.cluster_dir = tempfile.mkdtemp(prefix="vorla-dask-cluster-")
        cls.cluster = LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                                   dashboard_address=None, local_directory=cls.cluster_dir,
                                   silence_logs=logging.ERROR)
        cls.client = Client(cls.cluster)

    @classmethod
    def tearDownClass(cls) -> None:
        cls.client.close()
        cls.cluster.close()
        shutil.rmtree(cls.cluster_dir, ignore_errors=True)

    def setUp(self) -> None:
        super().setUp()
        lines = sample_lines()
        self.dictionary = build_dictionary(lines, self.tmp / "sample.dict")
        self.text = corpus([line.split("\t")[0] for line in lines], self.LINES, seed=12)

    def worker_statistics(self) -> dict[str, dict]:
        import vorla.dask as vd

        return self.client.run(vd.statistics)

    def test_cluster_runs_equal_a_single_process_run(self) -> None:
        import dask.bag
        import dask.dataframe
        import pandas
        import vorla.dask as vd

        expected = reference(self.dictionary, self.text, "exact")
        self.assertGreaterEqual(len(expected), 100_000)
        before = self.worker_statistics()

        lines = dask.bag.from_sequence(self.text, npartitions=self.PARTITIONS)
        records = vd.analyse_bag(lines, self.dictionary, text=True).compute()
        self.assertEqual(records, expected)

        # Tokens in a dataframe column, another mode, another computation.
        tokens = [token for token, _ in expected]
        frame = dask.dataframe.from_pandas(
            pandas.DataFrame({"token": tokens, "n": range(len(tokens))}),
            npartitions=self.PARTITIONS)
        result = vd.analyse_column(frame, "token", self.dictionary, mode="accents-case").compute()
        self.assertEqual(list(result.columns), ["token", "n", "analyses"])
        self.assertEqual(list(zip(result["token"], result["analyses"])),
                         reference(self.dictionary, tokens, "accents-case"))

        # Each worker process loaded the dictionary once, for all its partitions.
        after = self.worker_statistics()
        handled = {w: after[w]["partitions"] - before[w]["partitions"] for w in after}
        self.assertEqual(sum(handled.values()), 2 * self.PARTITIONS)
        self.assertEqual(len({s["pid"] for s in after.values()}), 3)
        for worker, stats in after.items():
            with self.subTest(worker=worker, partitions=handled[worker]):
                loads = stats["loads"].get(self.dictionary, 0)
                self.assertEqual(loads, 1 if handled[worker] else 0)
        self.assertGreaterEqual(sum(1 for n in handled.values() if n), 2,
                                f"the work did not spread over the workers: {handled}")

    def test_cluster_counts_equal_a_single_process_run(self) -> None:
        import dask.bag
        import vorla.dask as vd

        expected = vd.count_partition(self.text, self.dictionary, text=True)[0]
        self.assertGreaterEqual(expected[0], 100_000)
        lines = dask.bag.from_sequence(self.text, npartitions=self.PARTITIONS)
        pairs = vd.count_bag(lines, self.dictionary, text=True).compute()
        self.assertEqual(len(pairs), self.PARTITIONS)
        self.assertEqual((sum(t for t, _ in pairs), sum(f for _, f in pairs)), expected)

    def test_cluster_files_equal_a_single_process_run(self) -> None:
        import vorla.dask as vd

        third = len(self.text) // 3
        paths = []
        for i in range(3):
            path = self.tmp / f"part{i}.txt"
            path.write_text("\n".join(self.text[i * third:(i + 1) * third if i < 2 else None]) + "\n",
                            encoding="utf-8")
            paths.append(str(path))
        size = sum(os.path.getsize(p) for p in paths)
        records = vd.analyse_files(paths, self.dictionary, blocksize=size // self.PARTITIONS + 1)
        self.assertGreater(records.npartitions, len(paths))
        self.assertEqual(records.compute(), reference(self.dictionary, self.text, "exact"))

    def test_uploaded_copy_serves_a_path_the_workers_cannot_read(self) -> None:
        import dask.bag
        import vorla.dask as vd

        # The file exists only while it is sent: afterwards the workers find
        # nothing at that path and must use their copies.
        path = str(self.tmp / "gone" / "uploaded.dict")
        os.makedirs(os.path.dirname(path))
        shutil.copy(self.dictionary, path)
        vd.upload_dictionary(self.client, path)
        shutil.rmtree(os.path.dirname(path))

        lines = self.text[:600]
        records = vd.analyse_bag(dask.bag.from_sequence(lines, npartitions=6), path,
                                 text=True).compute()
        self.assertEqual(records, reference(self.dictionary, lines, "exact"))
        for stats in self.worker_statistics().values():
            self.assertLessEqual(stats["loads"].get(path, 0), 1)


def main() -> int:
    part = sys.argv[1] if len(sys.argv) > 1 else ""
    classes = {"tokens": [TokenizeTest], "cluster": [CacheTest, ClusterTest]}
    if part not in classes:
        print("usage: dask_test.py tokens|cluster", file=sys.stderr)
        return 2
    if part == "cluster":
        try:
            import dask.bag  # noqa: F401
            import dask.dataframe  # noqa: F401
            import distributed  # noqa: F401
            import pandas  # noqa: F401
        except ImportError as error:
            print(f"SKIP: {sys.executable} cannot import Dask ({error}); install "
                  "python3-dask python3-distributed python3-pandas to run this test")
            return SKIPPED
    suite = unittest.TestSuite()
    for case in classes[part]:
        suite.addTests(unittest.defaultTestLoader.loadTestsFromTestCase(case))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
