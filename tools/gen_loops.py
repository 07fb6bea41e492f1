#!/usr/bin/env python3
"""Generates the phi/psi angle-set files of the systematic loop builder:
data/_stuff_/tinyloop.txt, smalloop.txt and initloop.txt.

All three hold the program's built-in default sets (the ones it uses when a file is
missing), so that users have a file of the right layout to edit per loop size.

Layout: a first line beginning "#INIT_LOOP"; then one line per letter A..Z: the letter,
a blank, the pair count (read "%c %d"), and from column 7 the pairs, 12 columns each,
phi and psi in 6 columns each ("%6f%6f").

Usage: python3 tools/gen_loops.py [--outdir DIR]
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gencommon as G  # noqa: E402

COMMON = [(-120, 120), (60, 30), (-90, -30), (-70, -60), (-120, -175), (175, 150), (-90, 120)]
GLY = COMMON[:6] + [(70, -60), (90, -90), (75, -120), (-15, -95)]
PRO = [(-60, 130), (-70, 0), (-70, -30), (-65, -35), (-65, -175), (-60, -60), (-70, -65)]
NO_SET = set("BJOUXZ")

FILES = (
    ("tinyloop.txt", "loops of fewer than 6 residues"),
    ("smalloop.txt", "loops of 6 to 8 residues"),
    ("initloop.txt", "loops of 9 residues and more"),
)


def letter_sets():
    out = []
    for i in range(26):
        letter = chr(ord("A") + i)
        if letter in NO_SET:
            pairs = []
        elif letter == "G":
            pairs = GLY
        elif letter == "P":
            pairs = PRO
        else:
            pairs = COMMON
        out.append((letter, pairs))
    return out


def render(title):
    lines = ["#INIT_LOOP phi/psi sets per residue letter for " + title]
    for letter, pairs in letter_sets():
        line = "%s %2d   " % (letter, len(pairs))
        assert len(line) == 7
        line += "".join("%6.0f%6.0f" % (phi, psi) for phi, psi in pairs)
        lines.append(line.rstrip())
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--outdir", default=G.stuff_dir())
    args = ap.parse_args()
    for name, title in FILES:
        G.write_text(os.path.join(args.outdir, name), render(title))


if __name__ == "__main__":
    main()
