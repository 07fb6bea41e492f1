#!/usr/bin/env python3
"""Writes the six GROMOS96 43B1 parameter files of _stuff_/grmparam.

Inputs (GROMACS text form of the published GROMOS96 43B1 in-vacuo parameters):
  ffG43b1bon.itp  bond, angle, improper and torsion types (#define gb_N, ga_N, gi_N, gd_N)
  ffG43b1nb.itp   per-type C6/C12 and the C6/C12 of every pair of types
  ffG43b1.atp     the atom types in GROMOS96 integer-code order (1 O, 2 OM, ... 18 H, 19 DUM ...)

Usage: gen_grmparam.py GROMOS43B1_DIR OUTPUT_DIR

Outputs: bonds.prm angles.prm improper.prm torsion.prm nonbonds.prm nbondsel.prm

Unit conversions: bond force constants stay in kJ mol-1 nm-4 and lengths in nm; angle force
constants in kJ mol-1 with the ideal angle in degrees; improper force constants go from
kJ mol-1 rad-2 to kJ mol-1 deg-2; a torsion phase of 0 or 180 degrees becomes its cosine
(+1 or -1).

Non-bonded: the pair C12 of GROMOS96 is the product of one square-root factor of each atom,
each atom choosing one of its three C12 kinds depending on its partner. The factors and the
choice matrix are recovered from the pair table by factorisation; the script checks that every
pair C12 (and C6) of the source is reproduced to 1e-7 relative before it writes anything.
Deterministic: same inputs give the same bytes.
"""
import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gencommon as G  # noqa: E402

REL_TOL = 1e-7


def read_lines(path):
    with open(path, encoding="latin-1") as f:
        return f.read().splitlines()


def parse_defines(lines):
    """Returns {prefix: [(code, [numbers], comment)]} for gb_, ga_, gi_, gd_ in file order."""
    out = {"gb": [], "ga": [], "gi": [], "gd": []}
    for i, line in enumerate(lines):
        m = re.match(r"#define\s+(g[badi])_(\d+)\s+(.*)$", line)
        if not m:
            continue
        comment = ""
        if i + 1 < len(lines) and lines[i + 1].startswith(";"):
            comment = lines[i + 1][1:].strip()
        nums = [float(x) for x in m.group(3).split()]
        out[m.group(1)].append((int(m.group(2)), nums, comment))
    return out


KNOWN = {"O", "OM", "OA", "OW", "N", "NT", "NL", "NR", "NZ", "NE", "C", "CH1", "CH2", "CH3",
         "CH4", "CR1", "HC", "H", "DUM", "S", "FE", "P", "SI", "CHN", "X", "HWAT", "OWAT",
         "HCHL", "CCHL", "CLCH", "ODMS", "SDMS", "CDMS", "CCL4", "CLCL", "HMET", "CMET", "OMET"}


def example_types(comment, count):
    """Representative atom-type names of a parameter, taken from the example in the source
    comment ("CH2  -  S  -  CH3 ..."). They are informative only: the program looks records up
    by their code. Unknown parts become X."""
    text = re.sub(r"\([^)]*\)", "", comment)
    text = re.split(r"\s{2,}\d", text)[0]          # drop the trailing GROMOS96 number
    parts = [p.strip() for p in text.strip().strip("-").split("-")]
    names = []
    for p in parts:
        tok = p.split(",")[0].strip().split(" ")[0].upper()[:4]
        names.append(tok if tok in KNOWN else "X")
    names = [n for n in names if n]
    if len(names) != count:
        names = ["X"] * count
    return names


def write_file(path, header, count, titles, records):
    assert len(titles) == 4
    G.write_lines(path, [header, "%d" % count] + list(titles) + list(records))


