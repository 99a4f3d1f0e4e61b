#!/usr/bin/env python3
"""Keeps the includes of src/ running one way.

Reads the `#include "..."` lines of every header and source under a source
root and fails when
  - modules include each other in a circle (a header and its source are one
    module; a source without a header of its own belongs to the module of
    the first header it includes from its own folder, as storeentries.cpp
    belongs to the store),
  - folders include each other in a circle of any length (the rooms of
    window/ as much as the subsystems), or
  - given the README, an include runs up its list of rooms, or a folder
    stands in no room of it.

The README's rooms are the items of the list in its section "The code", top
to bottom, each starting with its folder (`journal/`); the folders a room's
item names after that (`view/`) are its own rooms, in the order they run,
and all of them stand above the files of the room itself. An include may
only run down: to a later room, or within a room to a later folder of it.

An include is resolved as the compiler does for quotes: next to the including
file first, then from the source root (the only include folder the build
gives). Includes that resolve to no file (generated .moc files, system
headers written with quotes) are left out.

    check-includes.py SRC_ROOT [--rooms README] [--allow FILE]

The allow-list holds one include between folders a line that may stand
against the rules for now ("window/pages window/shell": pages may include
shell); # starts a comment. A listed one that no longer exists is reported
too, so the list shrinks with the code.
"""

import argparse
import os
import re
import sys
from pathlib import PurePosixPath

HEADER_SUFFIXES = (".h", ".hpp")
SOURCE_SUFFIXES = (".cpp", ".cc", ".cxx")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_files(root):
    """Map each header and source under root (relative posix path) to its text."""
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith(HEADER_SUFFIXES + SOURCE_SUFFIXES):
                path = os.path.join(folder, name)
                rel = PurePosixPath(os.path.relpath(path, root).replace(os.sep, "/"))
                with open(path, encoding="utf-8", errors="replace") as f:
                    files[str(rel)] = f.read()
    return files


def resolve(including, target, files):
    """The file an include names: next to the includer first, then from the root."""
    here = PurePosixPath(including).parent / target
    for candidate in (here, PurePosixPath(target)):
        normal = os.path.normpath(str(candidate)).replace(os.sep, "/")
        if normal in files:
            return normal
    return None


def strip_suffix(path):
    return str(PurePosixPath(path).with_suffix(""))


def module_map(files, includes):
    """Each file's module: its path without suffix, or for a source without a
    header of its own, the module of the first header it includes from its folder."""
    headers = {strip_suffix(p) for p in files if p.endswith(HEADER_SUFFIXES)}
    modules = {}
    for path in files:
        stem = strip_suffix(path)
        modules[path] = stem
        if path.endswith(SOURCE_SUFFIXES) and stem not in headers:
            folder = PurePosixPath(path).parent
            for target in includes[path]:
                if target.endswith(HEADER_SUFFIXES) and PurePosixPath(target).parent == folder:
                    modules[path] = strip_suffix(target)
                    break
    return modules


def build_graph(files):
    """Module graph and folder graph, each a dict of sets (self edges left out)."""
    includes = {}
    for path, text in files.items():
        resolved = (resolve(path, target, files) for target in INCLUDE.findall(text))
        includes[path] = [r for r in resolved if r is not None]
    modules = module_map(files, includes)
    module_edges = {m: set() for m in modules.values()}
    folder_edges = {}
    for path, targets in includes.items():
        for target in targets:
            a, b = modules[path], modules[target]
            if a != b:
                module_edges[a].add(b)
            fa, fb = str(PurePosixPath(path).parent), str(PurePosixPath(target).parent)
            if fa != fb:
                folder_edges.setdefault(fa, set()).add(fb)
    return module_edges, folder_edges


def circles(edges):
    """The strongly connected components of more than one node (Tarjan), each sorted."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(start):
        # Iterative, so a long chain of includes cannot overflow Python's stack.
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    component.append(top)
                    if top == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return sorted(found)


def read_rooms(readme):
    """The rooms of the README's "The code", top down: (folder, [its own folders])."""
    with open(readme, encoding="utf-8") as f:
        lines = f.read().splitlines()
    items, inside, continuing = [], False, False
    for line in lines:
        if line.startswith("## "):
            if inside:
                break
            inside = line[3:].strip() == "The code"
            continue
        if not inside:
            continue
        if line.startswith("- "):
            items.append(line[2:])
            continuing = True
        elif continuing and line.startswith("  ") and line.strip():
            items[-1] += " " + line.strip()
        else:
            continuing = False
            # The list ends at the first text after it.
            if items and line.strip():
                break
    rooms = []
    for item in items:
        folders = [name[:-1] for name in re.findall(r"`([^`/]+/)`", item)]
        if not item.startswith("`") or not folders:
            continue
        rooms.append((folders[0], folders[1:]))
    if not rooms:
        raise SystemExit(f"{readme}: no rooms listed under \"The code\"")
    return rooms


def room_rank(folder, rooms):
    """Where a folder stands among the rooms, top first; None when in none."""
    parts = PurePosixPath(folder).parts
    for index, (room, inner) in enumerate(rooms):
        if parts[0] != room:
            continue
        if len(parts) == 1:
            return (index, len(inner))
        if parts[1] in inner:
            return (index, inner.index(parts[1]))
        return None
    return None


def upward_arrows(folder_edges, rooms):
    """Folders in no room, and includes that run up the rooms."""
    problems = []
    folders = set(folder_edges) | {b for targets in folder_edges.values() for b in targets}
    for folder in sorted(folders):
        if room_rank(folder, rooms) is None:
            problems.append(f"folder in no room of the README: {folder}")
    for a in sorted(folder_edges):
        for b in sorted(folder_edges[a]):
            ra, rb = room_rank(a, rooms), room_rank(b, rooms)
            if ra is not None and rb is not None and ra > rb:
                problems.append(f"include runs up the rooms: {a} -> {b}")
    return problems


def read_allow_list(path):
    arrows = set()
    if not path:
        return arrows
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) != 2:
                raise SystemExit(f"{path}:{number}: expected two folders, found {len(words)} words")
            arrows.add(tuple(words))
    return arrows


def check(root, allowed=frozenset(), rooms=None):
    """The problems found under root, as lines of text (empty when the includes
    are clean), and the allowed includes still there."""
    module_edges, folder_edges = build_graph(read_files(root))
    present = {(a, b) for a, targets in folder_edges.items() for b in targets}
    kept = {a: {b for b in targets if (a, b) not in allowed} for a, targets in folder_edges.items()}
    problems = []
    for component in circles(module_edges):
        problems.append("circle of modules: " + " <-> ".join(component))
    for component in circles(kept):
        problems.append("circle of folders: " + " <-> ".join(component))
    if rooms is not None:
        problems += upward_arrows(kept, rooms)
    for a, b in sorted(allowed - present):
        problems.append(f"allowed include no longer there, take it off the list: {a} -> {b}")
    return problems, sorted(allowed & present)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="the source root (src/)")
    parser.add_argument("--rooms", help="the README whose \"The code\" lists the rooms top down")
    parser.add_argument("--allow", help="file of includes between folders still allowed against the rules")
    args = parser.parse_args(argv)
    if not os.path.isdir(args.root):
        print(f"no such folder: {args.root}", file=sys.stderr)
        return 2
    rooms = read_rooms(args.rooms) if args.rooms else None
    problems, tolerated = check(args.root, read_allow_list(args.allow), rooms)
    for a, b in tolerated:
        print(f"allowed for now: {a} -> {b}")
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("includes run one way" + (", down the rooms" if rooms else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
