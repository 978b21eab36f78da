"""bench/render: the committed report is the rendering of the committed raw
results, and the check that says so fails when they part."""

import glob
import json
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("VORLA_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..")
RENDER = os.path.join(SOURCE, "bench", "render")
REPORT = os.path.join(SOURCE, "bench", "RESULTS.md")


def render(*args):
    return subprocess.run([sys.executable, RENDER, *args], capture_output=True, text=True)


def newest_raw():
    return sorted(glob.glob(os.path.join(SOURCE, "bench", "results", "*.json")))[-1]


class RenderTest(unittest.TestCase):
    def test_committed_report_is_the_rendering_of_the_newest_raw_results(self):
        done = render("--check")
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_report_says_at_its_top_that_it_is_rendered(self):
        with open(REPORT, encoding="utf-8") as f:
            first = f.readline()
        self.assertTrue(first.startswith("<!-- Rendered by bench/render from bench/results/"), first)

    def test_check_fails_on_a_changed_report(self):
        with open(REPORT, encoding="utf-8") as f:
            committed = f.read()
        # One byte changed deep inside, a line added at the end, the last
        # newline taken away: each is a report that is not the rendering.
        middle = len(committed) // 2
        edits = {
            "a byte in the middle": committed[:middle] + "#" + committed[middle + 1:],
            "a line at the end": committed + "edited by hand\n",
            "the last newline gone": committed.rstrip("\n"),
        }
        for name, text in edits.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                out = os.path.join(tmp, "RESULTS.md")
                with open(out, "w", encoding="utf-8") as f:
                    f.write(text)
                done = render(newest_raw(), "--out", out, "--check")
                self.assertNotEqual(done.returncode, 0)
                self.assertIn("differs from a rendering of", done.stderr)
                self.assertEqual(len(done.stderr.strip().splitlines()), 1, done.stderr)

    def test_raw_results_of_another_layout_are_refused_and_nothing_is_written(self):
        with open(newest_raw(), encoding="utf-8") as f:
            raw = json.load(f)
        raw["raw_format"] = 999
        with tempfile.TemporaryDirectory() as tmp:
            raw_path = os.path.join(tmp, "raw.json")
            with open(raw_path, "w", encoding="utf-8") as f:
                json.dump(raw, f)
            out = os.path.join(tmp, "RESULTS.md")
            done = render(raw_path, "--out", out)
            self.assertNotEqual(done.returncode, 0)
            self.assertIn("raw format 999", done.stderr)
            self.assertEqual(os.listdir(tmp), ["raw.json"])


if __name__ == "__main__":
    unittest.main()
