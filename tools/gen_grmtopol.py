#!/usr/bin/env python3
"""Writes the residue topologies of _stuff_/grmtopol (one .tpl file per residue variant).

Inputs:
  GROMOS43B1_DIR/ffG43b1.rtp   atom types, bonded terms and the in-vacuo charges (column 20)
  GROMOS43B1_DIR/ffG43b1.atp   atom types in GROMOS96 integer-code order
  GROMOS43B1_DIR/ffG43b1-n.tdb and -c.tdb   the charged termini (HHT.tpl, OXT.tpl)
  GROMOS43A1_DIR/aminoacids.rtp  the 43A1 charge set (column 37) and the aromatic exclusions

Usage: gen_grmtopol.py GROMOS43B1_DIR GROMOS43A1_DIR OUTPUT_DIR

File layout (columns from 1): six free lines, "//NAME", the atom lines (name in 1-5, type
name in 10-13, charge from 20, "*" ring mark in 29, type code from 31, second charge from 37,
formal charge from 47), then "//BOND", "//ANGLE", "//IMPROPER", "//TORSION", each followed by
one skipped line and its term lines (atom fields of five characters: a sign "-", "+", "?" or a
blank, then the atom name).

Atom names are the program's four-column PDB names; a name that begins with a digit (1HH1) is
written with the digit in column 5 (" HH11"). The ring mark "*" goes on the atoms of the 43A1
aromatic exclusions and on the ring atoms of those residues; the script checks that the
third-neighbour pairs among marked atoms are exactly the 43A1 exclusions. Deterministic.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gencommon as G  # noqa: E402

# Residue templates of the program: side-chain heavy atoms and hydrogens, four-column names.
TEMPLATES = {
    "A": [" CB "],
    "R": [" CB ", " CG ", " CD ", " NE ", " CZ ", " NH1", " NH2"],
    "N": [" CB ", " CG ", " OD1", " ND2"],
    "D": [" CB ", " CG ", " OD1", " OD2"],
    "C": [" CB ", " SG "],
    "Q": [" CB ", " CG ", " CD ", " OE1", " NE2"],
    "E": [" CB ", " CG ", " CD ", " OE1", " OE2"],
    "G": [],
    "H": [" CB ", " CG ", " ND1", " CD2", " CE1", " NE2"],
    "I": [" CB ", " CG1", " CG2", " CD "],      # CD1 is renamed CD before the topology is read
    "L": [" CB ", " CG ", " CD1", " CD2"],
    "K": [" CB ", " CG ", " CD ", " CE ", " NZ "],
    "M": [" CB ", " CG ", " SD ", " CE "],
    "F": [" CB ", " CG ", " CD1", " CD2", " CE1", " CE2", " CZ "],
    "P": [" CB ", " CG ", " CD "],
    "S": [" CB ", " OG "],
    "T": [" CB ", " OG1", " CG2"],
    "W": [" CB ", " CG ", " CD1", " CD2", " NE1", " CE2", " CE3", " CZ2", " CZ3", " CH2"],
    "Y": [" CB ", " CG ", " CD1", " CD2", " CE1", " CE2", " CZ ", " OH "],
    "V": [" CB ", " CG1", " CG2"],
}
HYDROGENS = {
    "A": [" H  "], "R": [" H  ", " HE ", "1HH1", "2HH1", "1HH2", "2HH2"],
    "N": [" H  ", "1HD2", "2HD2"], "D": [" H  "], "Q": [" H  ", "1HE2", "2HE2"],
    "E": [" H  "], "G": [" H  "], "I": [" H  "], "L": [" H  "],
    "K": [" H  ", " HZ1", " HZ2", " HZ3"], "M": [" H  "],
    "F": [" H  ", " HD1", " HD2", " HE1", " HE2", " HZ "], "P": [],
    "S": [" H  ", " HG "], "T": [" H  ", " HG1"],
    "W": [" H  ", " HD1", " HE1", " HE3", " HZ2", " HZ3", " HH2"],
    "Y": [" H  ", " HD1", " HD2", " HE1", " HE2", " HH "], "V": [" H  "],
}

# (file stem, residue name on the //NAME line, 43B1 entry, 43A1 entry, kind, hydrogens)
RESIDUES = [
    ("ALA", "ALA", "ALA", "ALA", "A", None),
    ("ARG", "ARG", "ARG", "ARG", "R", None),
    ("ASN", "ASN", "ASN", "ASN", "N", None),
    ("ASP", "ASP", "ASP", "ASP", "D", None),
    ("CYS", "CYS", "CYS", "CYS", "C", [" H  "]),          # "CYS ": side chain bound to a metal
    ("CYSH", "CYSH", "CYSH", "CYSH", "C", [" H  ", " HG "]),
    ("CYS1", "CYS1", "CYS1", "CYS1", "C", [" H  "]),
    ("CYS2", "CYS2", "CYS2", "CYS2", "C", [" H  "]),
    ("GLN", "GLN", "GLN", "GLN", "Q", None),
    ("GLU", "GLU", "GLU", "GLU", "E", None),
    ("GLY", "GLY", "GLY", "GLY", "G", None),
    ("HISA", "HISA", "HISA", "HISA", "H", [" H  ", " HD1"]),
    ("HISB", "HISB", "HISB", "HISB", "H", [" H  ", " HE2"]),
    ("ILE", "ILE", "ILE", "ILE", "I", None),
    ("LEU", "LEU", "LEU", "LEU", "L", None),
    ("LYSH", "LYSH", "LYSH", "LYSH", "K", None),
    ("MET", "MET", "MET", "MET", "M", None),
    ("PHE", "PHE", "PHE", "PHE", "F", None),
    ("PRO", "PRO", "PRO", "PRO", "P", None),
    ("SER", "SER", "SER", "SER", "S", None),
    ("THR", "THR", "THR", "THR", "T", None),
    ("TRP", "TRP", "TRP", "TRP", "W", None),
    ("TYR", "TYR", "TYR", "TYR", "Y", None),
    ("VAL", "VAL", "VAL", "VAL", "V", None),
]

# Formal charges (charge source 2): the charged groups at pH 7 carry whole charges, spread
# evenly over equivalent oxygens; everything else is 0.
FORMAL = {
    "ASP": {"OD1": -0.5, "OD2": -0.5},
    "GLU": {"OE1": -0.5, "OE2": -0.5},
    "LYSH": {"NZ": 1.0},
    "ARG": {"CZ": 1.0},
    "CYS": {"SG": -1.0},
}

# Disulfide terms between the two half-cystines ("?" is the partner group). The source writes
# the partner's SG, CB and CA of CYS1 under stand-in names (NH2, HH21, HH22) in its angle and
# dihedral lines; they are turned into partner fields. The S-S bond itself comes from the
# special-bond type of the source (S S gb_33). Every disulfide term lives on CYS1, so each is
# counted once; CYS2 has none.
PARTNER_NAMES = {"CYS1": {"NH2": "?SG", "HH21": "?CB", "HH22": "?CA"}}
DISULFIDE = {"CYS1": {"bonds": [["SG", "?SG", 33]]}}


def parse_rtp(path):
    res = {}
    cur = sec = None
    with open(path, encoding="latin-1") as f:
        for raw in f:
            line = raw.split(";")[0].rstrip()
            if not line.strip():
                continue
            m = re.match(r"^\s*\[\s*(\S+)\s*\]", line)
            if m:
                if line.startswith("["):
                    cur = m.group(1)
                    res[cur] = {}
                    sec = None
                else:
                    sec = m.group(1)
                    res[cur].setdefault(sec, [])
                continue
            if cur is not None and sec is not None:
                res[cur][sec].append(line.split())
    return res


def parse_tdb(path):
    """Blocks of a termini database: {name: {section: [fields]}}."""
    blocks = {}
    cur = sec = None
    with open(path, encoding="latin-1") as f:
        for raw in f:
            line = raw.split(";")[0].strip()
            if not line:
                continue
            m = re.match(r"^\[\s*(\S+)\s*\]$", line)
            if m:
                name = m.group(1)
                if name in ("replace", "add", "delete", "bonds", "angles", "dihedrals",
                            "impropers"):
                    sec = name
                    blocks[cur].setdefault(sec, [])
                else:
                    cur = name
                    blocks[cur] = {}
                    sec = None
                continue
            if cur is not None and sec is not None:
                blocks[cur][sec].append(line.split())
    return blocks


def read_type_codes(atp):
    codes = {}
    with open(atp, encoding="latin-1") as f:
        for raw in f:
            f2 = raw.split(";")[0].split()
            if len(f2) >= 2:
                codes[f2[0]] = len(codes) + 1
    return codes


def pdb_name(gname, wanted):
    """Four-column PDB name of a GROMOS atom name, chosen among the names the group has."""
    cands = [" " + gname.ljust(3)[:3]] if len(gname) <= 3 else [gname]
    if len(gname) == 4 and gname[3].isdigit():
        cands.insert(0, gname[3] + gname[:3])
    for c in cands:
        if c in wanted:
            return c
    raise SystemExit("atom %s has no place in the group (%s)" % (gname, wanted))


def col5(pdb):
    """Five-column form of a four-column name: a leading digit moves to column 5."""
    if pdb[0] in "12":
        return " " + pdb[1:4] + pdb[0]
    return pdb + " "


def term_field(token, names):
    """Atom field of a term line: sign, then the name (own group: the five-column form)."""
    if token[0] in "-+?":
        name = token[1:]
        return token[0] + (name + "   ")[:3] + " "
    return col5(names[token])


def code_of(tok):
    m = re.match(r"g[badi]_(\d+)$", tok)
    if not m:
        raise SystemExit("bad parameter reference %s" % tok)
    return int(m.group(1))


def atom_line(name5, tname, q0, ring, code, q1, q2):
    line = "%-5s    %-4s      %8.3f %s %5d %9.3f %9.3f" % (name5, tname[:4], q0,
                                                        "*" if ring else " ", code, q1, q2)
    assert line[19:].lstrip()[0] in "-0123456789" and line[28] in "* " and line[35] == " "
    return line


def header_lines(stem, note):
    return ["# Ormex residue topology %s (GROMOS96 43B1)" % stem,
            "# %s" % note,
            "# columns: atom 1-5, type 10-13, charge 20 (43B1 in vacuo), ring mark 29,",
            "# type code 31, charge 37 (43A1), charge 47 (formal)",
            "# generated by tools/gen_grmtopol.py; see data/SOURCES.md",
            "#"]


SECTIONS = [("bonds", "//BOND", "! atom1    atom2      code"),
            ("angles", "//ANGLE", "! atom1    centre    atom3    code"),
            ("impropers", "//IMPROPER", "! atom1    atom2    atom3    atom4    code"),
            ("dihedrals", "//TORSION", "! atom1    atom2    atom3    atom4    code")]


def term_line(kind, fields, code):
    if kind == "bonds":
        return "%-5s    %-5s      %d" % (fields[0], fields[1], code)
    if kind == "angles":
        return "%-5s    %-5s    %-5s    %d" % (fields[0], fields[1], fields[2], code)
    return "%-5s    %-5s    %-5s    %-5s    %d" % tuple(fields + [code])


def write_tpl(path, stem, note, name_line, atoms, terms):
    out = header_lines(stem, note) + ["//NAME " + name_line] + atoms
    for kind, key, title in SECTIONS:
        out.append(key)
        out.append(title)
        out.extend(terms.get(kind, []))
    G.write_lines(path, out)


def ring_atoms(names, bonds):
    """Atoms on a cycle of the residue's own bond graph (an edge is on a cycle when its far
    end stays reachable without it)."""
    nb = {n: set() for n in names}
    for a, b in bonds:
        if a in nb and b in nb:
            nb[a].add(b)
            nb[b].add(a)
    ring = set()
    for u in names:
        for v in nb[u]:
            seen, stack = {u}, [u]
            while stack:
                x = stack.pop()
                for y in nb[x]:
                    if (x, y) == (u, v) or y in seen:
                        continue
                    seen.add(y)
                    stack.append(y)
            if v in seen:
                ring |= {u, v}
    return ring


def ring_check(names, bonds, marked, exclusions):
    """The third-neighbour pairs among marked atoms must be exactly the source exclusions."""
    nb = {n: set() for n in names}
    for a, b in bonds:
        if a in nb and b in nb:
            nb[a].add(b)
            nb[b].add(a)
    third = set()
    for a in names:
        first = nb[a]
        second = {m for n in first for m in nb[n]} - {a}
        for s in second:
            for t in nb[s]:
                if t != a and t not in first and t not in second and a in marked and t in marked:
                    third.add(frozenset((a, t)))
    excl = {frozenset(p) for p in exclusions}
    return third == excl, third ^ excl


def residue(entry, rtp_b, rtp_a, codes, outdir):
    stem, name_line, eb, ea, kind, hyd = entry
    rb, ra = rtp_b[eb], rtp_a[ea]
    heavy = [" N  ", " CA ", " C  ", " O  "] + TEMPLATES[kind]
    hyds = hyd if hyd is not None else HYDROGENS[kind]
    wanted = set(heavy + hyds)
    names = {}
    for a in rb["atoms"]:
        names[a[0]] = pdb_name(a[0], wanted)
    if set(names.values()) != wanted:
        raise SystemExit("%s: atoms %s differ from the group %s" % (stem, sorted(names.values()),
                                                                   sorted(wanted)))
    q1 = {a[0]: float(a[2]) for a in ra["atoms"]}
    excl = [tuple(x[:2]) for x in ra.get("exclusions", [])]
    marked = {n for p in excl for n in p}
    bonds = [(b[0], b[1]) for b in rb["bonds"]]
    if marked:
        marked |= ring_atoms(list(names), bonds)
    if marked:
        ok, diff = ring_check(list(names), bonds, marked, excl)
        if not ok:
            raise SystemExit("%s: ring marks do not give the source exclusions: %s" % (stem, diff))
    formal = FORMAL.get(stem, {})
    atoms = []
    for a in rb["atoms"]:
        gname, tname, q = a[0], a[1], float(a[2])
        atoms.append(atom_line(col5(names[gname]), tname, q, gname in marked, codes[tname],
                               q1[gname], formal.get(gname, 0.0)))
    terms = {}
    extra = DISULFIDE.get(stem, {})
    for kind_, _, _ in SECTIONS:
        lines = []
        pmap = PARTNER_NAMES.get(stem, {})
        rows = [[pmap.get(t, t) for t in r[:-1]] + [code_of(r[-1])] for r in rb.get(kind_, [])]
        rows += extra.get(kind_, [])
        for r in rows:
            toks, code = r[:-1], r[-1]
            for t in toks:
                if t[0] not in "-+?" and t not in names:
                    raise SystemExit("%s: term atom %s is not an atom of the residue" % (stem, t))
            lines.append(term_line(kind_, [term_field(t, names) for t in toks], code))
        terms[kind_] = lines
    note = ("from ffG43b1.rtp [ %s ] and aminoacids.rtp (43A1) [ %s ]" % (eb, ea))
    write_tpl(os.path.join(outdir, stem + ".tpl"), stem, note, name_line, atoms, terms)


def termini(tdb_n, tdb_c, codes, outdir):
    nh3 = tdb_n["NH3+"]
    hq = float(nh3["add"][1][2])             # charge of each added H (0.248)
    # HHT: the two extra hydrogens H1, H2 of the charged N-terminus; the residue's own H is
    # the third (H3 of the termini database, "+H" here).
    names = {"H1": " H1  ", "H2": " H2  "}
    atoms = [atom_line(names[h], "H", hq, False, codes["H"], hq, 0.0) for h in ("H1", "H2")]

    def fld(t):
        if t in names:
            return names[t]
        return "+" + (("H" if t == "H3" else t) + "   ")[:3] + " "
    terms = {"bonds": [], "angles": [], "impropers": [], "dihedrals": []}
    for sec in ("bonds", "angles", "dihedrals"):
        for r in nh3.get(sec, []):
            toks, code = r[:-1], code_of(r[-1])
            # terms of the residue's own H alone (N-H3, CA-N-H3) stay in the residue
            if not any(t in names for t in toks):
                continue
            terms[sec].append(term_line(sec, [fld(t) for t in toks], code))
    write_tpl(os.path.join(outdir, "HHT.tpl"), "HHT",
              "charged N-terminus: the [ NH3+ ] block of ffG43b1-n.tdb", "HHT", atoms, terms)

    coo = tdb_c["COO-"]
    oq = float(coo["add"][1][2])             # -0.36
    atoms = [atom_line(" O   ", "OM", oq, False, codes["OM"], -0.635, -0.5)]
    # The C-terminal residue reaches this atom through its own "+N" terms (bond, angles,
    # improper, dihedral), which the force-field assembly retypes; nothing is repeated here.
    write_tpl(os.path.join(outdir, "OXT.tpl"), "OXT",
              "charged C-terminus: the second oxygen of [ COO- ] in ffG43b1-c.tdb", "OXT",
              atoms, {})


def main():
    b1, a1, outdir = G.args_or_usage(__doc__, 3)
    os.makedirs(outdir, exist_ok=True)
    rtp_b = parse_rtp(os.path.join(b1, "ffG43b1.rtp"))
    rtp_a = parse_rtp(os.path.join(a1, "aminoacids.rtp"))
    codes = read_type_codes(os.path.join(b1, "ffG43b1.atp"))
    for entry in RESIDUES:
        residue(entry, rtp_b, rtp_a, codes, outdir)
    termini(parse_tdb(os.path.join(b1, "ffG43b1-n.tdb")),
            parse_tdb(os.path.join(b1, "ffG43b1-c.tdb")), codes, outdir)


if __name__ == "__main__":
    main()
