#!/bin/bash
# The molecular surface of the same atoms by the program (bench_surface, CPU time of the
# surface and its triangles) and by EDTSurf (`EDTSurf -s 3 -p 1.4 -h 1`, the whole command:
# reading, the surface and writing its files; median of three, processor time of the
# child), at the two grid spacings of the program's presets (1.4 A: -f 0.714; 0.47 A:
# -f 2.143), on the entries without their waters.
# Needs the Debian package edtsurf.
#
#   bench/surface_vs_edtsurf.sh BUILD_DIR   (a build with -DORMEX_BUILD_BENCH=ON, no sanitizer)
set -euo pipefail
BUILD=$(readlink -f "${1:?usage: $0 BUILD_DIR}")
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

echo "== the program (bench_surface, CPU time)"
"$BUILD/bin/bench_surface" --benchmark_filter='BM_Surface(1ubi|2hhb)/' --benchmark_min_time=0.5 \
    2>/dev/null | grep -E '^BM_'

echo "== EDTSurf (median of 3, user + system time of the command)"
for entry in 1ubi 2hhb; do
    zcat "$ROOT/tests/fixtures/pdb/$entry.pdb.gz" |
        awk '/^ENDMDL/ { exit } /^(ATOM  |HETATM)/ && substr($0, 18, 3) != "HOH" { print }' \
            > "$WORK/$entry.pdb"
    for scale in 0.714 2.143; do
        /usr/bin/python3 - "$WORK" "$entry" "$scale" <<'PY'
import os, resource, subprocess, sys
work, entry, scale = sys.argv[1:]
times = []
for k in range(3):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(["EDTSurf", "-i", f"{work}/{entry}.pdb", "-o", f"{work}/{entry}_{k}",
                    "-s", "3", "-p", "1.4", "-h", "1", "-f", scale],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=work)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    times.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
print("%-5s -f %-6s %8.0f ms" % (entry, scale, 1000 * sorted(times)[1]))
PY
    done
done
