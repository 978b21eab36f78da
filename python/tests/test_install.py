"""The package installs offline with pip (no build isolation, no index) and
then runs from the installed copy: against a library found by the system's
search, and against a copy of the library placed beside the package (the way
a self-contained wheel carries it)."""

from __future__ import annotations

import shutil
import subprocess
import sys
import unittest

from support import PYTHON_DIR, TempDir, empty_dictionary, library, run_python


def installer() -> str | None:
    """An interpreter that can build and install the package offline."""
    for interpreter in (sys.executable, "/usr/bin/python3"):
        done = subprocess.run([interpreter, "-c", "import setuptools, wheel, pip"],
                              capture_output=True)
        if done.returncode == 0:
            return interpreter
    return None


class PipInstall(TempDir):
    def test_install_and_use(self) -> None:
        interpreter = installer()
        if interpreter is None:
            self.skipTest("no interpreter here has pip, setuptools and wheel")
        dictionary = self.write("d.dict", empty_dictionary())
        lib_dir = self.tmp / "system-lib"
        lib_dir.mkdir()
        shutil.copyfile(library(), lib_dir / "libvorla.so.0")
        for bundled in (False, True):
            with self.subTest(bundled=bundled):
                source = self.tmp / f"source-{bundled}"
                shutil.copytree(PYTHON_DIR, source, ignore=shutil.ignore_patterns(
                    "__pycache__", "build", "*.egg-info", "libvorla.so*", "sample.dict", "tests"))
                if bundled:
                    shutil.copyfile(library(), source / "vorla" / "libvorla.so.0")
                target = self.tmp / f"site-{bundled}"
                done = subprocess.run(
                    [interpreter, "-m", "pip", "install", "--no-build-isolation", "--no-index",
                     "--no-cache-dir", "--disable-pip-version-check", "--quiet",
                     "--target", str(target), str(source)],
                    capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertTrue((target / "vorla" / "py.typed").is_file())
                found = run_python(
                    "import vorla; print(vorla.__file__); print(vorla.library_path); "
                    "print(vorla.Dictionary().lookup('a'))",
                    {"VORLA_LIBRARY": None, "VORLA_DICTIONARY": dictionary,
                     "LD_LIBRARY_PATH": None if bundled else str(lib_dir)},
                    cwd=str(self.tmp), python_path=[str(target)], interpreter=interpreter)
                self.assertEqual(found.returncode, 0, found.stderr)
                package = target / "vorla"
                expected_library = package if bundled else lib_dir
                self.assertEqual(found.stdout.splitlines(),
                                 [str(package / "__init__.py"),
                                  str(expected_library / "libvorla.so.0"), "[]"])


if __name__ == "__main__":
    unittest.main()
