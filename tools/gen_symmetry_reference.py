#!/usr/bin/env python3
"""Writes tests/fixtures/maps/symmetry_reference.txt: gemmi's numbers for the cell and
symmetry tests.

Usage: /usr/bin/python3 tools/gen_symmetry_reference.py CRYSTSYM STRUCTURE.pdb[.gz] OUTPUT

Needs python3-gemmi (Debian). Deterministic.

- "group LINE HM": for each section of the installation's symmetry file (crystsym.txt) that
  names a setting gemmi knows (by its full symbol, its short symbol, or for the
  rhombohedral groups written R its rhombohedral-axes setting), the section's header line
  number (from 0) and gemmi's symbol, then one "op" line per operation of gemmi's table:
  the rotation by rows and the translation (fractions of the cell edges).
- "nogroup LINE SYMBOL": the sections gemmi has no setting for (origin choices of their own).
- "cell a b c alpha beta gamma" then "orth" with gemmi's orthogonalisation matrix by rows.
- "copy TRIPLET": the structure's atoms moved by one operation of its space group, then by
  the whole cell translation (-1, 0 or 1 along each edge) that brings the centre of their
  bounding box nearest to the centre of the structure's own box; "atom INDEX x y z" for every
  atom, in file order (only the first model).
"""
import re
import sys

import gemmi


def setting_for(full, short, number):
    # Numbers above 1000 mark the other settings of group number % 1000.
    number %= 1000
    names = [full, short]
    if short.startswith("R") and number in (146, 148, 155, 160, 161, 166, 167):
        names = [short[0] + " " + short[1:] + ":R", full + ":R"]
    for n in names:
        try:
            g = gemmi.find_spacegroup_by_name(n)
        except Exception:
            g = None
        if g is not None and g.number == number:
            return g
    return None


def main():
    crystsym, structure, out_path = sys.argv[1:4]
    out = []
    with open(crystsym) as f:
        lines = f.read().split("\n")
    for i, line in enumerate(lines):
        m = re.match(r"/(\d+) (\S+) \((\S+) ", line)
        if not m:
            continue
        number, full, short = int(m.group(1)), m.group(2), m.group(3)
        g = setting_for(full, short, number)
        if g is None:
            out.append("nogroup %d %s" % (i, full))
            continue
        out.append("group %d %s" % (i, g.hm.replace(" ", "_")))
        for op in g.operations():
            r = [v / op.DEN for row in op.rot for v in row]
            t = [v / op.DEN for v in op.tran]
            out.append("op " + " ".join("%.12g" % v for v in r + t))
    for cell in ((34.292, 20.318, 33.482, 90, 112, 90), (63.4, 63.4, 83.8, 90, 90, 120),
                 (17.3, 23.9, 31.1, 71.5, 83.25, 101.75)):
        uc = gemmi.UnitCell(*cell)
        out.append("cell " + " ".join("%.12g" % v for v in cell))
        out.append("orth " + " ".join("%.17g" % v for row in uc.orth.mat.tolist() for v in row))
    st = gemmi.read_structure(structure)
    uc = st.cell
    atoms = [a.pos for r in st[0] for ch in [r] for res in ch for a in res]
    def centre(points):
        return [(min(p[k] for p in points) + max(p[k] for p in points)) / 2 for k in range(3)]
    own = centre([(p.x, p.y, p.z) for p in atoms])
    for op in st.find_spacegroup().operations():
        images = []
        for p in atoms:
            fr = uc.fractionalize(p)
            q = op.apply_to_xyz([fr.x, fr.y, fr.z])
            images.append(q)
        cen = centre(images)
        best = None
        for i in (0, 1, -1):
            for j in (0, 1, -1):
                for k in (0, 1, -1):
                    c = uc.orthogonalize(gemmi.Fractional(cen[0] + i, cen[1] + j, cen[2] + k))
                    d = (c.x - own[0]) ** 2 + (c.y - own[1]) ** 2 + (c.z - own[2]) ** 2
                    if best is None or d < best[0]:
                        best = (d, (i, j, k))
        shift = best[1]
        out.append("copy " + op.triplet())
        for n, q in enumerate(images):
            c = uc.orthogonalize(gemmi.Fractional(q[0] + shift[0], q[1] + shift[1], q[2] + shift[2]))
            out.append("atom %d %.4f %.4f %.4f" % (n, c.x, c.y, c.z))
    with open(out_path, "w") as f:
        f.write("# Written by tools/gen_symmetry_reference.py (gemmi %s)\n" % gemmi.__version__)
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
