"""The wheel: built from this source directory with pip and the package's
own backend, installed offline into a fresh venv and used there with no
environment variable set; and the same without a bundled library, against
the system's. Exits 77 (CTest: skipped) when this interpreter cannot make a
venv with pip.

    VORLA_LIBRARY=BUILD/src/libvorla.so.0 VORLA_SAMPLE=BUILD/tools/sample.dict \\
        python3 wheel_test.py
"""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

from support import PYTHON_DIR, TempDir, library

USE = "import vorla; print(vorla.library_path); print(vorla.Dictionary().lookup('ženy'))"


def tree(directory: Path) -> list[str]:
    return sorted(str(p.relative_to(directory)) for p in directory.rglob("*"))


class Wheel(TempDir):
    def venv(self, name: str) -> Path:
        """A fresh venv with pip, or the test is skipped."""
        place = self.tmp / name
        done = subprocess.run([sys.executable, "-m", "venv", str(place)],
                              capture_output=True, text=True)
        if done.returncode != 0 or not (place / "bin" / "pip").exists():
            self.skipTest(f"{sys.executable} -m venv cannot make a venv with pip "
                          f"(Debian: apt-get install python3-venv python3-pip): "
                          f"{done.stderr.strip()}")
        return place

    def run_in(self, venv: Path, *args: str, env: dict[str, str] | None = None
               ) -> subprocess.CompletedProcess[str]:
        # Nothing of the build tree's setup leaks in: no PYTHONPATH, no
        # library or dictionary named.
        environment = {k: v for k, v in os.environ.items() if k not in (
            "PYTHONPATH", "VORLA_LIBRARY", "VORLA_DICTIONARY", "LD_LIBRARY_PATH")}
        environment["PYTHONDONTWRITEBYTECODE"] = "1"
        environment.update(env or {})
        done = subprocess.run([str(venv / "bin" / "python"), *args], env=environment,
                              cwd=str(self.tmp), capture_output=True, text=True)
        return done

    def build_wheel(self, venv: Path, *settings: str) -> Path:
        dist = self.tmp / ("dist-" + str(len(settings)))
        before = tree(PYTHON_DIR)
        done = self.run_in(venv, "-m", "pip", "wheel", "--no-deps", "--no-build-isolation",
                           "--no-index", "--disable-pip-version-check", "-w", str(dist),
                           *settings, str(PYTHON_DIR))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(tree(PYTHON_DIR), before, "building wrote into the source tree")
        wheels = list(dist.glob("vorla-*.whl"))
        self.assertEqual(len(wheels), 1, wheels)
        return wheels[0]

    def install(self, venv: Path, target: str) -> None:
        done = self.run_in(venv, "-m", "pip", "install", "--no-index",
                           "--disable-pip-version-check", target)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_a_wheel_that_carries_the_library_and_the_sample(self) -> None:
        sample = os.environ.get("VORLA_SAMPLE")
        if not sample:
            self.skipTest("$VORLA_SAMPLE does not name the build's sample dictionary")
        builder = self.venv("builder")
        wheel = self.build_wheel(builder, "--config-settings", f"library={library()}",
                                 "--config-settings", f"dictionary={sample}")
        self.assertTrue(wheel.name.endswith(".whl") and "-py3-none-any" not in wheel.name,
                        f"a wheel with a native library must carry a platform tag: {wheel.name}")
        user = self.venv("user")
        self.install(user, str(wheel))
        package = next((user / "lib").glob("python3*/site-packages/vorla"))
        # The bundled library wins even over a $VORLA_LIBRARY that names none.
        for env in ({}, {"VORLA_LIBRARY": str(self.tmp / "absent.so")}):
            with self.subTest(env=env):
                done = self.run_in(user, "-c", USE, env=env)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout.splitlines(),
                                 [str(package / "libvorla.so.0"), "['žena:Z7']"])
                self.assertEqual(done.stderr, "")

    def test_installed_from_source_uses_the_systems_library(self) -> None:
        venv = self.venv("plain")
        self.install(venv, str(PYTHON_DIR))
        lib_dir = self.tmp / "system-lib"
        lib_dir.mkdir()
        shutil.copyfile(library(), lib_dir / "libvorla.so.0")
        code = "import vorla; print(vorla.library_path)"
        done = self.run_in(venv, "-c", code, env={"LD_LIBRARY_PATH": str(lib_dir)})
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines(), [str(lib_dir / "libvorla.so.0")])


if __name__ == "__main__":
    outcome = unittest.main(exit=False, verbosity=2).result
    ran = outcome.testsRun
    if outcome.wasSuccessful() and ran and len(outcome.skipped) == ran:
        sys.exit(77)
    sys.exit(0 if outcome.wasSuccessful() else 1)
