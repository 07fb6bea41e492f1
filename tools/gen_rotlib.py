#!/usr/bin/env python3
"""Generates data/_stuff_/Rotolib.aa, the rotamer library (version 350).

Rotamers and their chi means come from the Top8000 rotamer tables (rotamers/*.csv);
every side chain is built with ideal bond lengths and angles (Engh & Huber 1991) on an
ideal reference backbone in the residue frame (CA at the origin, N on +x, C in the xz
plane at negative z). Each residue letter gets three blocks of the same rotamers, one per
secondary-structure class (c other, h helix, e strand); their probabilities are the
rotamer frequencies counted over the chains of structures/chains.csv, each residue put in
a class by the phi/psi rule of pdbparse.ss_classes.

Usage: python3 tools/gen_rotlib.py [--shared DIR] [--out FILE]
"""

import argparse
import csv
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gencommon as G  # noqa: E402
import pdbparse as P  # noqa: E402

# Side-chain heavy atoms in the program's residue-template order (CB first).
TEMPLATE_ATOMS = {
    "ALA": ["CB"],
    "ARG": ["CB", "CG", "CD", "NE", "CZ", "NH1", "NH2"],
    "ASN": ["CB", "CG", "OD1", "ND2"],
    "ASP": ["CB", "CG", "OD1", "OD2"],
    "CYS": ["CB", "SG"],
    "GLN": ["CB", "CG", "CD", "OE1", "NE2"],
    "GLU": ["CB", "CG", "CD", "OE1", "OE2"],
    "HIS": ["CB", "CG", "ND1", "CD2", "CE1", "NE2"],
    "ILE": ["CB", "CG1", "CG2", "CD1"],
    "LEU": ["CB", "CG", "CD1", "CD2"],
    "LYS": ["CB", "CG", "CD", "CE", "NZ"],
    "MET": ["CB", "CG", "SD", "CE"],
    "PHE": ["CB", "CG", "CD1", "CD2", "CE1", "CE2", "CZ"],
    "PRO": ["CB", "CG", "CD"],
    "SER": ["CB", "OG"],
    "THR": ["CB", "OG1", "CG2"],
    "TRP": ["CB", "CG", "CD1", "CD2", "NE1", "CE2", "CE3", "CZ2", "CZ3", "CH2"],
    "TYR": ["CB", "CG", "CD1", "CD2", "CE1", "CE2", "CZ", "OH"],
    "VAL": ["CB", "CG1", "CG2"],
}

# Chi angles: the four atoms of each (backbone atoms N, CA included).
CHI_ATOMS = {
    "ARG": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD"), ("CB", "CG", "CD", "NE"),
            ("CG", "CD", "NE", "CZ")],
    "ASN": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "OD1")],
    "ASP": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "OD1")],
    "CYS": [("N", "CA", "CB", "SG")],
    "GLN": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD"), ("CB", "CG", "CD", "OE1")],
    "GLU": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD"), ("CB", "CG", "CD", "OE1")],
    "HIS": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "ND1")],
    "ILE": [("N", "CA", "CB", "CG1"), ("CA", "CB", "CG1", "CD1")],
    "LEU": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD1")],
    "LYS": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD"), ("CB", "CG", "CD", "CE"),
            ("CG", "CD", "CE", "NZ")],
    "MET": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "SD"), ("CB", "CG", "SD", "CE")],
    "PHE": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD1")],
    "PRO": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD")],
    "SER": [("N", "CA", "CB", "OG")],
    "THR": [("N", "CA", "CB", "OG1")],
    "TRP": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD1")],
    "TYR": [("N", "CA", "CB", "CG"), ("CA", "CB", "CG", "CD1")],
    "VAL": [("N", "CA", "CB", "CG1")],
}

# The last chi of these side chains has a two-fold symmetry (equivalent atoms).
SYMMETRIC_LAST_CHI = {"ASP", "GLU", "PHE", "TYR"}

# Ideal reference backbone (Engh & Huber 1991).
N_CA = 1.458
CA_C = 1.525
N_CA_C = 111.2
CA_CB = 1.530
N_CA_CB = 110.5
C_CA_CB = 110.1

