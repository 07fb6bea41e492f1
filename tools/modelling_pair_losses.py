#!/usr/bin/env python3
"""Where a comparative model gains or loses against its template, residue by residue.

TM-align (Debian package tm-align) superposes the model onto the target's crystal structure,
and the template onto it; for every target residue this prints the residue each of them
puts there, its distance after superposition and its TM-score term 1 / (1 + (d / d0)^2),
for the residues whose term changes by more than --min, then the changes summed over runs
of neighbouring residues. The terms summed and divided by the target's length are the
TM-scores TM-align reports (normalised by the target). A model residue whose CA lies on a
template CA (within 0.01 A; the builder leaves the template where it is) was copied from
that residue, any other one was built (loops, completed regions).

    tools/modelling_pair_losses.py MODEL TEMPLATE TARGET [--min 0.01]

The files may be gzip-compressed. TM-align reads a file up to its first TER record: as in
tools/modelling_benchmark.sh the TER records are left out, so a model whose chain ends at a
break of the target's sequence is compared whole.
"""

import argparse
import gzip
import math
import os
import re
import subprocess
import sys
import tempfile


def read_lines(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt") as f:
        return [line for line in f if not line.startswith("TER")]


def calphas(lines):
    """The CA atoms TM-align reads: ATOM records of the first model, first alternate."""
    out = []
    for line in lines:
        if line.startswith("ENDMDL"):
            break
        if line.startswith("ATOM") and line[12:16] == " CA " and line[16] in " A":
            name = line[17:20] + line[22:27].strip()
            out.append((name, [float(line[30:38]), float(line[38:46]), float(line[46:54])]))
    return out


def tmalign(mobile, target, workdir):
    """TM-align of mobile onto target: (pairs, L, d0, TM-score by the target)."""
    matrix = os.path.join(workdir, "matrix.txt")
    out = subprocess.run(["TMalign", mobile, target, "-m", matrix], capture_output=True,
                         text=True, check=True).stdout
    lines = out.splitlines()
    at = next(k for k, line in enumerate(lines) if line.startswith('(":"'))
    seq_m, seq_t = lines[at + 1], lines[at + 3]
    length = int(re.search(r"Length of Chain_2:\s+(\d+)", out).group(1))
    tm = float(re.findall(r"TM-score= ([0-9.]+)", out)[1])
    with open(matrix) as f:
        rows = [r.split() for r in f.read().splitlines()[2:5]]
    t = [float(r[1]) for r in rows]
    u = [[float(x) for x in r[2:5]] for r in rows]
    with open(mobile) as f:
        mob = calphas(f.readlines())
    with open(target) as f:
        tgt = calphas(f.readlines())
    d0 = 1.24 * (length - 15) ** (1.0 / 3.0) - 1.8
    pairs = {}
    im = it = 0
    for a, b in zip(seq_m, seq_t):
        ra = rb = None
        if a != "-":
            ra = mob[im]
            im += 1
        if b != "-":
            rb = it
            it += 1
        if ra is not None and rb is not None:
            p = [t[k] + sum(u[k][j] * ra[1][j] for j in range(3)) for k in range(3)]
            d = math.dist(p, tgt[rb][1])
            pairs[rb] = (ra, d, 1.0 / (1.0 + (d / d0) ** 2))
    return pairs, tgt, length, d0, tm


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("model")
    ap.add_argument("template")
    ap.add_argument("target")
    ap.add_argument("--min", type=float, default=0.01, help="smallest change of a term shown")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as work:
        files = {}
        for key in ("model", "template", "target"):
            files[key] = os.path.join(work, key + ".pdb")
            with open(files[key], "w") as f:
                f.writelines(read_lines(getattr(args, key)))
        tpl, tgt, length, d0, tm_t = tmalign(files["template"], files["target"], work)
        mdl, _, _, _, tm_m = tmalign(files["model"], files["target"], work)
        with open(files["template"]) as f:
            template_ca = calphas(f.readlines())

    def origin(res):
        for name, xyz in template_ca:
            if math.dist(xyz, res[1]) < 0.01:
                return "copied from " + name
        return "built"

    sum_t = sum(p[2] for p in tpl.values())
    sum_m = sum(p[2] for p in mdl.values())
    # the residues read here must be those TM-align read: the terms give back its TM-scores
    if abs(sum_t / length - tm_t) > 1e-4 or abs(sum_m / length - tm_m) > 1e-4:
        print("the residues read differ from TM-align's: the terms do not sum to its TM-scores",
              file=sys.stderr)
        return 1
    print("target length %d, d0 %.3f A" % (length, d0))
    print("TM-score template %.5f (terms %.5f), model %.5f (terms %.5f), change %+.5f"
          % (tm_t, sum_t / length, tm_m, sum_m / length, (sum_m - sum_t) / length))
    print("%-9s %-9s %6s %6s   %-9s %6s %6s  %7s  %s"
          % ("target", "template", "d", "term", "model", "d", "term", "change", "model residue"))
    shown = []
    for i, (name, _) in enumerate(tgt):
        a, b = tpl.get(i), mdl.get(i)
        ta = a[2] if a else 0.0
        tb = b[2] if b else 0.0
        if abs(tb - ta) <= args.min:
            continue
        shown.append((i, tb - ta))

        def cols(p):
            return ("%-9s %6.2f %6.3f" % (p[0][0], p[1], p[2])) if p else "%-9s %6s %6s" % ("-", "", "")

        print("%-9s %s   %s  %+7.3f  %s" % (name, cols(a), cols(b), tb - ta, origin(b[0]) if b else ""))
    # runs of shown residues at most two residues apart
    runs = []
    for i, change in shown:
        if runs and i - runs[-1][1] <= 3:
            runs[-1][1] = i
            runs[-1][2] += change
        else:
            runs.append([i, i, change])
    print("runs (target residues, summed change of the terms, as a TM-score change):")
    for first, last, change in runs:
        print("  %s-%s  %+.3f  %+.5f" % (tgt[first][0], tgt[last][0], change, change / length))
    return 0


if __name__ == "__main__":
    sys.exit(main())
