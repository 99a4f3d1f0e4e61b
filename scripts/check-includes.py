#!/usr/bin/env python3
"""Keeps the includes of src/ running one way.

Reads the `#include "..."` lines of every header and source under a source
root and fails when
  - modules include each other in a circle (a header and its source are one
    module; a source without a header of its own belongs to the module of
    the first header it includes from its own folder, as storeentries.cpp
    belongs to the store), or
  - two folders include each other (the rooms of window/ as much as the
    subsystems), unless the pair is on the allow-list.

An include is resolved as the compiler does for quotes: next to the including
file first, then from the source root (the only include folder the build
gives). Includes that resolve to no file (generated .moc files, system
headers written with quotes) are left out.

    check-includes.py SRC_ROOT [--allow FILE]

The allow-list holds one pair of folders a line ("window/shell window/pages");
# starts a comment. A listed pair that no longer includes both ways is
reported too, so the list shrinks with the code.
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


def folder_pairs(folder_edges):
    """Pairs of folders that include each other, each sorted."""
    pairs = set()
    for a, targets in folder_edges.items():
        for b in targets:
            if a in folder_edges.get(b, ()):
                pairs.add(tuple(sorted((a, b))))
    return sorted(pairs)


def read_allow_list(path):
    pairs = set()
    if not path:
        return pairs
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) != 2:
                raise SystemExit(f"{path}:{number}: expected two folders, found {len(words)} words")
            pairs.add(tuple(sorted(words)))
    return pairs


def check(root, allowed=frozenset()):
    """The problems found under root, as lines of text (empty when the includes are clean)."""
    module_edges, folder_edges = build_graph(read_files(root))
    problems = []
    for component in circles(module_edges):
        problems.append("circle of modules: " + " <-> ".join(component))
    pairs = folder_pairs(folder_edges)
    for a, b in pairs:
        if (a, b) not in allowed:
            problems.append(f"folders include each other: {a} <-> {b}")
    for a, b in sorted(allowed - set(pairs)):
        problems.append(f"allowed pair no longer includes both ways, take it off the list: {a} <-> {b}")
    return problems, [p for p in pairs if p in allowed]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="the source root (src/)")
    parser.add_argument("--allow", help="file of folder pairs still allowed to include each other")
    args = parser.parse_args(argv)
    if not os.path.isdir(args.root):
        print(f"no such folder: {args.root}", file=sys.stderr)
        return 2
    problems, tolerated = check(args.root, read_allow_list(args.allow))
    for a, b in tolerated:
        print(f"allowed for now: {a} <-> {b}")
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("includes run one way")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