# Building rules per residue, in template order after CB. Each rule is
#   (atom, (a, b, c), bond c-atom, angle b-c-atom, torsion)
# where torsion is ("chi", k, offset) for chi k (1-based) plus an offset, or
# ("branch", other_atom, target_angle, sign) for a branch atom placed so that the angle
# other_atom-c-atom takes the target value, on the side given by sign (+1: torsion
# a-b-c-atom above that of other_atom, -1 below). Values: Engh & Huber 1991.
RULES = {
    "ARG": [("CG", ("N", "CA", "CB"), 1.520, 114.1, ("chi", 1, 0.0)),
            ("CD", ("CA", "CB", "CG"), 1.520, 111.3, ("chi", 2, 0.0)),
            ("NE", ("CB", "CG", "CD"), 1.460, 112.0, ("chi", 3, 0.0)),
            ("CZ", ("CG", "CD", "NE"), 1.329, 124.2, ("chi", 4, 0.0)),
            ("NH1", ("CD", "NE", "CZ"), 1.326, 120.0, ("fixed", 0.0)),
            ("NH2", ("CD", "NE", "CZ"), 1.326, 120.0, ("fixed", 180.0))],
    "ASN": [("CG", ("N", "CA", "CB"), 1.516, 112.6, ("chi", 1, 0.0)),
            ("OD1", ("CA", "CB", "CG"), 1.231, 120.8, ("chi", 2, 0.0)),
            ("ND2", ("CA", "CB", "CG"), 1.328, 116.4, ("chi", 2, 180.0))],
    "ASP": [("CG", ("N", "CA", "CB"), 1.516, 112.6, ("chi", 1, 0.0)),
            ("OD1", ("CA", "CB", "CG"), 1.249, 118.4, ("chi", 2, 0.0)),
            ("OD2", ("CA", "CB", "CG"), 1.249, 118.4, ("chi", 2, 180.0))],
    "CYS": [("SG", ("N", "CA", "CB"), 1.808, 114.4, ("chi", 1, 0.0))],
    "GLN": [("CG", ("N", "CA", "CB"), 1.520, 114.1, ("chi", 1, 0.0)),
            ("CD", ("CA", "CB", "CG"), 1.516, 112.6, ("chi", 2, 0.0)),
            ("OE1", ("CB", "CG", "CD"), 1.231, 120.8, ("chi", 3, 0.0)),
            ("NE2", ("CB", "CG", "CD"), 1.328, 116.4, ("chi", 3, 180.0))],
    "GLU": [("CG", ("N", "CA", "CB"), 1.520, 114.1, ("chi", 1, 0.0)),
            ("CD", ("CA", "CB", "CG"), 1.516, 112.6, ("chi", 2, 0.0)),
            ("OE1", ("CB", "CG", "CD"), 1.249, 118.4, ("chi", 3, 0.0)),
            ("OE2", ("CB", "CG", "CD"), 1.249, 118.4, ("chi", 3, 180.0))],
    "HIS": [("CG", ("N", "CA", "CB"), 1.497, 113.8, ("chi", 1, 0.0)),
            ("ND1", ("CA", "CB", "CG"), 1.378, 122.7, ("chi", 2, 0.0)),
            ("CD2", ("CA", "CB", "CG"), 1.354, 131.0, ("chi", 2, 180.0)),
            ("CE1", ("CB", "CG", "ND1"), 1.321, 109.3, ("fixed", 180.0)),
            ("NE2", ("CB", "CG", "CD2"), 1.374, 107.2, ("fixed", 180.0))],
    "ILE": [("CG1", ("N", "CA", "CB"), 1.530, 110.4, ("chi", 1, 0.0)),
            ("CG2", ("N", "CA", "CB"), 1.521, 110.5, ("branch", "CG1", 110.7, -1)),
            ("CD1", ("CA", "CB", "CG1"), 1.513, 113.8, ("chi", 2, 0.0))],
    "LEU": [("CG", ("N", "CA", "CB"), 1.530, 116.3, ("chi", 1, 0.0)),
            ("CD1", ("CA", "CB", "CG"), 1.521, 110.7, ("chi", 2, 0.0)),
            ("CD2", ("CA", "CB", "CG"), 1.521, 110.7, ("branch", "CD1", 110.8, +1))],
    "LYS": [("CG", ("N", "CA", "CB"), 1.520, 114.1, ("chi", 1, 0.0)),
            ("CD", ("CA", "CB", "CG"), 1.520, 111.3, ("chi", 2, 0.0)),
            ("CE", ("CB", "CG", "CD"), 1.520, 111.3, ("chi", 3, 0.0)),
            ("NZ", ("CG", "CD", "CE"), 1.489, 111.9, ("chi", 4, 0.0))],
    "MET": [("CG", ("N", "CA", "CB"), 1.520, 114.1, ("chi", 1, 0.0)),
            ("SD", ("CA", "CB", "CG"), 1.803, 112.7, ("chi", 2, 0.0)),
            ("CE", ("CB", "CG", "SD"), 1.791, 100.9, ("chi", 3, 0.0))],
    "PHE": [("CG", ("N", "CA", "CB"), 1.502, 113.8, ("chi", 1, 0.0)),
            ("CD1", ("CA", "CB", "CG"), 1.384, 120.7, ("chi", 2, 0.0)),
            ("CD2", ("CA", "CB", "CG"), 1.384, 120.7, ("chi", 2, 180.0)),
            ("CE1", ("CB", "CG", "CD1"), 1.382, 120.7, ("fixed", 180.0)),
            ("CE2", ("CB", "CG", "CD2"), 1.382, 120.7, ("fixed", 180.0)),
            ("CZ", ("CG", "CD1", "CE1"), 1.382, 120.0, ("fixed", 0.0))],
    "PRO": [("CG", ("N", "CA", "CB"), 1.492, 104.5, ("chi", 1, 0.0)),
            ("CD", ("CA", "CB", "CG"), 1.503, 106.1, ("chi", 2, 0.0))],
    "SER": [("OG", ("N", "CA", "CB"), 1.417, 111.1, ("chi", 1, 0.0))],
    "THR": [("OG1", ("N", "CA", "CB"), 1.433, 109.6, ("chi", 1, 0.0)),
            ("CG2", ("N", "CA", "CB"), 1.521, 110.5, ("branch", "OG1", 109.3, -1))],
    "TRP": [("CG", ("N", "CA", "CB"), 1.498, 113.6, ("chi", 1, 0.0)),
            ("CD1", ("CA", "CB", "CG"), 1.365, 126.9, ("chi", 2, 0.0)),
            ("CD2", ("CA", "CB", "CG"), 1.433, 126.8, ("chi", 2, 180.0)),
            ("NE1", ("CB", "CG", "CD1"), 1.374, 110.2, ("fixed", 180.0)),
            ("CE2", ("CB", "CG", "CD2"), 1.409, 107.2, ("fixed", 180.0)),
            ("CE3", ("CB", "CG", "CD2"), 1.398, 133.9, ("fixed", 0.0)),
            ("CZ2", ("CG", "CD2", "CE2"), 1.394, 122.4, ("fixed", 180.0)),
            ("CZ3", ("CG", "CD2", "CE3"), 1.382, 118.6, ("fixed", 180.0)),
            ("CH2", ("CD2", "CE3", "CZ3"), 1.400, 121.1, ("fixed", 0.0))],
    "TYR": [("CG", ("N", "CA", "CB"), 1.512, 113.9, ("chi", 1, 0.0)),
            ("CD1", ("CA", "CB", "CG"), 1.389, 120.8, ("chi", 2, 0.0)),
            ("CD2", ("CA", "CB", "CG"), 1.389, 120.8, ("chi", 2, 180.0)),
            ("CE1", ("CB", "CG", "CD1"), 1.382, 121.2, ("fixed", 180.0)),
            ("CE2", ("CB", "CG", "CD2"), 1.382, 121.2, ("fixed", 180.0)),
            ("CZ", ("CG", "CD1", "CE1"), 1.378, 119.6, ("fixed", 0.0)),
            ("OH", ("CD1", "CE1", "CZ"), 1.376, 119.9, ("fixed", 180.0))],
    "VAL": [("CG1", ("N", "CA", "CB"), 1.521, 110.5, ("chi", 1, 0.0)),
            ("CG2", ("N", "CA", "CB"), 1.521, 110.5, ("branch", "CG1", 110.8, +1))],
}

