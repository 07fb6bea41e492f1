#!/bin/bash
# Whole processes side by side, the way a user runs them: the program's headless open and
# save of one entry (`ormex --headless SCRIPT`, a batch file that opens the entry and saves
# layer 0) against `gemmi convert ENTRY OUT.pdb`, in paired runs (each round runs both, the
# order changing every round). The entry is 1ojx (ten chains, 21,474 atoms) and its tilings
# 5 and 20 times (copies side by side on a grid, as bench/tiled_entry.h makes them); then the
# bare headless start-up (no document) and /bin/true (what starting any process costs on
# the machine). Prints medians of the wall time and of the CPU time (user + system) and the
# ratios of the medians. Needs the Debian package gemmi. With a second build (OTHER_DIR, e.g.
# the same tree before a change), the bare start and the open and save of the entry are also
# run for both builds and /bin/true in turn (the open and save with gemmi's convert as well),
# round after round, the CPU medians and the page faults of each printed side by side.
#
#   bench/startup_vs_gemmi.sh BUILD_DIR [ROUNDS] [OTHER_DIR]   (release builds; ROUNDS 11)
#
# COPIES="1" in the environment runs only those tilings (default "1 5 20").
set -euo pipefail
BUILD=$(readlink -f "${1:?usage: $0 BUILD_DIR [ROUNDS]}")
ROUNDS=${2:-11}
OTHER=${3:+$(readlink -f "$3")}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
ENTRY="$ROOT/../shared/data/structures/1ojx.pdb.gz"
[ -f "$ENTRY" ] || ENTRY="$ROOT/tests/fixtures/pdb/1ojx.pdb.gz"
command -v gemmi >/dev/null || { echo "gemmi is not installed (apt-get install gemmi)" >&2; exit 1; }
[ -x "$BUILD/bin/ormex" ] || { echo "$BUILD/bin/ormex not found" >&2; exit 1; }
[ -z "$OTHER" ] || [ -x "$OTHER/bin/ormex" ] || { echo "$OTHER/bin/ormex not found" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

BENCH_DIR=$ROOT/bench /usr/bin/python3 - "$BUILD/bin/ormex" "$ENTRY" "$WORK" "$ROUNDS" "${COPIES:-1 5 20}" \
    "${OTHER:+$OTHER/bin/ormex}" <<'PY'
import gzip, os, shutil, statistics, sys, time
sys.path.insert(0, os.environ["BENCH_DIR"])
from whole_process import run

program, entry, work, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
copies_run = [int(c) for c in sys.argv[5].split()]
other = sys.argv[6] if len(sys.argv) > 6 else ""
gemmi = shutil.which("gemmi")

# The entry's atom lines repeated on a grid of steps of 70 A (or the entry's extent plus
# 20 A), copy c moved by c % 5, c / 5 % 5 and c / 25 steps, each copy's chains lettered anew.
lines = [l.rstrip("\n").ljust(66) for l in gzip.open(entry, "rt")
         if l.startswith("ATOM") or l.startswith("HETATM")]
lo = [min(float(l[30 + 8 * k:38 + 8 * k]) for l in lines) for k in range(3)]
hi = [max(float(l[30 + 8 * k:38 + 8 * k]) for l in lines) for k in range(3)]
step = max(70.0, *(hi[k] - lo[k] + 20 for k in range(3)))
source_chains = "".join(dict.fromkeys(l[21] for l in lines))
letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"

def tiled(copies):
    path = os.path.join(work, "t%d.pdb" % copies)
    serial = 0
    with open(path, "w") as out:
        for c in range(copies):
            d = (step * (c % 5), step * (c // 5 % 5), step * (c // 25))
            for l in lines:
                serial += 1
                xyz = [float(l[30 + 8 * k:38 + 8 * k]) + d[k] for k in range(3)]
                chain = letters[(c * len(source_chains) + source_chains.index(l[21])) % len(letters)]
                out.write("%s%5d%s%s%s%8.3f%8.3f%8.3f%s\n" % (l[:6], serial % 100000, l[11:21], chain,
                                                            l[22:30], xyz[0], xyz[1], xyz[2], l[54:]))
            out.write("TER\n")
        out.write("END\n")
    return path, serial

def script(doc, out):
    path = doc + ".script.txt"
    with open(path, "w") as f:
        f.write('please do\nopen pdb "%s";\nsave 0 as "%s";\nthank you\n' % (doc, out))
    return path

def paired(a, b):
    ra, rb = [], []
    for i in range(rounds):
        if i % 2 == 0:
            ra.append(run(a)); rb.append(run(b))
        else:
            rb.append(run(b)); ra.append(run(a))
    med = lambda r, k: statistics.median(x[k] for x in r)
    return [med(ra, 0), med(ra, 1), med(rb, 0), med(rb, 1)]

def single(a):
    r = [run(a) for _ in range(rounds)]
    return statistics.median(x[0] for x in r), statistics.median(x[1] for x in r)

print("rounds: %d, entry: %s" % (rounds, os.path.basename(entry)))
print("%-22s %21s %21s %15s" % ("open + save", "ormex wall / cpu ms", "gemmi wall / cpu ms",
                                "ratio wall/cpu"))
for copies in copies_run:
    doc, atoms = tiled(copies)
    mine = [program, "--headless", script(doc, doc + ".ormex.pdb")]
    theirs = [gemmi, "convert", doc, doc + ".gemmi.pdb"]
    run(mine); run(theirs)  # first runs (page cache, preferences) not counted
    w1, c1, w2, c2 = paired(mine, theirs)
    print("%-22s %10.1f / %8.1f %10.1f / %8.1f %7.2f / %5.2f" %
          ("t%d (%d atoms)" % (copies, atoms), w1, c1, w2, c2, w1 / w2, c1 / c2))
run([program, "--headless"])
w, c = single([program, "--headless"])
print("%-22s %10.1f / %8.1f" % ("ormex start (no file)", w, c))
w, c = single([gemmi, "--version"])
print("%-22s %10.1f / %8.1f" % ("gemmi --version", w, c))
w, c = single(["/bin/true"])
print("%-22s %10.1f / %8.1f" % ("/bin/true", w, c))

if other:
    # Both builds and /bin/true in turn (gemmi too for the open and save), the order
    # reversed every round.
    doc, _ = tiled(1)
    for label, tail in (("start (no file)", []), ("open + save t1", None)):
        argvs = [[p, "--headless"] + (tail if tail is not None else
                                      [script(doc, doc + ".%d.pdb" % k)])
                 for k, p in enumerate((program, other))]
        names = ["this build", "other build"]
        if tail is None:
            argvs.append([gemmi, "convert", doc, doc + ".gemmi.pdb"])
            names.append("gemmi")
        argvs.append(["/bin/true"])
        names.append("/bin/true")
        res = [[] for _ in argvs]
        for a in argvs:
            run(a)
        for i in range(rounds):
            order = range(len(argvs)) if i % 2 == 0 else reversed(range(len(argvs)))
            for k in order:
                res[k].append(run(argvs[k], faults=True))
        print("%-22s %s" % (label, "   ".join(
            "%s: cpu %.1f ms, %d faults" % (name, statistics.median(x[1] for x in r),
                                             statistics.median(x[2] for x in r))
            for name, r in zip(names, res))))
PY
