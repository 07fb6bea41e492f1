#!/usr/bin/env python3
"""Writes the DSSP secondary structure of PDB entries as the reference file of the
secondary-structure tests (tests/fixtures/dssp/dssp_reference.txt.gz).

DSSP is the program of Debian's "dssp" package (mkdssp 4). It is run on the first model
of each entry (ATOM and HETATM lines, with a HEADER and a CRYST1 line put in front, which
mkdssp needs to take the file as PDB; hetero groups without a chain or numbered like a
residue of their chain are left out). The reference keeps DSSP's own letter per residue:

    >ENTRY
    CHAIN FIRST[INS] LETTERS

one line per stretch of residues of one chain numbered FIRST, FIRST + 1, ... without
insertion codes (a residue with an insertion code is a stretch of its own, its code after
the number); the letters are DSSP's (H G I E B T S P), '-' for none.

Run by hand when the reference changes:
    python3 tools/gen_dssp_reference.py OUT.txt.gz ENTRY.pdb[.gz] ...
"""
import gzip
import os
import subprocess
import sys
import tempfile


def first_model(path):
    opener = gzip.open if path.endswith(".gz") else open
    atoms, hetero = [], []
    with opener(path, "rt", errors="replace") as f:
        for line in f:
            if line.startswith("ENDMDL"):
                break
            if line.startswith("ATOM  "):
                atoms.append(line.rstrip("\n"))
            elif line.startswith("HETATM"):
                hetero.append(line.rstrip("\n"))
    # Hetero groups (modified residues among them) go along unless mkdssp 4 would refuse
    # them: without a chain (waters, some ligands), or numbered like a residue of the chain.
    residues = {(l[21], l[22:27]) for l in atoms}
    return atoms + [l for l in hetero if l[21:22].strip() and (l[21], l[22:27]) not in residues]


def dssp_residues(lines):
    with tempfile.TemporaryDirectory() as d:
        pdb = os.path.join(d, "in.pdb")
        with open(pdb, "w") as f:
            f.write("HEADER    REFERENCE                               01-JAN-00   1XXX              \n")
            f.write("CRYST1    1.000    1.000    1.000  90.00  90.00  90.00 P 1           1          \n")
            f.write("\n".join(lines) + "\nEND\n")
        out = os.path.join(d, "out.dssp")
        r = subprocess.run(["mkdssp", "--output-format", "dssp", pdb, out], capture_output=True, text=True)
        if r.returncode != 0 or not os.path.exists(out):
            return None
        res = []
        started = False
        for line in open(out):
            if line.startswith("  #  RESIDUE"):
                started = True
                continue
            if not started or len(line) < 17 or line[13] == "!":
                continue
            num = int(line[5:10])
            ins = line[10]
            chain = line[11]
            ss = line[16] if line[16] != " " else "-"
            res.append((chain, num, ins, ss))
        return res


def stretches(res):
    out = []
    for chain, num, ins, ss in res:
        if (out and ins == " " and out[-1][2] == " " and out[-1][0] == chain
                and out[-1][1] + len(out[-1][3]) == num):
            out[-1][3] += ss
        else:
            out.append([chain, num, ins, ss])
    return out


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    with gzip.open(sys.argv[1], "wt") as f:
        for path in sys.argv[2:]:
            name = os.path.basename(path).split(".")[0]
            res = dssp_residues(first_model(path))
            if not res:
                print("skipped (mkdssp failed):", path, file=sys.stderr)
                continue
            f.write(">%s\n" % name)
            for chain, num, ins, ss in stretches(res):
                f.write("%s %d%s %s\n" % (chain, num, "" if ins == " " else ins, ss))


if __name__ == "__main__":
    main()
