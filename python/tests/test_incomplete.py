"""A cut answer is said: every call that can come back short (a header whose
result area is too small for the answer, a lookup that spends its arcs)
gives its first analyses and one vorla.IncompleteAnswerWarning, and a whole
answer gives none."""

from __future__ import annotations

import struct
import unittest
import warnings

import vorla
from support import TempDir, folding_chain

TEN = [("ženou", "žena", f"N:ins:{i}") for i in range(10)]


def squeezed(data: bytes, result_area: int) -> bytes:
    """The dictionary without its metadata block (whose checksums would
    refuse the change) and with the header's result area set to result_area
    bytes."""
    block = struct.unpack("<I", data[-4:])[0]
    image = bytearray(data[:len(data) - block])
    image[10:12] = b"\0\0"  # version_minor: no block ends the file
    image[16:20] = struct.pack("<I", result_area)
    return bytes(image)


class CutAnswers(TempDir):
    def setUp(self) -> None:
        super().setUp()
        with open(self.build("ten", TEN, 2), "rb") as whole:
            self.small = self.write("small.dict", squeezed(whole.read(), 52))

    def caught(self, call):
        with warnings.catch_warnings(record=True) as seen:
            warnings.simplefilter("always")
            result = call()
        return result, [w for w in seen if issubclass(w.category, vorla.IncompleteAnswerWarning)]

    def test_every_call_warns_once_with_the_same_first_analyses(self) -> None:
        firsts = [f"žena:N:ins:{i}" for i in range(3)]
        with vorla.Dictionary(self.small) as d:
            calls = [
                ("lookup", lambda: d.lookup("ženou"), firsts),
                ("lookup_bytes", lambda: [r.decode() for r in d.lookup_bytes("ženou")], firsts),
                ("lookup_bytes of bytes",
                 lambda: [r.decode() for r in d.lookup_bytes("ženou".encode())], firsts),
                ("analyse", lambda: [f"{a.lemma}:{a.tags}" for a in d.analyse("ženou")], firsts),
                ("analyse_many", lambda: [[f"{a.lemma}:{a.tags}" for a in found]
                                          for _, found in d.analyse_many(["ženou", "x"])],
                 [firsts, []]),
            ]
            for name, call, expected in calls:
                with self.subTest(name):
                    result, seen = self.caught(call)
                    self.assertEqual(result, expected)
                    self.assertEqual(len(seen), 1)
                    self.assertEqual(str(seen[0].message),
                                     "the analyses of 'ženou' are incomplete (no room for more)")
                    self.assertEqual(seen[0].message.word, "ženou")
                    self.assertEqual(seen[0].message.stopped, 1)
                    # Points at this test, not into the binding.
                    self.assertEqual(seen[0].filename, __file__)

    def test_a_generator_warns_too(self) -> None:
        lines = [(f"ženou{i}", "žena", f"N:ins:{i}") for i in range(10)]
        with open(self.build("gen", lines, 2, "--generator"), "rb") as whole:
            small = self.write("small-gen.dict", squeezed(whole.read(), 60))
        with vorla.Generator(small) as g:
            forms, seen = self.caught(lambda: g.generate("žena"))
        self.assertEqual(forms, [(f"ženou{i}", f"N:ins:{i}") for i in range(3)])
        self.assertEqual([str(w.message) for w in seen],
                         ["the answer for 'žena' is incomplete (no room for more)"])
        self.assertEqual(seen[0].filename, __file__)
        with vorla.Generator(small) as g:
            answers, seen = self.caught(lambda: [(q, list(found)) for q, found in
                                                    g.generate_many(["žena", ("žena", "N:*"), "x"])])
        self.assertEqual(answers, [("žena", forms), (("žena", "N:*"), forms), ("x", [])])
        self.assertEqual([str(w.message) for w in seen],
                         ["the answer for 'žena' is incomplete (no room for more)"] * 2)
        self.assertEqual({w.filename for w in seen}, {__file__})

    def test_a_whole_answer_says_nothing(self) -> None:
        with vorla.Dictionary(self.build("whole", TEN, 2)) as d:
            with warnings.catch_warnings():
                warnings.simplefilter("error")
                self.assertEqual(len(d.lookup("ženou")), 10)
                self.assertEqual(len(d.analyse("ženou")), 10)
                self.assertEqual([len(found) for _, found in d.analyse_many(["ženou"] * 3)],
                                 [10, 10, 10])
        with vorla.Dictionary(self.small) as d, warnings.catch_warnings():
            warnings.simplefilter("error")
            self.assertEqual(d.lookup("žena"), [])  # not found is not cut

    def test_the_warning_can_be_made_an_error(self) -> None:
        with vorla.Dictionary(self.small) as d, warnings.catch_warnings():
            warnings.simplefilter("error", vorla.IncompleteAnswerWarning)
            with self.assertRaises(vorla.IncompleteAnswerWarning):
                d.analyse("ženou")

    def test_a_lookup_that_spends_its_arcs(self) -> None:
        # Every word of a's and accented a's: ignoring accents, the lookup
        # walks until its allowance of arcs is spent and finds nothing.
        with vorla.Dictionary(self.write("chain.dict", folding_chain())) as d:
            for name, call in [("lookup", lambda: d.lookup("a" * 19 + "b", "accents")),
                               ("analyse", lambda: d.analyse("a" * 19 + "b", "accents"))]:
                with self.subTest(name):
                    result, seen = self.caught(call)
                    self.assertEqual(result, [])
                    self.assertEqual(len(seen), 1)
                    self.assertEqual(seen[0].message.stopped, 2)
                    self.assertIn("(the lookup reached its limit of arcs)", str(seen[0].message))


if __name__ == "__main__":
    unittest.main()
