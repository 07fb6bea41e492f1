#!/usr/bin/env python3
"""Writes _stuff_/crystsym.txt (symmetry operators by space group) and _stuff_/crystmov.txt
(the 26 moves of a layer by one unit cell).

Usage: gen_crystsym.py SYMOP_LIB OUTPUT_DIR

crystsym.txt: first line "#SYMOP ...", then one section per space-group setting of symop.lib,
in file order. A section header is "/" + the space-group number + a blank + the full
Hermann-Mauguin symbol without blanks (as CRYST1 records write it once their blanks are
removed, e.g. P212121, P1211) + the short symbol and the crystal system in brackets. The
operators follow, one per line with a leading blank, the identity first.

crystmov.txt: a few title lines, then one line per translation: three characters, each "0",
"+" or "-" (the move along a, b and c), and a description. Deterministic.
"""
import itertools
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gencommon as G  # noqa: E402

ALPHABET = set("+-/XYZxyz123456789 ")


def read_symop(path):
    groups = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip():
                continue
            if not line.startswith(" "):
                m = re.match(r"(\d+)\s+(\d+)\s+(\d+)\s+(\S+)\s+(\S+)\s+(\S+)\s+'([^']*)'", line)
                if not m:
                    raise SystemExit("bad header: " + line)
                groups.append({"num": int(m.group(1)), "nops": int(m.group(2)),
                               "short": m.group(4), "system": m.group(6),
                               "full": m.group(7), "ops": []})
            else:
                for op in line.split("*"):
                    groups[-1]["ops"].append(op.strip().replace(" ", ""))
    return groups


def check_op(op):
    terms = op.split(",")
    if len(terms) != 3 or any(not set(t) <= ALPHABET for t in terms):
        raise SystemExit("operator outside the operator alphabet: " + op)
    if any(not (set(t) & set("XYZxyz")) for t in terms):
        raise SystemExit("operator term without an axis: " + op)


def order_for_prefix_match(groups):
    """The program takes the first section whose symbol begins with the symbol of the layer's
    CRYST1 record. A section whose symbol is a proper prefix of an earlier section's symbol
    (C222 after C2221, P432 after P4322) is moved just before that section, so that every
    symbol finds its own section first. Otherwise the file keeps the order of symop.lib."""
    out = list(groups)
    moved = True
    while moved:
        moved = False
        for i, g in enumerate(out):
            sym = g["full"].replace(" ", "")
            for j in range(i):
                other = out[j]["full"].replace(" ", "")
                if other != sym and other.startswith(sym):
                    out.insert(j, out.pop(i))
                    moved = True
                    break
            if moved:
                break
    for i, g in enumerate(out):
        sym = g["full"].replace(" ", "")
        first = next(k for k, h in enumerate(out) if h["full"].replace(" ", "").startswith(sym))
        assert first == i, sym
    return out


def main():
    src, out = G.args_or_usage(__doc__, 2)
    os.makedirs(out, exist_ok=True)
    groups = read_symop(src)
    groups = order_for_prefix_match(groups)
    lines = ["#SYMOP  Symmetry operators of the space groups. Click an operator to build that "
             "copy of the current layer, or a /number line to build every copy of its group."]
    for g in groups:
        if len(g["ops"]) != g["nops"]:
            raise SystemExit("group %d: %d operators, header says %d" % (g["num"], len(g["ops"]),
                                                                        g["nops"]))
        if g["ops"][0] != "X,Y,Z":
            raise SystemExit("group %d does not start with the identity" % g["num"])
        for op in g["ops"]:
            check_op(op)
        full = g["full"].replace(" ", "")
        lines.append("/%d %s (%s %s)" % (g["num"], full, g["short"], g["system"].lower()))
        lines.extend(" " + op for op in g["ops"])
    G.write_lines(os.path.join(out, "crystsym.txt"), lines)

    axes = "abc"
    words = {"+": "+1", "-": "-1"}
    moves = ["Unit cell translations. Click a line to move the current layer by whole cell",
             "vectors along a, b and c; hold Shift or Control to move a new copy of it instead.",
             ""]
    for t in itertools.product("0+-", repeat=3):
        if t == ("0", "0", "0"):
            continue
        desc = ", ".join("%s %s" % (words[c], axes[i]) for i, c in enumerate(t) if c != "0")
        moves.append("%s   %s" % ("".join(t), desc))
    assert len(moves) == 3 + 26
    G.write_lines(os.path.join(out, "crystmov.txt"), moves)


if __name__ == "__main__":
    main()
