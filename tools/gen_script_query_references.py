#!/usr/bin/env python3
"""Writes the golden selection and query scripts over real entries and the values they must
print, computed independently with gemmi (python3-gemmi):

  tests/fixtures/script/golden_2hhb.txt   the script (run headless after loading 2hhb)
  tests/fixtures/script/golden_2hhb.ref   one expected printed line per print statement

Counts, chains, residue numbers, sequences, distances, neighbours within a distance and
backbone B-factors come from gemmi's reading of tests/fixtures/pdb/2hhb.pdb.gz (waters left
out, as the program loads by default). Run with the system python that has gemmi:

  /usr/bin/python3 tools/gen_script_query_references.py [ROOT]
"""
import gzip
import math
import sys
from pathlib import Path

import gemmi

CUTOFF = 4.5  # the neighbour distance of the "within" queries


def read(path):
    # The entry's old-style identification columns 73-80 are not charges: cut them.
    lines = []
    for line in gzip.open(path, "rt"):
        line = line.rstrip("\n")
        lines.append(line[:72] if line.startswith(("ATOM", "HETATM")) else line)
    st = gemmi.read_pdb_string("\n".join(lines))
    st.remove_waters()
    st.setup_entities()
    return st[0]


def is_aa(res):
    info = gemmi.find_tabulated_residue(res.name)
    return bool(info) and info.is_amino_acid()


def one_letter(res):
    return gemmi.find_tabulated_residue(res.name).one_letter_code.upper()


def dist(a, b):
    return a.pos.dist(b.pos)


def min_dist(r1, r2):
    return min(dist(a, b) for a in r1 for b in r2)


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    model = read(root / "tests/fixtures/pdb/2hhb.pdb.gz")
    script = ["please do", "print on stdout;"]
    ref = []

    def out(statement, value):
        script.append(statement)
        if isinstance(value, float):
            ref.append("%f" % value)
        else:
            ref.append(str(value))

    residues = [r for ch in model for r in ch]
    for ch in model:
        aas = [r for r in ch if is_aa(r)]
        if not aas:
            continue
        c = ch.name
        script.append('$s = select in 0 chain "%s" and aa;' % c)
        out("print selcount of 0;", len(aas))
        out("print num ($s);", aas[0].seqid.num)
        out("print num (0, last_selected(0));", aas[-1].seqid.num)
        out("print chain ($s);", c)
        # Hetero groups numbered in the range count too (kind code 127).
        first40 = [r for r in ch if 1 <= r.seqid.num <= 40]
        script.append('$q = select in 0 chain "%s" and num 1 to 40;' % c)
        out("print get seq of $q;", "".join(one_letter(r) if is_aa(r) else "\x7f" for r in first40))
        by_num = {r.seqid.num: r for r in aas}
        script.append('$a = select in 0 chain "%s" and num 10;' % c)
        script.append('$b = select in 0 chain "%s" and num 100;' % c)
        out('print dist(get coord " CA " of $a, get coord " CA " of $b);',
            dist(by_num[10]["CA"][0], by_num[100]["CA"][0]))
        # The proximal histidine and the residues with an atom within the cut-off of it.
        his = 87 if c in "AC" else 92
        target = by_num[his]
        near = [r for r in residues if min_dist(target, r) <= CUTOFF]
        for r in residues:
            d = min_dist(target, r)
            assert abs(d - CUTOFF) > 0.005, "a neighbour at the cut-off: %s %f" % (r, d)
        script.append('$t = select in 0 chain "%s" and num %d;' % (c, his))
        out("print name ($t);", target.name)
        backbone = [target[n][0].b_iso for n in ("N", "CA", "C", "O")]
        out("print get max Bfactor of backbone $t;", max(backbone))
        out("print get avg Bfactor of backbone $t;", sum(backbone) / 4)
        script.append("$n = select within %.1f of $t;" % CUTOFF)
        out("print selcount of 0;", len(near))
        # The sum of the neighbours' residue numbers, walked group by group.
        script += ["$sum = 0;", "$g = 0;", "while ($g < groupcount of 0) {",
                   "if (is_selected(0, $g) == 1) {", "$sum = $sum + num (0, $g);", "}",
                   "$g = $g + 1;", "}"]
        out("print $sum;", sum(r.seqid.num for r in near))
    script.append("thank you")
    ref.append("Thank you for using ormex.")
    folder = root / "tests/fixtures/script"
    (folder / "golden_2hhb.txt").write_text("\n".join(script) + "\n")
    (folder / "golden_2hhb.ref").write_text("\n".join(ref) + "\n")


if __name__ == "__main__":
    main()
