#!/usr/bin/env python3
"""Checks that the source folders stay in layers and that the modules declare what they use.

Every module of src/ (a folder with a module.cmake) names in ORMEX_MODULE_DEPS the lower
modules its code calls, exactly: a file of the module may include headers of its own module
and of the modules named there, never of another (not even of one those reach), and every
module named there must be included by some file of the module. Test folders tests/<module>/
may include what the module reaches through those names (the test program links the module
and, through it, the modules below it). The module graph itself must have no cycle, and
neither may the folders at the top of src/: a folder never includes a folder that includes it
back (a subsystem's user interface that needs the frame lives in ui/<subsystem>/, not in a
subfolder of the subsystem).

Usage: check_layers.py [REPO]   (exit status 1 and one line per fault when the rule is broken)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
DEPS = re.compile(r'set\(\s*ORMEX_MODULE_DEPS\b([^)]*)\)')
# Test folders that are not the tests of one module.
TESTS_OF_EVERYTHING = {"smoke", "e2e", "menubar"}
TESTS_OF_NOTHING = {"data", "fixtures"}


def read_modules(src):
    """module name ("align", "ui/align") -> list of the modules it names."""
    modules = {}
    for root, _dirs, files in os.walk(src):
        if "module.cmake" in files:
            name = os.path.relpath(root, src).replace(os.sep, "/")
            text = open(os.path.join(root, "module.cmake"), encoding="utf-8").read()
            text = re.sub(r"#.*", "", text)
            deps = []
            for m in DEPS.finditer(text):
                deps += m.group(1).split()
            modules[name] = deps
    return modules


def closure(modules):
    reach = {}
    faults = []

    def visit(name, stack):
        if name in reach:
            return reach[name]
        if name in stack:
            faults.append("module cycle: " + " -> ".join(stack[stack.index(name):] + [name]))
            return set()
        out = set()
        for dep in modules.get(name, []):
            if dep not in modules:
                faults.append(f"module {name} names {dep}, which is no module (no src/{dep}/module.cmake)")
                continue
            out.add(dep)
            out |= visit(dep, stack + [name])
        reach[name] = out
        return out

    for name in modules:
        visit(name, [])
    return reach, faults


def owner(path_in_src, modules):
    """The deepest module folder holding a path relative to src/."""
    parts = path_in_src.split("/")
    for n in range(len(parts) - 1, 0, -1):
        cand = "/".join(parts[:n])
        if cand in modules:
            return cand
    return None


def folder_cycles(src):
    """Cycles between the folders at the top of src/, by their files' includes."""
    graph = {}
    for root, _dirs, files in os.walk(src):
        top = os.path.relpath(root, src).replace(os.sep, "/").split("/")[0]
        if top == ".":
            continue  # main.cpp: everything is below it
        for f in files:
            if not f.endswith((".cpp", ".h", ".c")):
                continue
            text = open(os.path.join(root, f), encoding="utf-8", errors="replace").read()
            for m in INCLUDE.finditer(text):
                target = m.group(1).split("/")[0]
                if target != top and os.path.isdir(os.path.join(src, target)):
                    graph.setdefault(top, set()).add(target)
    faults, done = [], set()

    def visit(name, stack):
        if name in stack:
            faults.append("folder cycle: " + " -> ".join(stack[stack.index(name):] + [name]))
            return
        if name in done:
            return
        for nxt in sorted(graph.get(name, ())):
            visit(nxt, stack + [name])
        done.add(name)

    for name in sorted(graph):
        visit(name, [])
    return faults


def main():
    repo = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    src = os.path.join(repo, "src")
    modules = read_modules(src)
    reach, faults = closure(modules)
    used = {name: set() for name in modules}

    def check_file(path, module, allowed):
        """Faults for the includes of `path` outside `allowed`; returns the modules it includes."""
        text = open(path, encoding="utf-8", errors="replace").read()
        included = set()
        for m in INCLUDE.finditer(text):
            inc = m.group(1)
            if not os.path.isfile(os.path.join(src, inc)):
                continue  # a header beside the file (tests' own helpers) or a generated one
            target = owner(inc, modules)
            if target is None:
                continue
            included.add(target)
            if target in allowed:
                continue
            line = text.count("\n", 0, m.start()) + 1
            rel = os.path.relpath(path, repo)
            if target in reach and module in reach[target] | {target}:
                why = "which is above it"
            else:
                why = (f"which src/{module}/module.cmake does not name (it names {modules.get(module, [])}): "
                       f"name {target} there if it is below {module}")
            faults.append(f"{rel}:{line}: module {module} includes \"{inc}\" of module {target}, {why}")
        return included

    for root, _dirs, files in os.walk(src):
        for f in files:
            if not f.endswith((".cpp", ".h", ".c")):
                continue
            path = os.path.join(root, f)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            module = owner(rel, modules)
            if module is None:
                continue  # main.cpp and the program's own start-up: everything is below it
            used[module] |= check_file(path, module, {module} | set(modules[module]))

    for name, deps in sorted(modules.items()):
        for dep in deps:
            if dep in modules and dep not in used[name]:
                faults.append(f"src/{name}/module.cmake names {dep}, which no file of src/{name} includes: "
                              f"remove it")

    faults += folder_cycles(src)

    tests = os.path.join(repo, "tests")
    for root, _dirs, files in os.walk(tests):
        rel = os.path.relpath(root, tests).replace(os.sep, "/")
        top = rel.split("/")[0]
        if rel == "." or top in TESTS_OF_EVERYTHING or top in TESTS_OF_NOTHING:
            continue
        module = owner(rel + "/x", modules)
        if module is None and not any(f.endswith((".cpp", ".h")) for f in files):
            continue  # a folder that only groups test folders (tests/ui/)
        if module is None:
            faults.append(f"tests/{rel}: no module src/{rel} for this test folder")
            continue
        for f in files:
            if f.endswith((".cpp", ".h")):
                check_file(os.path.join(root, f), module, {module} | reach.get(module, set()))

    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layer fault(s); see docs/architecture.md for the order of the layers")
        return 1
    print(f"layers: {len(modules)} modules, each including exactly the lower modules it names")
    return 0


if __name__ == "__main__":
    sys.exit(main())
