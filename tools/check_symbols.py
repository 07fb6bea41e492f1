#!/usr/bin/env python3
"""Checks that no function or variable of the program is defined twice in its libraries.

The modules are static libraries. When two object files of them define one symbol (a
stand-in left behind after the real code landed, or two copies of one helper), the linker
does not always complain: it takes whichever object it meets first and leaves the other
out, so which definition runs depends on the order of the link. This check lists every
global symbol (code, data, read-only data, zero-filled data) that more than one object of
the module libraries named on the command line defines (named, not found by a pattern, so
that the archive of a module renamed since is not counted). Weak symbols (inline functions,
templates) are allowed to repeat.

Usage: check_symbols.py LIBRARY...   (exit status 1 and one line per symbol defined twice)
"""
import collections
import os
import subprocess
import sys


def definitions(archives):
    """symbol -> list of "library:object" that define it."""
    found = collections.defaultdict(list)
    for archive in archives:
        out = subprocess.run(["nm", "--defined-only", "-A", archive], capture_output=True, text=True,
                             check=True).stdout
        for line in out.splitlines():
            # "path/libormex_x.a:object.o:0000000000000000 T symbol"
            fields = line.split()
            if len(fields) < 3 or fields[-2] not in ("T", "D", "B", "R"):
                continue
            owner = fields[0].rsplit(":", 1)[0]  # drop the address glued to the object name
            found[fields[-1]].append(os.path.basename(owner))
    return found


def main():
    archives = sys.argv[1:]
    if not archives:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    found = definitions(archives)
    twice = {sym: owners for sym, owners in found.items() if len(owners) > 1}
    names = {}
    if twice:
        out = subprocess.run(["c++filt"], input="\n".join(twice), capture_output=True, text=True).stdout
        names = dict(zip(twice, out.splitlines()))
    for sym in sorted(twice, key=lambda s: names.get(s, s)):
        print(f"{names.get(sym, sym)} is defined in {', '.join(twice[sym])}")
    if twice:
        return 1
    print(f"symbols: {len(archives)} libraries, no symbol defined twice")
    return 0


if __name__ == "__main__":
    sys.exit(main())