CLASS_CHARS = "che"          # block order: other, helix, strand
MAX_SIDECHAIN_B = 40.0      # residues with a chi atom above this B-factor are not counted


def reference_backbone():
    n = (N_CA, 0.0, 0.0)
    ca = (0.0, 0.0, 0.0)
    t = math.radians(N_CA_C)
    c = (CA_C * math.cos(t), 0.0, -CA_C * math.sin(t))
    return n, ca, c


def solve_torsion(a, b, c, bond, ang, other, target, lo, hi):
    """Torsion t in [lo, hi] (degrees) for which the atom place(a, b, c, bond, ang, t)
    makes the angle other-c-atom equal to target (bisection; the angle is monotonic on
    the interval)."""
    def f(t):
        return P.angle(other, c, P.place(a, b, c, bond, ang, t)) - target
    flo = f(lo)
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        fm = f(mid)
        if (fm < 0) == (flo < 0):
            lo, flo = mid, fm
        else:
            hi = mid
    return 0.5 * (lo + hi)


# Proline closes its ring on N: its CB has angles of its own (Engh & Huber 1991).
CB_ANGLES = {"PRO": (103.0, 111.7)}


def build_cb(n, ca, c, res=None):
    # CB at N-CA-CB and C-CA-CB ideal angles; the L form has C-N-CA-CB near -122 deg.
    n_ca_cb, c_ca_cb = CB_ANGLES.get(res, (N_CA_CB, C_CA_CB))
    t = solve_torsion(c, n, ca, CA_CB, n_ca_cb, c, c_ca_cb, -150.0, -100.0)
    return P.place(c, n, ca, CA_CB, n_ca_cb, t)


