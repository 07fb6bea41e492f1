#!/usr/bin/env python3
"""Reference scores for the tests of the SIM engine, from two independent programs.

For every pair of sequences (the ten cytochromes c of ../shared/data/examples/cytochromes,
and ubiquitin 1ubi against lysozyme 1hel) and two scoring settings (the built-in matrix
default.txt with gaps 6/4, BLOSUM62.txt with gaps 11/1), this runs

  water (EMBOSS, Smith-Waterman):  -gapopen OPEN+EXTEND -gapextend EXTEND
  lalign36 (FASTA 3.6, SIM):       -f -OPEN -g -EXTEND -K 5

with the program's effective matrix written in their format (rows and columns 0-19 from
the matrix file, B, Z and X from the built-in table), and writes the sequences and the
scores to tests/fixtures/align/sim_reference.txt. A gap of k residues costs OPEN + k EXTEND
in all three programs. Needs the Debian packages emboss and fasta3.

  python3 tools/gen_sim_reference.py [SHARED_DATA_DIR]
"""

import gzip
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdbparse import THREE_TO_ONE, default_shared_dir  # noqa: E402

FULL = "ARNDCQEGHILKMFPSTWYVBZX"
# Rows B, Z and X of the built-in matrix (the program keeps them whatever file is loaded).
BZX = {
    "B": [1, 0, 3, 4, -3, 2, 3, 1, 2, -1, -2, 1, -1, -2, 0, 1, 1, -3, -1, -1, 4, 4, 0],
    "Z": [1, 1, 2, 3, -3, 4, 4, 0, 2, -1, -1, 1, 0, -3, 1, 1, 0, -4, -2, -1, 4, 5, 0],
    "X": [0] * 23,
}
SETTINGS = [("default.txt", 6, 4), ("BLOSUM62.txt", 11, 1)]


def sequence(path):
    """One-letter sequence of the ATOM records' CA atoms (first alternate location)."""
    seq, seen = [], set()
    with gzip.open(path, "rt") as f:
        for line in f:
            if line.startswith("ENDMDL"):
                break
            if not line.startswith("ATOM") or line[12:16] != " CA ":
                continue
            if line[16] not in " A":
                continue
            key = (line[21], line[22:27])
            if key in seen:
                continue
            seen.add(key)
            seq.append(THREE_TO_ONE.get(line[17:20], "X"))
    return "".join(seq)


def matrix(name, matrix_dir):
    m = {}
    rows = [l.split() for l in open(os.path.join(matrix_dir, name)) if not l.startswith("#")]
    header = rows[0][:20]
    for r in rows[1:21]:
        for j, v in enumerate(r[1:21]):
            m[(r[0], header[j])] = int(float(v))
    for k, v in BZX.items():
        for j, c in enumerate(FULL):
            m[(k, c)] = v[j]
            m[(c, k)] = v[j]
    return m


def write_matrix(m, path):
    with open(path, "w") as f:
        f.write("   " + "  ".join(FULL) + "  *\n")
        for a in FULL:
            f.write(a + " " + " ".join("%3d" % m[(a, b)] for b in FULL) + "  -8\n")
        f.write("* " + " ".join(" -8" for _ in FULL) + "   1\n")


def run(cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def main():
    shared = sys.argv[1] if len(sys.argv) > 1 else default_shared_dir()
    repo = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    cyto = os.path.join(shared, "examples", "cytochromes")
    seqs = {}
    for name in sorted(os.listdir(cyto)):
        if name.endswith(".pdb.gz"):
            seqs[name[:-7]] = sequence(os.path.join(cyto, name))
    for name in ("1ubi", "1hel"):
        seqs[name] = sequence(os.path.join(shared, "examples", name + ".pdb.gz"))
    names = [n for n in seqs if n.startswith("d")]
    pairs = [(a, b) for i, a in enumerate(names) for b in names[i + 1:]] + [("1ubi", "1hel")]
    out = ["# SIM reference scores, written by tools/gen_sim_reference.py (see there).",
           "# seq NAME SEQUENCE",
           "# case MATRIX OPEN EXTEND A B water BEST lalign S1 S2 S3 S4 S5 (matrix units)"]
    for n, s in seqs.items():
        out.append("seq %s %s" % (n, s))
    with tempfile.TemporaryDirectory() as tmp:
        for n, s in seqs.items():
            with open(os.path.join(tmp, n + ".fa"), "w") as f:
                f.write(">%s\n%s\n" % (n, s))
        for mat, gopen, gext in SETTINGS:
            mpath = os.path.join(tmp, "E" + mat)
            write_matrix(matrix(mat, os.path.join(repo, "data", "usrstuff", "matrix")), mpath)
            for a, b in pairs:
                fa, fb = os.path.join(tmp, a + ".fa"), os.path.join(tmp, b + ".fa")
                w = run(["water", "-asequence", fa, "-bsequence", fb, "-gapopen", str(gopen + gext),
                         "-gapextend", str(gext), "-datafile", mpath, "-outfile", "stdout"])
                best = float(re.search(r"# Score: ([0-9.]+)", w).group(1))
                la = run(["lalign36", "-q", "-s", mpath, "-f", str(-gopen), "-g", str(-gext), "-K", "5",
                          "-E", "1000000", fa, fb])
                scores = [int(x) for x in re.findall(r"Waterman-Eggert score: (\d+);", la)]
                out.append("case %s %d %d %s %s water %d lalign %s" % (
                    mat, gopen, gext, a, b, int(best), " ".join(str(x) for x in scores)))
    dest = os.path.join(repo, "tests", "fixtures", "align", "sim_reference.txt")
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    with open(dest, "w") as f:
        f.write("\n".join(out) + "\n")
    print("wrote", dest)


if __name__ == "__main__":
    main()
