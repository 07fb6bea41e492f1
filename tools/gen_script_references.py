#!/usr/bin/env python3
"""Writes the independent references of the script workflow tests with gemmi (run with
the Debian python3 that has python3-gemmi: /usr/bin/python3 tools/gen_script_references.py).

transform_1ubi.txt: the ATOM coordinates of tests/fixtures/pdb/1ubi.pdb.gz after the motion
the workflow script applies with "transform 1 by $m": p' = (p - c) R + t for row vectors,
R the 3 x 3 rows of the script's matrix, c its centre row and t its translation row. gemmi
applies M p + v to column vectors, so M = R^T and v = t - R^T c.
"""
import os
import gemmi

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
ENTRY = os.path.join(ROOT, "tests", "fixtures", "pdb", "1ubi.pdb.gz")
OUT = os.path.join(ROOT, "tests", "fixtures", "script", "workflow", "transform_1ubi.txt")

# The script's matrix: a quarter turn about z, centre (10, 20, 30), translation (1, 2, 3).
R = [[0.0, 1.0, 0.0], [-1.0, 0.0, 0.0], [0.0, 0.0, 1.0]]
C = [10.0, 20.0, 30.0]
T = [1.0, 2.0, 3.0]


def main():
    st = gemmi.read_structure(ENTRY)
    rt = [[R[j][i] for j in range(3)] for i in range(3)]  # R^T
    rtc = [sum(rt[i][k] * C[k] for k in range(3)) for i in range(3)]
    vec = [T[i] - rtc[i] for i in range(3)]
    tr = gemmi.Transform(gemmi.Mat33(rt), gemmi.Vec3(*vec))
    lines = []
    for chain in st[0]:
        for res in chain:
            if res.het_flag != "A":
                continue
            for atom in res:
                p = tr.apply(atom.pos)
                lines.append("%8.3f%8.3f%8.3f" % (p.x, p.y, p.z))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
