#!/usr/bin/env python3
"""The include checker on small trees: what it must find and what it must let pass."""

import importlib.util
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "check-includes.py")
spec = importlib.util.spec_from_file_location("check_includes", SCRIPT)
checker = importlib.util.module_from_spec(spec)
spec.loader.exec_module(checker)


def inc(*targets):
    return "".join(f'#include "{t}"\n' for t in targets)


# name, files (path: text), allowed pairs, expected problems
CASES = [
    ("clean tree",
     {"a/x.h": inc("b/y.h"), "a/x.cpp": inc("a/x.h", "b/z.h"), "b/y.h": inc("b/z.h"),
      "b/z.h": "", "b/z.cpp": inc("z.h")},
     set(), []),
    ("circle of three modules",
     {"a/x.h": "", "a/x.cpp": inc("a/x.h", "a/y.h"), "a/y.h": inc("a/z.h"),
      "a/z.h": "", "a/z.cpp": inc("a/z.h", "x.h")},
     set(), ["circle of modules: a/x <-> a/y <-> a/z"]),
    ("a header and its source are one module",
     {"a/x.h": "", "a/x.cpp": inc("a/x.h", "a/y.h"), "a/y.h": inc("a/x.h")},
     set(), ["circle of modules: a/x <-> a/y"]),
    ("a source without a header belongs to the module it implements",
     {"a/x.h": "", "a/x.cpp": inc("a/x.h"), "a/xparts.cpp": inc("a/x.h", "a/y.h"),
      "a/y.h": inc("a/x.h")},
     set(), ["circle of modules: a/x <-> a/y"]),
    ("two folders including each other",
     {"w/shell/host.h": "", "w/shell/window.cpp": inc("w/pages/page.h"),
      "w/pages/page.h": inc("w/shell/host.h")},
     set(), ["folders include each other: w/pages <-> w/shell"]),
    ("an allowed pair passes",
     {"w/shell/host.h": "", "w/shell/window.cpp": inc("w/pages/page.h"),
      "w/pages/page.h": inc("w/shell/host.h")},
     {("w/pages", "w/shell")}, []),
    ("an allowed pair that is gone must leave the list",
     {"w/shell/window.cpp": inc("w/pages/page.h"), "w/pages/page.h": ""},
     {("w/pages", "w/shell")},
     ["allowed pair no longer includes both ways, take it off the list: w/pages <-> w/shell"]),
    ("includes of missing and generated files are left out",
     {"a/x.cpp": inc("x.moc", "QtCore/qglobal.h")},
     set(), []),
]


class CheckIncludes(unittest.TestCase):
    def test_cases(self):
        for name, files, allowed, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                for path, text in files.items():
                    os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                        f.write(text)
                problems, _ = checker.check(root, allowed)
                self.assertEqual(problems, expected)

    def test_allow_list_words(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write("# note\nb a  # trailing note\n\n")
        try:
            self.assertEqual(checker.read_allow_list(f.name), {("a", "b")})
        finally:
            os.unlink(f.name)


if __name__ == "__main__":
    sys.exit(unittest.main())
