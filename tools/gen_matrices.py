#!/usr/bin/env python3
"""Writes the substitution matrices and the codon weights of usrstuff/matrix.

Usage: gen_matrices.py EMBOSS_MATRIX_DIR OUTPUT_DIR

  default.txt        the program's built-in matrix (rows and columns A..V)
  BLOSUM<n>.txt      from EMBOSS EBLOSUM<n> (n = 30 .. 90)
  PAM<n>.txt         from EMBOSS EPAM<n> (n = 40 .. 250)
  codon_weight.txt   the weights of equal first, second and third codon bases: 2 2 1

Matrix file layout, as the alignment code reads it: '#' comment lines, a header line whose
letters (blanks ignored) begin with ARNDCQEGHILKMFPSTWYV, then 20 rows, each the row letter in
column 1 followed by 20 numbers. Only the 20 amino acids are written: B, Z and X always keep
their built-in values in the program. Deterministic.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gencommon as G  # noqa: E402

LETTERS = "ARNDCQEGHILKMFPSTWYV"

# The built-in matrix of the program (rows and columns in LETTERS order).
BUILTIN = """
 2 -2  0  0 -2 -1  0  1 -1 -1 -2 -1 -1 -3  1  1  1 -5 -3  0
-2  5  0 -1 -3  1 -1 -3  1 -2 -2  2  0 -3  0  0 -1  1 -4 -2
 0  0  2  2 -3  0  1  0  1 -1 -2  1 -2 -2  0  1  0 -4 -1 -2
 0 -1  2  3 -4  1  3  0  0 -2 -3  0 -2 -4 -1  0  0 -6 -3 -2
-2 -3 -3 -4  8 -4 -4 -3 -3 -2 -5 -4 -4 -4 -2  0 -2 -6  0 -2
-1  1  0  1 -4  4  2 -1  2 -2 -1  0 -1 -4  0 -1 -1 -4 -3 -2
 0 -1  1  3 -4  2  3  0  0 -2 -3  0 -2 -4  0  0  0 -6 -3 -2
 1 -3  0  0 -3 -1  0  4 -2 -2 -3 -2 -3 -3 -1  1  0 -5 -4 -1
-1  1  1  0 -3  2  0 -2  5 -2 -2  0 -2 -1  0 -1 -1 -3  0 -2
-1 -2 -1 -2 -2 -2 -2 -2 -2  4  2 -1  2  1 -2 -1  0 -5 -1  3
-2 -2 -2 -3 -5 -1 -3 -3 -2  2  4 -2  3  1 -2 -2 -1 -4 -1  1
-1  2  1  0 -4  0  0 -2  0 -1 -2  4  1 -4 -1  0  0 -3 -4 -2
-1  0 -2 -2 -4 -1 -2 -3 -2  2  3  1  5  0 -2 -1  0 -4 -2  1
-3 -3 -2 -4 -4 -4 -4 -3 -1  1  1 -4  0  7 -4 -2 -2  0  5 -1
 1  0  0 -1 -2  0  0 -1  0 -2 -2 -1 -2 -4  5  1  0 -5 -4 -1
 1  0  1  0  0 -1  0  1 -1 -1 -2  0 -1 -2  1  2  1 -2 -2 -1
 1 -1  0  0 -2 -1  0  0 -1  0 -1  0  0 -2  0  1  3 -4 -2  0
-5  1 -4 -6 -6 -4 -6 -5 -3 -5 -4 -3 -4  0 -5 -2 -4 12  0 -6
-3 -4 -1 -3  0 -3 -3 -4  0 -1 -1 -4 -2  5 -4 -2 -2  0  7 -2
 0 -2 -2 -2 -2 -2 -2 -1 -2  3  1 -2  1 -1 -1 -1  0 -6 -2  4
"""


def builtin():
    rows = [[int(x) for x in line.split()] for line in BUILTIN.strip().splitlines()]
    assert len(rows) == 20 and all(len(r) == 20 for r in rows)
    return rows


def read_emboss(path):
    """EMBOSS matrix: '#' comments, a header of column letters, rows 'L n n n ...'."""
    cols = None
    rows = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            if cols is None:
                cols = line.split()
                continue
            f2 = line.split()
            rows[f2[0]] = dict(zip(cols, (int(x) for x in f2[1:])))
    return [[rows[a][b] for b in LETTERS] for a in LETTERS]


def write_matrix(path, rows, comments):
    for i in range(20):
        for j in range(20):
            if rows[i][j] != rows[j][i]:
                raise SystemExit("%s: not symmetric at %s %s" % (path, LETTERS[i], LETTERS[j]))
    lines = ["# " + c for c in comments]
    lines.append("  " + "".join("%4s" % a for a in LETTERS))
    lines.extend(a + " " + "".join("%4d" % v for v in rows[i]) for i, a in enumerate(LETTERS))
    G.write_lines(path, lines)


def main():
    src, out = G.args_or_usage(__doc__, 2)
    os.makedirs(out, exist_ok=True)
    write_matrix(os.path.join(out, "default.txt"), builtin(),
                 ["Ormex built-in substitution matrix (the one used when no other is chosen).",
                  "Rows and columns: the 20 amino acids; B, Z and X keep their built-in values.",
                  "Copy this file to make your own matrix and choose it in the alignment settings."])
    names = sorted(os.listdir(src))
    for fam, prefix in (("BLOSUM", "EBLOSUM"), ("PAM", "EPAM")):
        nums = sorted(int(n[len(prefix):]) for n in names
                      if n.startswith(prefix) and n[len(prefix):].isdigit())
        for n in nums:
            rows = read_emboss(os.path.join(src, "%s%d" % (prefix, n)))
            write_matrix(os.path.join(out, "%s%d.txt" % (fam, n)), rows,
                         ["%s%d substitution matrix (published values, from the EMBOSS data file %s%d)."
                          % (fam, n, prefix, n),
                          "Rows and columns: the 20 amino acids; B, Z and X keep their built-in values."])
    G.write_lines(os.path.join(out, "codon_weight.txt"), [
        "# Codon scoring weights: the score added when the first, second and third bases",
        "# of two codons are equal (used when both sequences carry their codons).",
        "# Three zeros turn codon scoring off.",
        "2 2 1"])


if __name__ == "__main__":
    main()