def build_sidechain(res, chis):
    """Side-chain atoms of residue res with chi angles chis, in template order."""
    n, ca, c = reference_backbone()
    pos = {"N": n, "CA": ca, "C": c, "CB": build_cb(n, ca, c, res)}
    for atom, (a, b, cc), bond, ang, tors in RULES.get(res, []):
        pa, pb, pc = pos[a], pos[b], pos[cc]
        if tors[0] == "chi":
            t = chis[tors[1] - 1] + tors[2]
        elif tors[0] == "fixed":
            t = tors[1]
        else:
            other, target, sign = tors[1], tors[2], tors[3]
            t0 = P.dihedral(pa, pb, pc, pos[other])
            if sign > 0:
                t = solve_torsion(pa, pb, pc, bond, ang, pos[other], target, t0 + 60.0, t0 + 180.0)
            else:
                t = solve_torsion(pa, pb, pc, bond, ang, pos[other], target, t0 - 180.0, t0 - 60.0)
        pos[atom] = P.place(pa, pb, pc, bond, ang, t)
    return [pos[a] for a in TEMPLATE_ATOMS[res]]


def read_rotamers(shared):
    """{residue: [(name, overall %, [chi means], [chi esds])]} in file order."""
    out = {}
    folder = os.path.join(shared, "rotamers")
    for res in sorted(CHI_ATOMS):
        rows = []
        with open(os.path.join(folder, res + ".csv"), newline="") as f:
            for row in csv.DictReader(f):
                means, esds = [], []
                for k in range(1, 5):
                    m = row.get("chi%d_mean" % k)
                    if m is None or m == "":
                        break
                    means.append(float(m))
                    esds.append(float(row["chi%d_esd" % k]))
                # Proline's ring gives chi3 by closure; only chi1 and chi2 are built.
                means = means[:len(CHI_ATOMS[res])]
                esds = esds[:len(CHI_ATOMS[res])]
                rows.append((row["rotamer"], float(row["frequency%"]), means, esds))
        out[res] = rows
    return out


def chi_diff(a, b, symmetric):
    if symmetric:
        return P.wrap180(2.0 * (a - b)) / 2.0
    return P.wrap180(a - b)


