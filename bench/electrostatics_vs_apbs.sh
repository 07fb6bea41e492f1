#!/bin/bash
# The Poisson-Boltzmann potential of the same entries by the program (bench_electrostatics)
# and by APBS on the same lattice (spacing, centre, points rounded up to APBS's multigrid
# sizes), with the same charges, radii, dielectrics and temperature (the APBS runs of
# tools/elec_references.sh), in one series: each line gives both times and their ratio.
# Needs the Debian package apbs.
#
#   bench/electrostatics_vs_apbs.sh BUILD_DIR   (a build with -DORMEX_BUILD_BENCH=ON, no sanitizer)
set -euo pipefail
BUILD=$(readlink -f "${1:?usage: $0 BUILD_DIR}")
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

"$BUILD/bin/bench_electrostatics" --benchmark_out="$WORK/ours.json" --benchmark_out_format=json
ELEC_ENTRIES="1ubi:0 2hhb:0 1ojx:0" ELEC_TIMES="$WORK/apbs.txt" \
    bash "$ROOT/tools/elec_references.sh" "$BUILD/bin" > /dev/null
/usr/bin/python3 - "$WORK/ours.json" "$WORK/apbs.txt" <<'PY'
import json, sys
ours = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
print("%-6s %14s %12s %10s %8s" % ("entry", "lattice", "program s", "APBS s", "ratio"))
for line in open(sys.argv[2]):
    entry, ionic, apbs = line.split()
    b = ours.get("BM_PoissonBoltzmann" + entry + "/iterations:1")
    if not b:
        continue
    seconds = b["real_time"] / 1000.0
    print("%-6s %14d %12.2f %10.2f %8.2f" % (entry, b["lattice_points"], seconds, float(apbs),
                                             seconds / float(apbs)))
PY
