#!/bin/bash
# Reading the same density maps with the program's reader (bench_maps) and with gemmi
# (`gemmi map`, which reads a map and prints its header and statistics), in one series: the
# 1jzv and 1C3W example maps and a 256^3 CCP4 map written by tools/gen_map_fixtures.py.
# Needs the Debian packages gemmi and python3-gemmi.
#
#   bench/maps_vs_gemmi.sh BUILD_DIR   (a build with -DORMEX_BUILD_BENCH=ON, no sanitizer)
set -euo pipefail
BUILD=$(readlink -f "${1:?usage: $0 BUILD_DIR}")
ROOT=$(cd "$(dirname "$0")/.." && pwd)
MAPS="$ROOT/../shared/data/examples/maps"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BIG="$WORK/big256.ccp4"
/usr/bin/python3 "$ROOT/tools/gen_map_fixtures.py" --big "$BIG"

echo "== the program's reader (bench_maps)"
ORMEX_BENCH_BIG_MAP="$BIG" "$BUILD/bin/bench_maps" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true

echo "== gemmi map (mean of 3 runs, the whole command)"
for f in "$MAPS/1jzv.ccp4.gz" "$MAPS/1C3W_10.mrc.gz" "$BIG"; do
    [ -f "$f" ] || { echo "$(basename "$f"): absent"; continue; }
    /usr/bin/python3 - "$f" <<'PY'
import subprocess, sys, time
path = sys.argv[1]
runs = []
for _ in range(3):
    t = time.perf_counter()
    subprocess.run(["gemmi", "map", path], check=True, stdout=subprocess.DEVNULL)
    runs.append(time.perf_counter() - t)
print("%-24s %8.1f ms" % (path.rsplit("/", 1)[-1], 1000 * sum(runs) / len(runs)))
PY
done
