#!/usr/bin/env python3
"""Holds the code to the layers of scripts/layers.txt.

The build's own dependency graph (cmake --graphviz, from a configure in a scratch folder) must
have no cycle, and no target of a folder may link one of a folder that is not below it. No
source may include a header from a folder that is not below its own. Every breach is printed;
the exit status is 1 when there is one.
"""
import argparse
import pathlib
import re
import subprocess
import sys

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/', re.MULTILINE)
TARGET = re.compile(r"add_(?:library|executable)\(\s*([A-Za-z0-9_.+-]+)")
NODE = re.compile(r'^\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', re.MULTILINE)
EDGE = re.compile(r'^\s*"(node\d+)"\s*->\s*"(node\d+)"', re.MULTILINE)


def read_layers(path):
    """Folder -> its layer's number, 0 at the bottom."""
    lines = [line.split("#", 1)[0].split() for line in path.read_text().splitlines()]
    return {folder: number for number, folders in enumerate(f for f in lines if f) for folder in folders}


def may_use(layers, user, used):
    return user == used or layers[used] < layers[user]


def include_breaches(source, layers):
    breaches = []
    for folder in layers:
        for path in sorted((source / folder).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            for used in INCLUDE.findall(path.read_text(errors="replace")):
                if used in layers and not may_use(layers, folder, used):
                    breaches.append(f"{path.relative_to(source)} includes from {used}/, which is not below {folder}/")
    return breaches


def target_folders(source, layers):
    """Each target the folders' CMakeLists.txt files add -> its folder."""
    owners = {}
    for folder in layers:
        for lists in (source / folder).rglob("CMakeLists.txt"):
            for target in TARGET.findall(lists.read_text()):
                owners[target] = folder
    return owners


def dependency_graph(source, scratch, cmake, compiler):
    """Target -> the targets it links, from the build's own graph."""
    scratch.mkdir(parents=True, exist_ok=True)
    dot = scratch / "dependencies.dot"
    command = [cmake, "-S", str(source), "-B", str(scratch / "build"), "-G", "Ninja", f"--graphviz={dot}"]
    if compiler:
        command.append(f"-DCMAKE_CXX_COMPILER={compiler}")
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    text = dot.read_text()
    names = dict(NODE.findall(text))
    graph = {name: set() for name in names.values()}
    for user, used in EDGE.findall(text):
        # The graph shows a test program as depending on itself (its discovery step); no build
        # step waits on itself, so that is no cycle.
        if user != used:
            graph[names[user]].add(names[used])
    return graph


def without_ends(graph):
    """What is left once the targets that depend on nothing left are taken away, over and over."""
    remaining = {target: len(used) for target, used in graph.items()}
    users = {target: [] for target in graph}
    for target, used in graph.items():
        for dependency in used:
            users[dependency].append(target)
    ready = [target for target, count in remaining.items() if count == 0]
    while ready:
        target = ready.pop()
        del remaining[target]
        for user in users[target]:
            remaining[user] -= 1
            if remaining[user] == 0:
                ready.append(user)
    return {target: graph[target] & remaining.keys() for target in remaining}


def cycle_members(graph):
    """The targets on a cycle: what is left after taking away, from both ends, whatever a cycle does not hold."""
    left = without_ends(graph)
    reverse = {target: set() for target in left}
    for target, used in left.items():
        for dependency in used:
            reverse[dependency].add(target)
    return sorted(without_ends(reverse))


def link_breaches(graph, owners, layers):
    breaches = []
    missing = [f"kvb_{folder}" for folder in layers if f"kvb_{folder}" in owners and f"kvb_{folder}" not in graph]
    if missing:
        breaches.append("the dependency graph lacks the libraries " + ", ".join(missing))
    for target, used in sorted(graph.items()):
        for dependency in sorted(used):
            if target in owners and dependency in owners and not may_use(layers, owners[target], owners[dependency]):
                breaches.append(f"{target} ({owners[target]}/) links {dependency} ({owners[dependency]}/), which is not below it")
    cycle = cycle_members(graph)
    if cycle:
        breaches.append("the targets " + ", ".join(cycle) + " lie on a cycle")
    return breaches


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parent.parent)
    parser.add_argument("--scratch", type=pathlib.Path, help="where to configure for the graph; without it only includes are checked")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--cxx", help="the C++ compiler the configure names")
    args = parser.parse_args()
    source = args.source.resolve()
    layers = read_layers(source / "scripts" / "layers.txt")
    breaches = include_breaches(source, layers)
    if args.scratch:
        graph = dependency_graph(source, args.scratch.resolve(), args.cmake, args.cxx)
        breaches += link_breaches(graph, target_folders(source, layers), layers)
    for breach in breaches:
        print(breach)
    print(f"{len(breaches)} breaches of the layers")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