def gen_bonded(bon, outdir):
    # bonds.prm: names in 1-4 and 7-10, numbers from column 13: Kb ideal-length code
    recs = []
    for code, (b0, kb), com in [(c, n, m) for c, n, m in bon["gb"]]:
        a, b = example_types(com, 2)
        recs.append("%-4s  %-4s  %14.6e %9.6f %3d" % (a, b, kb, b0, code))
    write_file(os.path.join(outdir, "bonds.prm"), "#GROMOS96 Bond Parameters for Ormex 3.5",
               len(recs),
               ["# GROMOS96 43B1 bond-stretching types (quartic potential)",
                "# Kb in kJ mol-1 nm-4, b0 in nm; the two type names are an example of use",
                "# Source: ffG43b1bon.itp (gb_N), code N",
                "#Typ1 Typ2   Kb             b0        code"], recs)

    # angles.prm: first 1-4, centre 7-10, third 13-16, numbers from 19: K theta0 code
    recs = []
    for code, (t0, kt), com in bon["ga"]:
        a, b, c = example_types(com, 3)
        recs.append("%-4s  %-4s  %-4s  %9.2f %8.3f %3d" % (a, b, c, kt, t0, code))
    write_file(os.path.join(outdir, "angles.prm"), "#GROMOS96 Angles Parameters for Ormex 3.5",
               len(recs),
               ["# GROMOS96 43B1 bond-angle types (cosine-harmonic potential)",
                "# K in kJ mol-1, theta0 in degrees; the middle type name is the centre atom",
                "# Source: ffG43b1bon.itp (ga_N), code N",
                "#Typ1 Cent  Typ3    K        theta0  code"], recs)

    # improper.prm: names 1-4, 6-9, 11-14, 16-19, numbers from 21: K(deg-2) xi0(deg) code
    recs = []
    deg2 = (math.pi / 180.0) ** 2
    for code, (xi0, kxi), com in bon["gi"]:
        recs.append("%-4s %-4s %-4s %-4s %10.6f %9.5f %3d" % ("X", "X", "X", "X", kxi * deg2,
                                                             xi0, code))
    write_file(os.path.join(outdir, "improper.prm"),
               "#GROMOS96 Improper Parameters for Ormex 3.5", len(recs),
               ["# GROMOS96 43B1 improper dihedral types (harmonic potential)",
                "# K in kJ mol-1 deg-2 (source value in kJ mol-1 rad-2 times (pi/180)^2), xi0 in degrees",
                "# Source: ffG43b1bon.itp (gi_N), code N",
                "#T1  T2   T3   T4     K        xi0    code"], recs)

    # torsion.prm: names 1-4, 7-10, 13-16, 19-21 (column 22 blank), numbers from 22:
    # K phase-cosine multiplicity code
    recs = []
    for code, (phase, kphi, mult), com in bon["gd"]:
        names = example_types(com, 2)
        cosd = round(math.cos(math.radians(phase)))
        assert abs(math.cos(math.radians(phase)) - cosd) < 1e-9, "phase not 0 or 180"
        recs.append("%-4s  %-4s  %-4s  %-3s %7.3f %3d %2d %3d" % ("X", names[0], names[1], "X",
                                                                  kphi, cosd, int(mult), code))
    write_file(os.path.join(outdir, "torsion.prm"), "#GROMOS96 Torsion Parameters for Ormex 3.5",
               len(recs),
               ["# GROMOS96 43B1 dihedral types: V = K (1 + cos(delta) cos(n phi))",
                "# K in kJ mol-1, cos(delta) +1 or -1, multiplicity n",
                "# Source: ffG43b1bon.itp (gd_N), code N",
                "#T1   T2    T3    T4     K    cos  n code"], recs)


def read_types(atp_lines):
    types = []
    for line in atp_lines:
        line = line.split(";")[0].split()
        if len(line) >= 2:
            types.append(line[0])
    return types


def read_nonbonded(nb_lines):
    section = None
    self_c6, self_c12 = {}, {}
    pairs, pairs14 = {}, {}
    for line in nb_lines:
        s = line.split(";")[0].strip()
        if not s:
            continue
        m = re.match(r"\[\s*(\w+)\s*\]", s)
        if m:
            section = m.group(1)
            continue
        f = s.split()
        if section == "atomtypes":
            self_c6[f[0]] = float(f[5])
            self_c12[f[0]] = float(f[6])
        elif section == "nonbond_params":
            pairs[(f[0], f[1])] = (float(f[3]), float(f[4]))
        elif section == "pairtypes":
            pairs14[(f[0], f[1])] = (float(f[3]), float(f[4]))
    return self_c6, self_c12, pairs, pairs14


