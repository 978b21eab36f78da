"""docs/layout.md and bench/README.md: every path they name exists."""

import os
import re
import unittest

SOURCE = os.path.abspath(os.environ.get("VORLA_SOURCE_DIR") or
                         os.path.join(os.path.dirname(__file__), "..", ".."))


# What a file name ends with, so that `vorla.dask` (a module) or `fsa.find`
# are not taken for files.
EXTENSIONS = r"\.(md|cpp|h|c|py|json|txt|java|inc|map|symbols|png|sh|cmake|tsv|in|[135])$"


def named_paths(text):
    """Paths in backticks (a token without spaces holding a '/' or ending in
    an extension) and the targets of Markdown links, as written."""
    code = re.findall(r"`([^`\s]+)`", text)
    paths = [c for c in code if "/" in c or re.search(EXTENSIONS, c)]
    links = re.findall(r"\]\(([^)#\s]+)(?:#[^)]*)?\)", text)
    return paths, [link for link in links if "://" not in link]


class MapTest(unittest.TestCase):
    def check(self, doc, roots, glob_ok=()):
        path = os.path.join(SOURCE, doc)
        with open(path, encoding="utf-8") as f:
            paths, links = named_paths(f.read())
        self.assertTrue(paths, "%s names no path" % doc)
        for name in paths:
            if any(name.startswith(prefix) for prefix in glob_ok):
                continue
            with self.subTest(doc=doc, path=name):
                self.assertTrue(any(os.path.exists(os.path.join(root, name)) for root in roots),
                                "%s names %s, which does not exist" % (doc, name))
        for link in links:
            with self.subTest(doc=doc, link=link):
                self.assertTrue(os.path.exists(os.path.join(os.path.dirname(path), link)),
                                "%s links to %s, which does not exist" % (doc, link))

    def test_layout_map(self):
        self.check("docs/layout.md", [SOURCE])

    def test_bench_readme(self):
        # Its paths are the repository's or bench/'s own, or made by a run.
        self.check("bench/README.md", [SOURCE, os.path.join(SOURCE, "bench")],
                   glob_ok=("results/", "notes/YYYY", "build/", "../shared"))

    def test_the_finder_sees_paths_and_links(self):
        paths, links = named_paths("`src/image.cpp` and `vorla lookup`, `--help`, "
                                   "`.ci/run`, `x.json`, [a](b.md#c) [w](https://x/y)")
        self.assertEqual(paths, ["src/image.cpp", ".ci/run", "x.json"])
        self.assertEqual(links, ["b.md"])


if __name__ == "__main__":
    unittest.main()
