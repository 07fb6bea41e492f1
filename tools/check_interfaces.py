#!/usr/bin/env python3
"""Keeps the table "Names of the design that the code does not define" of
docs/interfaces.md true against the sources of src/.

    check_interfaces.py REPO

Every function named in the first column must be defined by no source of src/ (a name
followed by an opening parenthesis outside comments and strings); a name ending in '_'
(INIT_) is a prefix, put before each of the other names of its cell. Every name in the
second column (a backticked identifier; for Class::member the member) must still be in the
sources. Prints one line per fault and exits 1 when there is one.
"""
import os
import re
import sys

SECTION = "## Names of the design that the code does not define"
IDENT = re.compile(r"`([A-Za-z_][A-Za-z0-9_]*(?:::[A-Za-z_][A-Za-z0-9_]*)?)`")


TOKENS = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def strip_comments(text):
    """The text without // and /* */ comments; a string keeps its words but not its
    punctuation, so a function name the libraries are looked up by ("curl_mime_init")
    still counts as a word and never as a definition."""
    def keep(m):
        t = m.group(0)
        if t.startswith("//") or t.startswith("/*"):
            return " "
        return " " + re.sub(r"[^A-Za-z0-9_]", " ", t[1:-1]) + " "
    return TOKENS.sub(keep, text)


def sources(repo):
    code = []
    for root, _dirs, files in os.walk(os.path.join(repo, "src")):
        for name in sorted(files):
            if name.endswith((".h", ".cpp", ".y")):
                with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                    code.append(strip_comments(f.read()))
    return "\n".join(code)


def table(repo):
    """(line number, first cell, second cell) of each row of the section's table."""
    path = os.path.join(repo, "docs", "interfaces.md")
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    rows, inside = [], False
    for number, line in enumerate(lines, 1):
        if line.startswith("## "):
            inside = line.strip() == SECTION
            continue
        if inside and line.startswith("|") and not line.startswith("|---"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) >= 2 and cells[0] != "names of the design":
                rows.append((number, cells[0], cells[1]))
    return rows


def main():
    repo = sys.argv[1]
    code = sources(repo)
    words = set(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", code))
    called = set(re.findall(r"([A-Za-z_][A-Za-z0-9_]*)\s*\(", code))
    rows = table(repo)
    faults = []
    if not rows:
        faults.append('docs/interfaces.md: no table under "%s"' % SECTION)
    for number, names, replaced in rows:
        found = IDENT.findall(names)
        prefixes = [n for n in found if n.endswith("_")]
        plain = [n for n in found if not n.endswith("_")]
        design = [p + n for p in prefixes for n in plain] if prefixes else plain
        for name in design:
            if name in called:
                faults.append("docs/interfaces.md:%d: %s is defined in src/: its row no longer "
                              "belongs to the table" % (number, name))
        for name in IDENT.findall(replaced):
            word = name.split("::")[-1]
            if word not in words:
                faults.append("docs/interfaces.md:%d: %s, which the table says does the work, is "
                              "not in src/" % (number, name))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
