#!/usr/bin/env python3
"""Generates the base templates of nucleotide mutation: data/_stuff_/rotolib-a.txt,
rotolib-c.txt, rotolib-g.txt and rotolib-t.txt.

Source: nucleotides/NA.xml (reference nucleotide coordinates of pdb2pqr, BSD-3): the
residues RA, RC, RG (RNA) and DT (DNA). The templates serve DNA residues, so the 2'
hydroxyl of the RNA residues is left out; hydrogens are left out too.

Layout: first line the atom count N; then N lines "NAME x y z", NAME in the 4 columns of a
PDB atom name (" C1'"), the backbone first in the program's slot order (P, OP1, OP2, O5',
C5', C4', O4', C3', O3', C2', C1'), then the base atoms in the program's slot order (slot
11 the glycosidic N, slot 12 C8 or C2, the last slot C4 or C6).

Usage: python3 tools/gen_narotlib.py [--shared DIR] [--outdir DIR]
"""

import argparse
import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gencommon as G  # noqa: E402
import pdbparse as P  # noqa: E402

BACKBONE = ["P", "OP1", "OP2", "O5'", "C5'", "C4'", "O4'", "C3'", "O3'", "C2'", "C1'"]
BASES = {
    "a": ("RA", ["N9", "C8", "N7", "C5", "C6", "N6", "N1", "C2", "N3", "C4"]),
    "c": ("RC", ["N1", "C2", "O2", "N3", "N4", "C4", "C5", "C6"]),
    "g": ("RG", ["N9", "C8", "N7", "C5", "C6", "O6", "N1", "C2", "N2", "N3", "C4"]),
    "t": ("DT", ["N1", "C2", "O2", "N3", "C4", "O4", "C5", "C7", "C6"]),
}
# Names of the source file for the phosphate oxygens.
SOURCE_NAME = {"OP1": "O1P", "OP2": "O2P"}


def pdb_name(name):
    """Four-column PDB atom name: names shorter than 4 start in the second column."""
    return (" " + name).ljust(4) if len(name) < 4 else name


def read_residues(shared):
    root = ET.parse(os.path.join(shared, "nucleotides", "NA.xml")).getroot()
    out = {}
    for res in root.findall("residue"):
        atoms = {}
        for a in res.findall("atom"):
            atoms[a.find("name").text.strip()] = tuple(float(a.find(t).text) for t in ("x", "y", "z"))
        out[res.find("name").text.strip()] = atoms
    return out


def render(atoms, base_atoms):
    names = BACKBONE + base_atoms
    lines = ["%d" % len(names)]
    for n in names:
        x, y, z = atoms[SOURCE_NAME.get(n, n)]
        lines.append("%s %9.3f %9.3f %9.3f" % (pdb_name(n), x, y, z))
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--shared", default=P.default_shared_dir())
    ap.add_argument("--outdir", default=G.stuff_dir())
    args = ap.parse_args()
    residues = read_residues(args.shared)
    for base in sorted(BASES):
        resname, base_atoms = BASES[base]
        G.write_text(os.path.join(args.outdir, "rotolib-%s.txt" % base),
                     render(residues[resname], base_atoms))


if __name__ == "__main__":
    main()
