#!/usr/bin/env python3
"""Reference figures of the sequence-independent superposition tests: TM-align (Debian
package tm-align) on pairs of entries of tests/fixtures/align/msa/ that share their fold
(TM-score at least 0.5) but not their sequence (identity below 20%).

For each pair it prints TM-align's TM-score, sequence identity, aligned length and RMSD,
and, under TM-align's own superposition, the number of its aligned alpha-carbon pairs that
lie within 2 A and their RMS: the figures the program's best superposition is held to.

    tools/gen_superposition_reference.py > tests/fixtures/align/superposition_reference.txt

The pair of the test suite is the first domain of two of them (residues up to 150, the
NAD-binding fold; the whole chains take minutes in the sanitizer build), cut by

    for e in 1ceq_A 1b8p_A; do zcat tests/fixtures/align/msa/$e.pdb.gz |
      awk '/^ATOM/ { if (substr($0,23,4)+0 <= 150) print; next } END { print "END" }' |
      gzip -9n > tests/fixtures/align/${e}_nad.pdb.gz; done
"""

import gzip
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MSA = os.path.join(HERE, "..", "tests", "fixtures", "align", "msa")
PAIRS = [("1b8p_A", "1ceq_A"), ("1bdm_A", "1ceq_A"), ("1ceq_A", "1civ_A"),
         ("1b8p_A_nad", "1ceq_A_nad")]


def fixture(name):
    """An entry of tests/fixtures/align/msa, or a cut of one in tests/fixtures/align."""
    path = os.path.join(MSA, name + ".pdb.gz")
    return path if os.path.exists(path) else os.path.join(MSA, "..", name + ".pdb.gz")


def alpha_carbons(path):
    out = []
    with gzip.open(path, "rt") as f:
        for line in f:
            if line.startswith("ATOM") and line[12:16] == " CA ":
                out.append(tuple(float(line[30 + 8 * k:38 + 8 * k]) for k in range(3)))
    return out


def tmalign(a, b, tmp):
    files = []
    for name in (a, b):
        p = os.path.join(tmp, name + ".pdb")
        with gzip.open(fixture(name), "rt") as f, open(p, "w") as o:
            o.write(f.read())
        files.append(p)
    matrix = os.path.join(tmp, "matrix.txt")
    out = subprocess.run(["TMalign", files[0], files[1], "-m", matrix], check=True,
                         capture_output=True, text=True).stdout
    lines = [x for x in out.splitlines() if x.strip()]
    seq1, seq2 = lines[-3], lines[-1]
    fig = {}
    for x in lines:
        if x.startswith("Aligned length="):
            parts = [p.strip() for p in x.split(",")]
            fig["aligned"] = int(parts[0].split("=")[1])
            fig["rmsd"] = float(parts[1].split("=")[1])
            fig["seqid"] = float(parts[2].split("=")[2])
        if x.startswith("TM-score=") and "Chain_1" in x:
            fig["tm"] = float(x.split("=")[1].split()[0])
    rot = []
    with open(matrix) as f:
        for x in f:
            p = x.split()
            if len(p) == 5 and p[0] in "0123":
                rot.append([float(v) for v in p[1:]])
    return seq1, seq2, fig, rot


def pairs_within_2a(mob, ref, seq1, seq2, rot):
    """The aligned alpha-carbon pairs of TM-align's alignment (seq1 of mob, seq2 of ref)
    that lie within 2 A under its superposition rot: their number and RMS."""
    ca1 = alpha_carbons(fixture(mob))
    ca2 = alpha_carbons(fixture(ref))
    i = j = -1
    close, sum2 = 0, 0.0
    for c1, c2 in zip(seq1, seq2):
        if c1 != "-":
            i += 1
        if c2 != "-":
            j += 1
        if c1 == "-" or c2 == "-":
            continue
        x = ca1[i]
        y = [rot[k][0] + sum(rot[k][1 + m] * x[m] for m in range(3)) for k in range(3)]
        d2 = sum((y[k] - ca2[j][k]) ** 2 for k in range(3))
        if d2 < 4.0:
            close += 1
            sum2 += d2
    return close, math.sqrt(sum2 / close)


def main():
    print("# TM-align on same-fold pairs, made by tools/gen_superposition_reference.py")
    print("# (%s)" % subprocess.run(["dpkg-query", "-W", "-f", "tm-align ${Version}", "tm-align"],
                                   capture_output=True, text=True).stdout.strip())
    print("# moving reference TM-score identity aligned RMSD pairs-within-2A their-RMS")
    with tempfile.TemporaryDirectory() as tmp:
        for mob, ref in PAIRS:
            seq1, seq2, fig, rot = tmalign(mob, ref, tmp)
            close, rms = pairs_within_2a(mob, ref, seq1, seq2, rot)
            if fig["tm"] < 0.5 or fig["seqid"] >= 0.2:
                sys.exit("%s %s is no same-fold pair without sequence similarity" % (mob, ref))
            print("%s %s %.4f %.3f %d %.2f %d %.3f" % (mob, ref, fig["tm"], fig["seqid"],
                                                      fig["aligned"], fig["rmsd"], close, rms))


if __name__ == "__main__":
    main()
