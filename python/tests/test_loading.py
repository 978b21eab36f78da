"""How the package finds the library and the default dictionary, each case in
a fresh interpreter with its own environment."""

from __future__ import annotations

import os
import shutil
import unittest

from support import TempDir, empty_dictionary, library, run_python

SHOW = "import vorla; print(vorla.library_path); print(vorla.Dictionary().path)"


class FindingTheLibrary(TempDir):
    def test_a_library_named_by_vorla_library_must_load(self) -> None:
        absent = str(self.tmp / "lib" / "libvorla.so.0")
        done = run_python("import vorla", {"VORLA_LIBRARY": absent})
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("ImportError", done.stderr)
        self.assertIn("$VORLA_LIBRARY", done.stderr)
        self.assertIn(absent, done.stderr)

    def test_by_soname_through_the_loaders_search(self) -> None:
        lib_dir = self.tmp / "lib"
        lib_dir.mkdir()
        copy = lib_dir / "libvorla.so.0"
        shutil.copyfile(library(), copy)
        dictionary = self.write("d.dict", empty_dictionary())
        done = run_python(SHOW, {"VORLA_LIBRARY": None, "LD_LIBRARY_PATH": str(lib_dir),
                                 "VORLA_DICTIONARY": dictionary})
        self.assertEqual(done.returncode, 0, done.stderr)
        # The file really loaded, as the dynamic loader reports it.
        self.assertEqual(done.stdout.splitlines(), [str(copy), dictionary])

    def test_nothing_found_lists_what_was_tried(self) -> None:
        # Asked in a fresh process: this one may hold the library already.
        probe = run_python("import ctypes; ctypes.CDLL('libvorla.so.0')",
                           {"VORLA_LIBRARY": None, "LD_LIBRARY_PATH": None})
        if probe.returncode == 0 or os.path.exists("/usr/local/lib/libvorla.so.0"):
            self.skipTest("a libvorla.so.0 is installed on this system")
        done = run_python("import vorla", {"VORLA_LIBRARY": None, "LD_LIBRARY_PATH": None})
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("ImportError", done.stderr)
        for tried in ("vorla/libvorla.so.0", "libvorla.so.0: ", "/usr/local/lib/libvorla.so.0"):
            self.assertIn(tried, done.stderr)


class FindingTheSampleDictionary(TempDir):
    def test_sample_beside_the_librarys_place(self) -> None:
        # (where the library lies, where the sample lies, other files there)
        layouts = [
            ("lib/libvorla.so.0", "share/vorla/sample.dict", []),
            ("lib/x86_64-linux-gnu/libvorla.so.0", "share/vorla/sample.dict", []),
            ("src/libvorla.so.0", "tools/sample.dict", ["CMakeCache.txt"]),
        ]
        for number, (library_place, sample_place, others) in enumerate(layouts):
            with self.subTest(library_place):
                root = self.tmp / str(number)
                copy = root / library_place
                copy.parent.mkdir(parents=True)
                shutil.copyfile(library(), copy)
                sample = root / sample_place
                sample.parent.mkdir(parents=True)
                sample.write_bytes(empty_dictionary())
                for other in others:
                    (root / other).touch()
                done = run_python(SHOW, {"VORLA_LIBRARY": str(copy), "VORLA_DICTIONARY": None})
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout.splitlines(), [str(copy), str(sample)])

    def test_no_sample_and_no_variable(self) -> None:
        copy = self.tmp / "lib" / "libvorla.so.0"
        copy.parent.mkdir()
        shutil.copyfile(library(), copy)
        code = ("import vorla\n"
                "if any(os.path.exists(p) for p in vorla.sample_dictionary_candidates()):\n"
                "    print('installed')\n"
                "else:\n"
                "    try:\n"
                "        vorla.Dictionary()\n"
                "    except vorla.DictionaryError as error:\n"
                "        print(error.status, error)\n")
        done = run_python("import os\n" + code, {"VORLA_LIBRARY": str(copy), "VORLA_DICTIONARY": None})
        self.assertEqual(done.returncode, 0, done.stderr)
        if done.stdout.strip() == "installed":
            self.skipTest("a sample dictionary is installed on this system")
        self.assertTrue(done.stdout.startswith("2 "), done.stdout)
        self.assertIn("VORLA_DICTIONARY", done.stdout)
        self.assertIn(str(self.tmp / "share" / "vorla" / "sample.dict"), done.stdout)


if __name__ == "__main__":
    unittest.main()
