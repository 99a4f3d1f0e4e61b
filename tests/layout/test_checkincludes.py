#!/usr/bin/env python3
"""The include checker on small trees: what it must find and what it must let pass."""

import importlib.util
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "check-includes.py")
loader_spec = importlib.util.spec_from_file_location("check_includes", SCRIPT)
checker = importlib.util.module_from_spec(loader_spec)
loader_spec.loader.exec_module(checker)


def inc(*targets):
    return "".join(f'#include "{t}"\n' for t in targets)


# A README's list of rooms, top down, as the checker reads it.
README = """# Kesu

## The code

Includes run down this list:

- `app/`: `main()` and the tray.
- `w/`: the window, top down: `shell/` the window, `pages/` its pages,
  `model/` its state.
- `ui/`: shared widgets; `view/` its views.
- `core/`: records; the backends in `x11/` and `qt/`.

Text after the list, naming `other/`, is no room.

## Next section

- `late/`: a list under another heading.
"""

ROOMS = [("app", []), ("w", ["shell", "pages", "model"]), ("ui", ["view"]), ("core", ["x11", "qt"])]

# name, files (path: text), allowed includes, rooms or None, expected problems
CASES = [
    ("clean tree",
     {"a/x.h": inc("b/y.h"), "a/x.cpp": inc("a/x.h", "b/z.h"), "b/y.h": inc("b/z.h"),
      "b/z.h": "", "b/z.cpp": inc("z.h")},
     set(), None, []),
    ("circle of three modules",
     {"a/x.h": "", "a/x.cpp": inc("a/x.h", "a/y.h"), "a/y.h": inc("a/z.h"),
      "a/z.h": "", "a/z.cpp": inc("a/z.h", "x.h")},
     set(), None, ["circle of modules: a/x <-> a/y <-> a/z"]),
    ("a header and its source are one module",
     {"a/x.h": "", "a/x.cpp": inc("a/x.h", "a/y.h"), "a/y.h": inc("a/x.h")},
     set(), None, ["circle of modules: a/x <-> a/y"]),
    ("a source without a header belongs to the module it implements",
     {"a/x.h": "", "a/x.cpp": inc("a/x.h"), "a/xparts.cpp": inc("a/x.h", "a/y.h"),
      "a/y.h": inc("a/x.h")},
     set(), None, ["circle of modules: a/x <-> a/y"]),
    ("two folders including each other",
     {"w/shell/host.h": "", "w/shell/window.cpp": inc("w/pages/page.h"),
      "w/pages/page.h": inc("w/shell/host.h")},
     set(), None, ["circle of folders: w/pages <-> w/shell"]),
    # No two of them include each other, and no module circle: only the
    # folders close the ring.
    ("circle of three folders",
     {"a/x.h": inc("b/y.h"), "b/y.h": "", "b/y.cpp": inc("b/y.h", "c/z.h"),
      "c/z.h": "", "c/z.cpp": inc("c/z.h", "a/w.h"), "a/w.h": ""},
     set(), None, ["circle of folders: a <-> b <-> c"]),
    ("an allowed include passes",
     {"w/shell/host.h": "", "w/shell/window.cpp": inc("w/pages/page.h"),
      "w/pages/page.h": inc("w/shell/host.h")},
     {("w/pages", "w/shell")}, ROOMS, []),
    ("an allowed include that is gone must leave the list",
     {"w/shell/window.cpp": inc("w/pages/page.h"), "w/pages/page.h": ""},
     {("w/pages", "w/shell")}, None,
     ["allowed include no longer there, take it off the list: w/pages -> w/shell"]),
    ("includes of missing and generated files are left out",
     {"a/x.cpp": inc("x.moc", "QtCore/qglobal.h")},
     set(), None, []),
    ("down the rooms, and from a room's folders to its own files",
     {"app/main.cpp": inc("w/shell/window.h", "core/store.h"), "w/shell/window.h": inc("w/pages/day.h"),
      "w/pages/day.h": inc("w/model/state.h", "ui/button.h"), "w/model/state.h": inc("core/store.h"),
      "ui/button.h": "", "core/store.h": "", "core/x11/keys.cpp": inc("core/store.h", "core/qt/files.h"),
      "core/qt/files.h": inc("core/store.h")},
     set(), ROOMS, []),
    ("an include up the rooms",
     {"ui/button.cpp": inc("w/pages/day.h"), "w/pages/day.h": ""},
     set(), ROOMS, ["include runs up the rooms: ui -> w/pages"]),
    ("an include up a room's folders",
     {"w/model/state.cpp": inc("w/pages/day.h"), "w/pages/day.h": ""},
     set(), ROOMS, ["include runs up the rooms: w/model -> w/pages"]),
    ("a room's files include its folders",
     {"core/store.cpp": inc("core/qt/files.h"), "core/qt/files.h": ""},
     set(), ROOMS, ["include runs up the rooms: core -> core/qt"]),
    ("a folder in no room",
     {"app/main.cpp": inc("extra/thing.h", "w/cards/card.h"), "extra/thing.h": "", "w/cards/card.h": ""},
     set(), ROOMS, ["folder in no room of the README: extra", "folder in no room of the README: w/cards"]),
]


def write_tree(root, files):
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as f:
            f.write(text)


class CheckIncludes(unittest.TestCase):
    def test_cases(self):
        for name, files, allowed, rooms, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, files)
                problems, _ = checker.check(root, allowed, rooms)
                self.assertEqual(problems, expected)

    def test_rooms_of_the_readme(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "README.md")
            with open(path, "w", encoding="utf-8") as f:
                f.write(README)
            self.assertEqual(checker.read_rooms(path), ROOMS)

    def test_command_line(self):
        files = {"ui/button.cpp": inc("w/pages/day.h"), "w/pages/day.h": ""}
        with tempfile.TemporaryDirectory() as root:
            write_tree(os.path.join(root, "src"), files)
            readme = os.path.join(root, "README.md")
            with open(readme, "w", encoding="utf-8") as f:
                f.write(README)
            src = os.path.join(root, "src")
            self.assertEqual(checker.main([src]), 0)
            self.assertEqual(checker.main([src, "--rooms", readme]), 1)

    def test_allow_list_words(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write("# note\nb a  # trailing note\n\n")
        try:
            self.assertEqual(checker.read_allow_list(f.name), {("b", "a")})
        finally:
            os.unlink(f.name)


if __name__ == "__main__":
    sys.exit(unittest.main())
