#!/usr/bin/env python3
"""Checks the layers of the product's folders against their #include lines.

Each folder below may include its own headers and those of the folders it
stands on (BELOW, followed down). An include of any other folder of the tree
climbs a layer; a cycle of includes between folders is reported as well, and
so is an include of a project header that does not exist. Exits 1 on any
finding, 0 with a one-line summary otherwise.

    python3 scripts/layers.py [ROOT]
"""
import os
import re
import sys

# folder -> the folders directly below it
BELOW = {
    "platform/base": [],
    "platform/runtime": ["platform/base"],
    "platform/os": ["platform/runtime"],
    "platform/dbkit": ["platform/os"],
    "platform/guikit": ["platform/os"],
    "launcher/helpers": ["platform/dbkit", "platform/guikit"],
    "reports": ["launcher/helpers"],
    "admin": ["reports"],
    "launcher": ["admin"],
    "installer": ["launcher/helpers"],
    "tools": ["launcher/helpers"],
    "invoicing": ["platform/base"],
}
SOURCES = (".cpp", ".h", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def allowed(folder, seen=None):
    """The folder and every folder below it."""
    seen = set() if seen is None else seen
    if folder not in seen:
        seen.add(folder)
        for lower in BELOW[folder]:
            allowed(lower, seen)
    return seen


def folder_of(path):
    """The layer folder a project path belongs to (the longest that holds it)."""
    best = None
    for folder in BELOW:
        if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def product_files(root):
    top = {f.split("/")[0] for f in BELOW}
    for name in sorted(top):
        for base, dirs, files in os.walk(os.path.join(root, name)):
            dirs.sort()
            for f in sorted(files):
                if f.endswith(SOURCES):
                    yield os.path.relpath(os.path.join(base, f), root).replace(os.sep, "/")


def cycles(edges):
    """The groups of two or more folders that reach each other (Tarjan)."""
    index, low, stack, on, out = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                out.append(sorted(group))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return out


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    findings, edges, files, includes = [], {}, 0, 0
    for path in product_files(root):
        files += 1
        here = folder_of(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(1)
                # A name beside the including file, else a path from the root.
                beside = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
                if os.path.exists(os.path.join(root, beside)):
                    target = beside
                elif os.path.exists(os.path.join(root, name)):
                    target = name
                else:
                    findings.append(f"{path}:{number}: includes \"{name}\", which is no file of the tree")
                    continue
                there = folder_of(target)
                if there is None:
                    findings.append(f"{path}:{number}: includes \"{name}\", outside the product's folders")
                    continue
                includes += 1
                if there == here:
                    continue
                edges.setdefault(here, set()).add(there)
                if there not in allowed(here):
                    findings.append(f"{path}:{number}: includes \"{name}\": {here} may not include {there}")
    for group in cycles(edges):
        findings.append("folders that include each other: " + " <-> ".join(group))
    for line in findings:
        print(line)
    if findings:
        print(f"layers: {len(findings)} findings in {files} files")
        return 1
    print(f"layers: {files} files, {includes} includes of the tree, none climbs a layer, no cycle between folders")
    return 0


if __name__ == "__main__":
    sys.exit(main())
