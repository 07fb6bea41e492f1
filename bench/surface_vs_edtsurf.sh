#!/bin/bash
# The molecular surface of the same atoms by the program and by EDTSurf (`EDTSurf -s 3 -p 1.4
# -h 1`: reading, the surface and writing its files), at the two grid spacings of the
# program's presets (1.4 A: quality 1, EDTSurf -f 0.714; 0.47 A: quality 5, -f 2.143), on the
# entries without their waters. Two figures:
#
# - in process: bench_surface's CPU time of the grid and its triangles alone;
# - whole processes, as a user runs them: `ormex --headless SCRIPT`, whose batch file opens the
#   entry, builds its surface ("build in 0 molecular surface of quality Q") and saves it
#   ("save surface of 0 as ..."), against the EDTSurf command, in paired rounds (each round
#   runs both, the order changing every round), with the program's open alone (the same
#   batch file without the surface) in the same rounds: medians of the wall time, of the CPU
#   time (user + system) and of the minor page faults, and the ratios of the medians.
#
# Needs the Debian package edtsurf.
#
#   bench/surface_vs_edtsurf.sh BUILD_DIR [ROUNDS]   (a build with -DORMEX_BUILD_BENCH=ON, no
#                                                     sanitizer; ROUNDS 11)
set -euo pipefail
BUILD=$(readlink -f "${1:?usage: $0 BUILD_DIR [ROUNDS]}")
ROUNDS=${2:-11}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
command -v EDTSurf >/dev/null || { echo "EDTSurf is not installed (apt-get install edtsurf)" >&2; exit 1; }
[ -x "$BUILD/bin/ormex" ] || { echo "$BUILD/bin/ormex not found" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

echo "== in process (bench_surface, CPU time of the grid and triangles)"
"$BUILD/bin/bench_surface" --benchmark_filter='BM_Surface(1ubi|2hhb)/' --benchmark_min_time=0.5 \
    2>/dev/null | grep -E '^BM_'

for entry in 1ubi 2hhb; do
    zcat "$ROOT/tests/fixtures/pdb/$entry.pdb.gz" |
        awk '/^ENDMDL/ { exit } /^(ATOM  |HETATM)/ && substr($0, 18, 3) != "HOH" { print }' \
            > "$WORK/$entry.pdb"
done

echo "== whole processes (uptime: $(uptime | sed 's/.*load average: //'))"
BENCH_DIR=$ROOT/bench /usr/bin/python3 - "$BUILD/bin/ormex" "$WORK" "$ROUNDS" <<'PY'
import os, shutil, statistics, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from whole_process import run

program, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
edtsurf = shutil.which("EDTSurf")

def script(name, lines):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write("please do\n%s\nthank you\n" % "\n".join(lines))
    return path

print("%-16s %24s %24s %24s %17s" % ("", "ormex wall / cpu / faults", "EDTSurf",
                                    "ormex open alone", "ratio wall / cpu"))
for entry in ("1ubi", "2hhb"):
    pdb = os.path.join(work, entry + ".pdb")
    opened = [program, "--headless", script(entry + ".open.txt", ['open pdb "%s";' % pdb])]
    for quality, scale in ((1, "0.714"), (5, "2.143")):
        out = os.path.join(work, "%s_q%d" % (entry, quality))
        mine = [program, "--headless", script(
            "%s.q%d.txt" % (entry, quality),
            ['open pdb "%s";' % pdb, "build in 0 molecular surface of quality %d;" % quality,
             'save surface of 0 as "%s.surf";' % out])]
        theirs = [edtsurf, "-i", pdb, "-o", out + "_edt", "-s", "3", "-p", "1.4", "-h", "1",
                  "-f", scale]
        argvs = [mine, theirs, opened]
        for a in argvs:
            run(a)  # first runs (page cache, preferences) not counted
        res = [[] for _ in argvs]
        for i in range(rounds):
            order = range(len(argvs)) if i % 2 == 0 else reversed(range(len(argvs)))
            for k in order:
                res[k].append(run(argvs[k], faults=True))
        med = [[statistics.median(x[j] for x in r) for j in range(3)] for r in res]
        print("%-16s %24s %24s %24s %8.2f / %5.2f" % (
            "%s q%d (-f %s)" % (entry, quality, scale),
            *("%7.1f / %7.1f / %6d" % tuple(m) for m in med),
            med[0][0] / med[1][0], med[0][1] / med[1][1]))
PY
