#!/usr/bin/env python3
"""Fails when an include breaks the project's include rules:

- a source file includes a header from a folder above its own layer. Layers, lowest first:
  platform -> core -> entry | upgrader | swap -> exchange -> surveys -> app. Folders on one layer
  (entry, upgrader, swap) do not include each other. tests/<folder> follow the folder they test;
  tests/support, bench/ and tools/ are not checked for this;
- an include climbs out of its folder ("../") or names a project header in angle brackets
  (<core/...>): project headers are included as "folder/.../file.h" from the top of the tree;
- the feature folders of one layer include each other in a cycle (exchange/upload includes
  exchange/iba and exchange/iba includes exchange/upload, or a longer ring). Each include of the
  cycle is printed with the file that makes it. Files at the top of a layer and tests are no
  feature folder's.

Build folders (build*) and hidden folders are not read.
"""
import collections
import os
import pathlib
import re
import sys

RANK = {"platform": 0, "core": 1, "entry": 2, "upgrader": 2, "swap": 2,
        "exchange": 3, "surveys": 4, "app": 5}
PROJECT_TOPS = set(RANK) | {"tests", "bench"}
QUOTED = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
ANGLED = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)


def layer_of(rel):
    parts = rel.parts
    if parts[0] == "tests" and len(parts) > 1:
        return parts[1] if parts[1] in RANK else None
    return parts[0] if parts[0] in RANK else None


def feature_of(path):
    """(layer, feature folder) of a source path such as exchange/upload/X.cpp; None at a layer's top."""
    parts = pathlib.PurePosixPath(path).parts
    if len(parts) < 3 or parts[0] not in RANK:
        return None
    return parts[0], parts[1]


def sources(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if not d.startswith((".", "build")))
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield pathlib.Path(folder, name)


def cycles(graph):
    """The strongly connected components of more than one node, each as a sorted list (Tarjan)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return sorted(found)


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    against_order, bad_form = [], []
    # (layer, from feature) -> (layer, to feature) -> [(file, included header)]
    feature_includes = collections.defaultdict(lambda: collections.defaultdict(list))
    for path in sources(root):
        rel = path.relative_to(root)
        text = path.read_text(errors="replace")
        for target in ANGLED.findall(text):
            if target.split("/", 1)[0] in PROJECT_TOPS and "/" in target:
                bad_form.append(f'{rel}: includes <{target}> (a project header: #include "{target}")')
        quoted = QUOTED.findall(text)
        for target in quoted:
            if target.startswith("../") or "/../" in target:
                bad_form.append(f'{rel}: includes "{target}" (name the header from the top of the tree)')
        own = layer_of(rel)
        if own is None:
            continue
        for target in quoted:
            top = target.split("/", 1)[0]
            if top not in RANK or top == own:
                continue
            if RANK[top] >= RANK[own]:
                against_order.append(f"{rel}: includes {target} ({own} may not include {top})")
        source_feature = feature_of(rel.as_posix())
        if source_feature is None:
            continue
        for target in quoted:
            target_feature = feature_of(target)
            if target_feature and target_feature[0] == source_feature[0] and target_feature != source_feature:
                feature_includes[source_feature][target_feature].append((rel.as_posix(), target))

    cycle_lines = []
    graph = {node: set(targets) for node, targets in feature_includes.items()}
    for component in cycles(graph):
        members = set(component)
        cycle_lines.append("cycle between " + ", ".join("/".join(node) for node in component) + ":")
        for source in component:
            for target in sorted(members & graph.get(source, set())):
                for file, header in sorted(feature_includes[source][target]):
                    cycle_lines.append(f"  {file}: includes {header}")

    for line in against_order + bad_form + cycle_lines:
        print(line)
    if against_order:
        print(f"{len(against_order)} include(s) against the layer order "
              "platform -> core -> entry/upgrader/swap -> exchange -> surveys -> app", file=sys.stderr)
    if bad_form:
        print(f"{len(bad_form)} include(s) not named from the top of the tree in quotes", file=sys.stderr)
    if cycle_lines:
        print("feature folders of one layer include each other: move what both use to the layer's top",
              file=sys.stderr)
    return 1 if against_order or bad_form or cycle_lines else 0


if __name__ == "__main__":
    sys.exit(main())