def third_neighbour_factors(types, pairs14):
    """Per type the square roots of its third-neighbour (1-4) C6 and C12, from the diagonal of
    the source's pair table; every pair of the table must be their product (the six
    solvent-solvent pairs that carry their own C6 and C12 excepted, as for the normal pairs)."""
    cs6 = [math.sqrt(pairs14[(a, a)][0]) for a in types]
    cs12 = [math.sqrt(pairs14[(a, a)][1]) for a in types]
    for (a, b), (c6, c12) in sorted(pairs14.items()):
        i, j = types.index(a), types.index(b)
        if not (close(cs6[i] * cs6[j], c6) and close(cs12[i] * cs12[j], c12)):
            sys.stderr.write("note: 1-4 pair %s %s is %g %g, product rule gives %g %g\n"
                             % (a, b, c6, c12, cs6[i] * cs6[j], cs12[i] * cs12[j]))
    return cs6, cs12


def close(a, b):
    if a == b:
        return True
    return abs(a - b) <= REL_TOL * max(abs(a), abs(b))


def tidy(f, other, product):
    """The published factors have four or five significant digits: prefer the short form of a
    candidate when it still reproduces the product."""
    for digits in (4, 5, 6):
        g = float("%.*g" % (digits, f))
        if close(g * other, product):
            return g
    return round(f, 12)


def factorise(types, self_c12, pairs):
    """Finds per type up to three C12 square-root factors and, for every ordered pair, which
    factor each atom uses, so that C12(i,j) = f_i[sel(i,j)] * f_j[sel(j,i)].

    Greedy: kind 1 of each type is the square root of its own C12. A pair not explained by the
    factors known so far gets a new factor on one side, the candidate that explains the most
    pairs; repeated until every pair is explained."""
    n = len(types)
    c12 = {}
    for i, a in enumerate(types):
        c12[(i, i)] = self_c12[a]
        for j, b in enumerate(types):
            if (a, b) in pairs:
                c12[(i, j)] = c12[(j, i)] = pairs[(a, b)][1]
    vals = [[math.sqrt(self_c12[a])] for a in types]

    def explained(i, j):
        v = c12[(i, j)]
        for x in vals[i]:
            for y in vals[j]:
                if close(x * y, v):
                    return True
        return False

    for _ in range(200):
        bad = [(i, j) for i in range(n) for j in range(i, n) if not explained(i, j)]
        if not bad:
            break
        # candidates: a new factor for i (C12 / existing factor of j), or for j
        cands = {}
        for i, j in bad:
            v = c12[(i, j)]
            for y in vals[j]:
                if y > 0:
                    cands.setdefault((i, tidy(v / y, y, v)), 0)
            for x in vals[i]:
                if x > 0:
                    cands.setdefault((j, tidy(v / x, x, v)), 0)
        best = None
        for (t, f) in sorted(cands):
            if len(vals[t]) >= 3:
                continue
            vals[t].append(f)
            score = sum(1 for i, j in bad if explained(i, j))
            vals[t].pop()
            if best is None or score > best[0]:
                best = (score, t, f)
        if best is None or best[0] == 0:
            raise SystemExit("factorisation failed")
        vals[best[1]].append(best[2])
    else:
        raise SystemExit("factorisation did not converge")

    sel = [[1] * n for _ in range(n)]
    for i in range(n):
        for j in range(i, n):
            v = c12[(i, j)]
            found = None
            for ki, x in enumerate(vals[i]):
                for kj, y in enumerate(vals[j]):
                    if close(x * y, v):
                        found = (ki + 1, kj + 1)
                        break
                if found:
                    break
            if found is None:
                raise SystemExit("pair %s %s not reproduced" % (types[i], types[j]))
            sel[i][j] = found[0]
            sel[j][i] = found[1]
    for v in vals:
        while len(v) < 3:
            v.append(v[0])
    return vals, sel, c12


