#!/usr/bin/env python3
"""Generates data/_stuff_/default.PP, the empirical pair potential.

Inverse-Boltzmann statistics over the chains of structures/chains.csv, with the classes
and the facing rule the program uses when it evaluates the potential:

- every structure is one layer made of its listed chains; every ordered pair (i, j) of
  distinct standard amino acids of the layer is counted (residues without N, CA, C, and
  CB unless glycine, are left out);
- j faces i when the point of j (CB, CA for glycine) lies within 50 A of CA(i) and inside
  the cone around the axis CA(i)->CB(i) of half-angle 50 degrees (cone setting 200, the
  factory value; glycine's axis ends at a virtual CB 1.1 A from CA on the outer bisector of
  N-CA-C);
- a facing pair falls in the distance class of d = |CA(i) - point(j)| by the program's
  integer rule; a pair that does not face falls in class 0;
- E(a, b, k) = ln(1 + m sigma) - ln(1 + m sigma f_ab(k) / f(k)) in units of kT (Sippl 1990),
  with m the number of (a, b) pairs, f_ab(k) their fraction in class k, f(k) the fraction
  of all pairs in class k and sigma = 1/50; classes no pair can reach get 0.

Parameters written in the header: class width 1.0 A, lower pooling 3.0 A, upper pooling
15.0 A (15 classes); topological levels 1 and 9999 (every sequence separation counts, as in
the evaluation).

Usage: python3 tools/gen_pairpot.py [--shared DIR] [--out FILE]
"""

import argparse
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gencommon as G  # noqa: E402
import pdbparse as P  # noqa: E402

LETTERS = "ACDEFGHIKLMNPQRSTVWY"
WIDTH = 1.0
LOWER = 3.0
UPPER = 15.0
MIN_LEVEL = 1
MAX_LEVEL = 9999
MAX_DIST = 50.0
CONE_SETTING = 200.0
SIGMA = 1.0 / 50.0


def class_count():
    return int(10 * UPPER) // int(10 * WIDTH)


def distance_class(d):
    """The program's class of a facing pair at distance d (A)."""
    c = class_count()
    low_u = int(10 * (LOWER + 0.05)) // 2
    high_u = int(10 * (UPPER + 0.05)) // 2
    w10 = int(10 * WIDTH)
    if d > MAX_DIST:
        return c - 1
    u = int((d + 0.05) * 5)
    if u <= low_u:
        return 0
    if u >= high_u:
        return c - 1
    return (2 * u) // w10


def layer_residues(residues, chains):
    """(letter, CA, axis unit vector, point) of the usable amino acids of a layer."""
    out = []
    for chain in chains:
        for r in residues:
            if r.chain != chain or r.letter is None or not r.has("N", "CA", "C"):
                continue
            a = r.atoms
            ca = a["CA"]
            if r.letter == "G":
                u = P.add(P.unit(P.sub(a["N"], ca)), P.unit(P.sub(a["C"], ca)))
                end = P.sub(ca, P.scale(P.unit(u), 1.1))
                point = ca
            else:
                if "CB" not in a:
                    continue
                end = a["CB"]
                point = end
            out.append((LETTERS.index(r.letter), ca, P.unit(P.sub(end, ca)), point))
    return out


def count_pairs(shared):
    c = class_count()
    counts = [[[0] * c for _ in LETTERS] for _ in LETTERS]
    limit = math.cos(math.radians(CONE_SETTING * 0.5 * 90.0 / 180.0))
    for code, chains in P.chains_by_structure(shared):
        res = layer_residues(P.read_pdb(P.structure_path(shared, code)), chains)
        xs = [r[3][0] for r in res]
        ys = [r[3][1] for r in res]
        zs = [r[3][2] for r in res]
        types = [r[0] for r in res]
        n = len(res)
        for i in range(n):
            ti, ca, ax, _ = res[i]
            cx, cy, cz = ca
            ux, uy, uz = ax
            row = counts[ti]
            for j in range(n):
                if j == i:
                    continue
                vx = xs[j] - cx
                vy = ys[j] - cy
                vz = zs[j] - cz
                d = math.sqrt(vx * vx + vy * vy + vz * vz)
                if 0.0 < d <= MAX_DIST and (vx * ux + vy * uy + vz * uz) > limit * d:
                    row[types[j]][distance_class(d)] += 1
                else:
                    row[types[j]][0] += 1
    return counts


def energies(counts):
    c = class_count()
    total_k = [sum(counts[a][b][k] for a in range(20) for b in range(20)) for k in range(c)]
    total = sum(total_k)
    out = [[[0.0] * c for _ in LETTERS] for _ in LETTERS]
    for a in range(20):
        for b in range(20):
            m = sum(counts[a][b])
            for k in range(c):
                if total_k[k] == 0 or m == 0:
                    continue
                ratio = (counts[a][b][k] / m) / (total_k[k] / total)
                out[a][b][k] = math.log(1.0 + m * SIGMA) - math.log(1.0 + m * SIGMA * ratio)
    return out, total


def render(e, total):
    c = class_count()
    lines = ["Ormex pair potential: inverse Boltzmann (kT) over %d residue pairs, "
             "CA(i)-CB(j) classes of facing pairs" % total,
             "%d" % MIN_LEVEL, "%d" % MAX_LEVEL,
             "%.1f" % WIDTH, "%.1f" % LOWER, "%.1f" % UPPER]
    for a in range(20):
        for b in range(20):
            lines.append(LETTERS[a] + LETTERS[b])
            for k in range(c):
                v = round(e[a][b][k], 4)
                lines.append("%.4f" % (v + 0.0))   # + 0.0 turns -0.0 into 0.0
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--shared", default=P.default_shared_dir())
    ap.add_argument("--out", default=os.path.join(G.stuff_dir(), "default.PP"))
    args = ap.parse_args()
    e, total = energies(count_pairs(args.shared))
    G.write_text(args.out, render(e, total))


if __name__ == "__main__":
    main()
