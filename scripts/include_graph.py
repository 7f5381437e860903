#!/usr/bin/env python3
"""include_graph.py - the house drawn from its includes.

Usage: scripts/include_graph.py [SRC]      (SRC defaults to the src/ beside this script)

Reads every `#include "..."` line of the .h and .cpp files under SRC and
prints, in this order:
  - the floors (the folders under SRC, bottom to top, from FLOORS below) and
    how many files each holds; a folder that FLOORS does not name is reported;
  - every include arrow between two folders, with the number of includes it
    stands for, bottom floor first;
  - the back arrows (from a lower floor up to a higher one), each with the
    file-to-file includes that make it;
  - the circles: the strongly connected components of more than one node,
    once with each file as a node, once with each header and its source
    (same stem, same folder) taken together as one node.
It ends with one summary line.  The exit status is always 0: this is a report,
not a gate.
"""

import os
import re
import sys

# The floors of the house, bottom to top.  An include may point to its own
# floor or to a lower one.
FLOORS = ["platform", "fit", "base", "functions", "lang", "exec", "report", "plot", "app"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def read_files(src):
    """Every source file under src, as paths relative to src with '/' separators."""
    files = []
    for root, dirs, names in os.walk(src):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                files.append(os.path.relpath(os.path.join(root, name), src).replace(os.sep, "/"))
    return files


def resolve(src, including, target, known):
    """The file an include names: looked for beside the including file first, then from src."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), target)).replace(os.sep, "/")
    if beside in known:
        return beside
    rooted = os.path.normpath(target).replace(os.sep, "/")
    if rooted in known:
        return rooted
    return None


def read_includes(src, files):
    """The include arrows file -> file, and the includes that name no file under src."""
    known = set(files)
    arrows = {f: [] for f in files}
    unresolved = []
    for f in files:
        with open(os.path.join(src, f), encoding="utf-8", errors="replace") as stream:
            for number, line in enumerate(stream, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(src, f, match.group(1), known)
                if target is None:
                    unresolved.append((f, number, match.group(1)))
                elif target != f and target not in arrows[f]:
                    arrows[f].append(target)
    return arrows, unresolved


def folder_of(path):
    return path.split("/")[0] if "/" in path else "."


def floor_of(folder):
    return FLOORS.index(folder) if folder in FLOORS else None


def pair_of(path):
    """A header and its source as one node: the folder and the stem."""
    return os.path.splitext(path)[0]


def strongly_connected(nodes, edges):
    """Tarjan's algorithm, iterative so that deep chains cannot exhaust the stack."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    components = []
    counter = 0
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(edges.get(start, ())))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for succ in successors:
                if succ not in index:
                    index[succ] = low[succ] = counter
                    counter += 1
                    stack.append(succ)
                    on_stack.add(succ)
                    work.append((succ, iter(edges.get(succ, ()))))
                    advanced = True
                    break
                if succ in on_stack:
                    low[node] = min(low[node], index[succ])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                components.append(sorted(component))
    return sorted((c for c in components if len(c) > 1), key=lambda c: (-len(c), c))


def print_circles(title, circles, edges):
    print(f"{title}: {len(circles)}")
    for number, circle in enumerate(circles, 1):
        members = set(circle)
        print(f"  circle {number} ({len(circle)} nodes):")
        for node in circle:
            inside = sorted(t for t in edges.get(node, ()) if t in members)
            print(f"    {node} -> {', '.join(inside)}")


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.abspath(argv[1]) if len(argv) > 1 else os.path.join(os.path.dirname(here), "src")
    if not os.path.isdir(src):
        print(f"include_graph: no such folder: {src}")
        print("0 arrows between folders, 0 back arrows, 0 circles (files), 0 circles (header+source pairs)")
        return 0

    files = read_files(src)
    arrows, unresolved = read_includes(src, files)

    folders = sorted({folder_of(f) for f in files}, key=lambda d: (floor_of(d) is None, floor_of(d) or 0, d))
    print(f"Floors under {src}, bottom to top:")
    for number, name in enumerate(FLOORS, 1):
        count = sum(1 for f in files if folder_of(f) == name)
        print(f"  {number}. {name:<10} {count:3d} files" if count else f"  {number}. {name:<10}   (absent)")
    unknown = [d for d in folders if floor_of(d) is None]
    for name in unknown:
        count = sum(1 for f in files if folder_of(f) == name)
        print(f"  ?  {name:<10} {count:3d} files  -- not a floor of the table")
    for f, number, target in unresolved:
        print(f"  unresolved include: {f}:{number} \"{target}\"")
    print()

    # Folder to folder arrows, with the file includes behind each.
    between = {}
    for f, targets in arrows.items():
        for t in targets:
            a, b = folder_of(f), folder_of(t)
            if a != b:
                between.setdefault((a, b), []).append((f, t))

    def rank(folder):
        level = floor_of(folder)
        return (level is None, level if level is not None else 0, folder)

    print("Include arrows between folders (from -> to: includes):")
    for a, b in sorted(between, key=lambda p: (rank(p[0]), rank(p[1]))):
        fa, fb = floor_of(a), floor_of(b)
        if fa is None or fb is None:
            mark = "  (unknown floor)"
        elif fb > fa:
            mark = "  BACK"
        else:
            mark = ""
        print(f"  {a:>10} -> {b:<10} {len(between[(a, b)]):3d}{mark}")
    print()

    back = [(a, b) for (a, b) in between
            if floor_of(a) is not None and floor_of(b) is not None and floor_of(b) > floor_of(a)]
    back.sort(key=lambda p: (rank(p[0]), rank(p[1])))
    print(f"Back arrows (a lower floor including a higher one): {len(back)}")
    for a, b in back:
        print(f"  {a} -> {b}:")
        for f, t in sorted(between[(a, b)]):
            print(f"    {f} -> {t}")
    print()

    file_circles = strongly_connected(files, arrows)
    print_circles("Circles of files", file_circles, arrows)
    print()

    pair_edges = {}
    for f, targets in arrows.items():
        node = pair_of(f)
        pair_edges.setdefault(node, [])
        for t in targets:
            other = pair_of(t)
            if other != node and other not in pair_edges[node]:
                pair_edges[node].append(other)
    pair_nodes = sorted(pair_edges)
    pair_circles = strongly_connected(pair_nodes, pair_edges)
    print_circles("Circles of header+source pairs", pair_circles, pair_edges)
    print()

    print(f"{len(between)} arrows between folders, {len(back)} back arrows, "
          f"{len(file_circles)} circles (files), {len(pair_circles)} circles (header+source pairs)")
    return 0


if __name__ == "__main__":
    try:
        main(sys.argv)
    except BrokenPipeError:
        pass
    sys.exit(0)