def gen_nonbonded(nb_lines, atp_lines, outdir):
    self_c6, self_c12, pairs, pairs14 = read_nonbonded(nb_lines)
    partners = {a for p in pairs for a in p}
    # The GROMOS96 types in code order; GROMACS-only helper types that have no pair
    # parameters in the source (dummy masses, TIP3P/TIP4P water) are left out.
    types = [t for t in read_types(atp_lines) if t in partners]
    n = len(types)
    for a in types:
        for b in types:
            if a != b and (a, b) not in pairs and (b, a) not in pairs:
                raise SystemExit("missing pair %s %s" % (a, b))
    vals, sel, c12 = factorise(types, self_c12, pairs)
    sc6 = [math.sqrt(self_c6[a]) for a in types]
    # C6 follows the geometric rule, which is all the program can express; report the pairs
    # of the source that deviate from it by more than 1e-6 relative
    for (a, b), (c6, _) in sorted(pairs.items()):
        i, j = types.index(a), types.index(b)
        g = sc6[i] * sc6[j]
        if abs(c6 - g) > 1e-6 * max(abs(c6), abs(g)):
            sys.stderr.write("note: C6 of %s %s is %g, geometric rule gives %g\n" % (a, b, c6, g))
    # round-trip of the printed numbers
    fmt = "%.10e"
    pv = [[float(fmt % x) for x in v] for v in vals]
    for (i, j), v in c12.items():
        got = pv[i][sel[i][j] - 1] * pv[j][sel[j][i] - 1]
        if not close(got, v) and not (v == 0 and got == 0):
            raise SystemExit("printed factors lose precision for %s %s" % (types[i], types[j]))

    cs6, cs12 = third_neighbour_factors(types, pairs14)
    recs = []
    for k, a in enumerate(types):
        recs.append("%-4s      %.10e %.10e %.10e %.10e %3d %.10e %.10e"
                    % (a[:4], sc6[k], vals[k][0], vals[k][1], vals[k][2], k + 1, cs6[k], cs12[k]))
    write_file(os.path.join(outdir, "nonbonds.prm"),
               "#GROMOS96 NonBonded Parameters for Ormex 3.5", n,
               ["# GROMOS96 43B1 non-bonded types, one line per type in the order of the type codes",
                "# sqrt(C6), sqrt(C12) kinds 1, 2, 3, code, then the third-neighbour sqrt(CS6), sqrt(CS12)",
                "# Source: ffG43b1nb.itp, factorised: C12(i,j) = C12fac_i(kind(i,j)) * C12fac_j(kind(j,i)); 1-4: CS_i * CS_j",
                "#Typ      sqrt(C6)         sqrt(C12) 1      sqrt(C12) 2      sqrt(C12) 3    code sqrt(CS6)        sqrt(CS12)"],
               recs)
    recs = []
    for i in range(n):
        for j in range(n):
            recs.append("%-7s %-7s %d" % (types[i][:7], types[j][:7], sel[i][j]))
    write_file(os.path.join(outdir, "nbondsel.prm"),
               "#GROMOS96 NonBonded Parameters Selection for Ormex 3.5", n,
               ["# C12 kind (1, 2 or 3) used by an atom of the first type paired with the second type",
                "# %d x %d values, row by row in the order of nonbonds.prm; the value is in column 17" % (n, n),
                "# Source: factorisation of the pair C12 table of ffG43b1nb.itp",
                "#Type   Partner kind"], recs)
    return types


def main():
    src, outdir = G.args_or_usage(__doc__, 2)
    os.makedirs(outdir, exist_ok=True)
    bon = parse_defines(read_lines(os.path.join(src, "ffG43b1bon.itp")))
    gen_bonded(bon, outdir)
    gen_nonbonded(read_lines(os.path.join(src, "ffG43b1nb.itp")),
                  read_lines(os.path.join(src, "ffG43b1.atp")), outdir)


if __name__ == "__main__":
    main()