def assign(res, chis, rotamers):
    """Index of the rotamer nearest to the observed chis (esd-weighted), or None when
    some chi lies further than max(3 esd, 30 degrees) from it."""
    best, best_d = None, None
    nchi = len(chis)
    for i, (_, _, means, esds) in enumerate(rotamers):
        d = 0.0
        ok = True
        for k in range(nchi):
            sym = res in SYMMETRIC_LAST_CHI and k == nchi - 1
            dk = chi_diff(chis[k], means[k], sym)
            if abs(dk) > max(3.0 * esds[k], 30.0):
                ok = False
            d += (dk / esds[k]) ** 2
        if best_d is None or d < best_d:
            best, best_d, best_ok = i, d, ok
    return best if best_ok else None


def count_classes(shared, rotamers):
    """counts[res][class][rotamer index] over the chains of chains.csv."""
    counts = {res: [[0] * len(rows) for _ in range(3)] for res, rows in rotamers.items()}
    for code, chains in P.chains_by_structure(shared):
        residues = P.read_pdb(P.structure_path(shared, code))
        for chain in chains:
            for run in P.peptide_runs(residues, chain):
                classes = P.ss_classes(run)
                for r, cls in zip(run, classes):
                    if r.name not in CHI_ATOMS:
                        continue
                    needed = sorted({a for quad in CHI_ATOMS[r.name] for a in quad})
                    if not r.has(*needed):
                        continue
                    if any(r.bfac[a] > MAX_SIDECHAIN_B for a in needed):
                        continue
                    chis = [P.dihedral(*(r.atoms[a] for a in quad)) for quad in CHI_ATOMS[r.name]]
                    i = assign(r.name, chis, rotamers[r.name])
                    if i is not None:
                        counts[r.name][cls][i] += 1
    return counts


def fmt_prob(count, total):
    """Probability in percent written so that the reader's trunc(p x 100), with p read in
    single precision, gives back floor(10000 x count / total): half a unit of the fourth
    decimal of the fraction is added to the printed value."""
    k = (10000 * count) // total if total else 0
    return "%.3f" % ((k + 0.5) / 100.0)


def generate(shared):
    rotamers = read_rotamers(shared)
    counts = count_classes(shared, rotamers)
    lines = []
    natoms = 3
    nrot = 0
    body = []
    for res in sorted(TEMPLATE_ATOMS):
        letter = P.THREE_TO_ONE[res]
        if res == "ALA":
            cb = build_sidechain("ALA", [])
            for cls in CLASS_CHARS:
                body.append("%s   %s %s %s" % (letter, cls, fmt_prob(1, 1), "cb"))
                body.extend(" %.4f,%.4f,%.4f" % p for p in cb)
                natoms += 1
                nrot += 1
            continue
        rows = rotamers[res]
        for ci, cls in enumerate(CLASS_CHARS):
            cnt = counts[res][ci]
            total = sum(cnt)
            # Most probable first; ties by overall Top8000 frequency, then by name.
            order = sorted(range(len(rows)), key=lambda i: (-cnt[i], -rows[i][1], rows[i][0]))
            for i in order:
                name, _, means, _ = rows[i]
                body.append("%s   %s %s %s" % (letter, cls, fmt_prob(cnt[i], total), name))
                atoms = build_sidechain(res, means)
                body.extend(" %.4f,%.4f,%.4f" % p for p in atoms)
                natoms += len(atoms)
                nrot += 1
    n, ca, c = reference_backbone()
    # Columns 0-5 the atom count; the version from column 28, the rotamer count from 32.
    header = ("%6d coordinate lines" % natoms).ljust(28)
    header += "350 %d rotamers" % nrot
    lines.append(header)
    lines.extend("%.4f,%.4f,%.4f" % p for p in (n, ca, c))
    lines.extend(body)
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--shared", default=P.default_shared_dir())
    ap.add_argument("--out", default=os.path.join(G.stuff_dir(), "Rotolib.aa"))
    args = ap.parse_args()
    G.write_text(args.out, generate(args.shared))


if __name__ == "__main__":
    main()
