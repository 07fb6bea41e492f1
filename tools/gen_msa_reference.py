#!/usr/bin/env python3
"""Reference multiple alignments of the two protein families of the multiple-alignment
tests: the ten cytochromes c and the six lactate/malate dehydrogenases of
tests/fixtures/align/msa/. Each family's sequences (the amino acids of the ATOM records, in
file order) are aligned by Clustal Omega and by MAFFT (Debian packages clustalo and mafft);
for the cytochromes the structure-based alignment cytc.aln is the third reference.

The output holds each alignment as gapped sequences and, in its header, the sum-of-pairs
score (SP: the share of the reference's aligned residue pairs that the alignment has too)
and the column score (TC: the share of the reference's columns it reproduces whole) of the
aligners against each other and against cytc.aln.

    tools/gen_msa_reference.py > tests/fixtures/align/msa_reference.txt
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdbparse  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MSA = os.path.join(HERE, "..", "tests", "fixtures", "align", "msa")
FAMILIES = {
    "cytochromes": ["d1cih__", "d1crj__", "d1csu__", "d1csx__", "d1kyow_", "d1lfma_",
                    "d1m60a_", "d1u74d_", "d1yeb__", "d2pcbb_"],
    "ldh": ["1a5z_A", "1b8p_A", "1bdm_A", "1ceq_A", "1civ_A", "1emd_A"],
}


def sequence(path):
    """The amino acids as the program reads them: every residue of the ATOM records, and
    the modified amino acids of HETATM records (a backbone N, CA, C) as X."""
    residues = pdbparse.read_pdb(path)
    return "".join(pdbparse.THREE_TO_ONE.get(r.name, "X") for r in residues
                   if not r.hetatm or all(a in r.atoms for a in ("N", "CA", "C")))


def read_fasta(text):
    out, name = {}, None
    for line in text.splitlines():
        if line.startswith(">"):
            name = line[1:].split()[0]
            out[name] = ""
        elif name:
            out[name] += line.strip()
    return out


def read_clustal(path):
    out = {}
    with open(path) as f:
        for line in f.read().splitlines()[1:]:
            if not line.strip() or line.startswith(" "):
                continue
            name, seq = line.split()[:2]
            name = name.replace(".pdb", "")
            out[name] = out.get(name, "") + seq
    return out


def pairs_and_columns(aln):
    """The aligned residue pairs and the columns (as residue-index tuples) of an alignment."""
    names = sorted(aln)
    length = len(aln[names[0]])
    index = {n: -1 for n in names}
    pairs, columns = set(), []
    for c in range(length):
        col = []
        for n in names:
            if aln[n][c] != "-":
                index[n] += 1
                col.append((n, index[n]))
        for i in range(len(col)):
            for j in range(i + 1, len(col)):
                pairs.add((col[i], col[j]))
        if len(col) > 1:
            columns.append(tuple(col))
    return pairs, columns


def scores(test, ref):
    tp, tc = pairs_and_columns(test)
    rp, rc = pairs_and_columns(ref)
    sp = len(tp & rp) / len(rp)
    tset = set(tc)
    return sp, sum(1 for c in rc if c in tset) / len(rc)


def run(cmd, fasta):
    return read_fasta(subprocess.run(cmd + [fasta], check=True, capture_output=True,
                                     text=True).stdout)


def main():
    lines, figures = [], []
    with tempfile.TemporaryDirectory() as tmp:
        for family, ids in FAMILIES.items():
            seqs = {i: sequence(os.path.join(MSA, i + ".pdb.gz")) for i in ids}
            fasta = os.path.join(tmp, family + ".fa")
            with open(fasta, "w") as f:
                for i in ids:
                    f.write(">%s\n%s\n" % (i, seqs[i]))
            alns = {
                "clustalo": run(["clustalo", "--threads=1", "-i"], fasta),
                "mafft": run(["mafft", "--quiet", "--thread", "1"], fasta),
            }
            ref = os.path.join(MSA, family + ".aln")
            if os.path.exists(ref):
                alns["structure"] = read_clustal(ref)
            for method, aln in alns.items():
                for i in ids:
                    if aln[i].replace("-", "") != seqs[i]:
                        sys.exit("%s %s: the sequence differs from the file's" % (method, i))
            methods = list(alns)
            for a in methods:
                for b in methods:
                    if a != b and (b == "structure" or (a, b) == ("clustalo", "mafft")):
                        sp, tc = scores(alns[a], alns[b])
                        figures.append("# %s: %s against %s: SP %.3f TC %.3f"
                                       % (family, a, b, sp, tc))
            for method in methods:
                lines.append("@ %s %s" % (family, method))
                for i in ids:
                    lines.append(">%s %s" % (i, alns[method][i]))
    print("# Reference multiple alignments made by tools/gen_msa_reference.py")
    print("# (clustalo %s, mafft %s)." % (
        subprocess.run(["clustalo", "--version"], capture_output=True,
                       text=True).stdout.strip(),
        subprocess.run(["mafft", "--version"], capture_output=True,
                       text=True).stderr.strip().split()[0]))
    for f in figures:
        print(f)
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()
