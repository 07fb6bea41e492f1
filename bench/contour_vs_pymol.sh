#!/bin/bash
# Contouring the same maps with the program's engine (bench_contour) and with PyMOL 2.5
# (Debian package pymol, `pymol -cq`: load, then isomesh / isosurface over the whole map at
# the same absolute level, maps not normalised), in one series, with the ratio of the times.
# The maps: the 1jzv example map and a 256^3 map of the same function bench_contour uses,
# written here as CCP4.
#
#   bench/contour_vs_pymol.sh BUILD_DIR   (a build with -DORMEX_BUILD_BENCH=ON, no sanitizer)
set -euo pipefail
BUILD=$(readlink -f "${1:?usage: $0 BUILD_DIR}")
ROOT=$(cd "$(dirname "$0")/.." && pwd)
MAPS="$ROOT/../shared/data/examples/maps"
# Debian's pymol runs on the system's Python.
export PATH="/usr/bin:$PATH"
command -v pymol >/dev/null || { echo "pymol is not installed (Debian package pymol)"; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

echo "== the program's engine (bench_contour, median of 3)"
"$BUILD/bin/bench_contour" --benchmark_filter='Contour(1jzv|256)' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json > "$WORK/ours.json"

# The 256^3 map of bench_contour (sigma 0.35 taken as its level unit), 1jzv expanded.
/usr/bin/python3 - "$WORK" "$MAPS/1jzv.ccp4.gz" <<'PY'
import gzip, math, struct, sys
work, jzv = sys.argv[1], sys.argv[2]
with gzip.open(jzv) as f, open(f"{work}/1jzv.ccp4", "wb") as out:
    out.write(f.read())
n = 256
h = bytearray(1024)
struct.pack_into("<3i", h, 0, n, n, n)
struct.pack_into("<i", h, 12, 2)
struct.pack_into("<3i", h, 28, n, n, n)
struct.pack_into("<6f", h, 40, 200, 200, 200, 90, 90, 90)
struct.pack_into("<3i", h, 64, 1, 2, 3)
struct.pack_into("<i", h, 88, 1)
h[208:212] = b"MAP "
h[212:214] = b"\x44\x44"
struct.pack_into("<f", h, 216, 0.35)
with open(f"{work}/big256.ccp4", "wb") as out:
    out.write(h)
    for z in range(n):
        sz = math.sin(0.17 * z + 0.5)
        rows = []
        for y in range(n):
            cy = math.cos(0.21 * y) * sz
            rows.append(struct.pack(f"<{n}f", *(math.sin(0.3 * x) * cy for x in range(n))))
        out.write(b"".join(rows))
PY

cat > "$WORK/time.py" <<'PY'
import sys, time
from pymol import cmd
path, level, kind = sys.argv[1], float(sys.argv[2]), sys.argv[3]
cmd.set("normalize_ccp4_maps", 0)
cmd.load(path, "m")
runs = []
for i in range(3):
    t = time.perf_counter()
    if kind == "lines":
        cmd.isomesh(f"c{i}", "m", level)
    else:
        cmd.isosurface(f"c{i}", "m", level)
    cmd.refresh()
    runs.append(time.perf_counter() - t)
    cmd.delete(f"c{i}")
runs.sort()
print(f"{runs[1] * 1000:.3f}")
PY

/usr/bin/python3 - "$WORK" <<'PY'
import json, subprocess, sys
work = sys.argv[1]
ours = {}
for b in json.load(open(f"{work}/ours.json"))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        ours[b["run_name"]] = b["real_time"]
# Absolute levels: 1jzv's header rms (as the program's reader takes it), 0.35 for big256.
import struct
rms = struct.unpack("<f", open(f"{work}/1jzv.ccp4", "rb").read()[216:220])[0]
maps = {"1jzv": (f"{work}/1jzv.ccp4", rms), "256": (f"{work}/big256.ccp4", 0.35)}
print(f"{'map':6} {'sigma':>5} {'kind':9} {'ours ms':>9} {'pymol ms':>9} {'pymol/ours':>10}")
for name, (path, sigma) in maps.items():
    for s in (1, 2):
        for lines, kind in ((1, "lines"), (0, "triangles")):
            run = f"BM_Contour{name}/sigma:{s}/lines:{lines}"
            if run not in ours:
                continue
            out = subprocess.run(["pymol", "-cq", f"{work}/time.py", "--", path, str(sigma * s),
                                  kind], capture_output=True, text=True, check=True).stdout
            theirs = float(out.strip().splitlines()[-1])
            print(f"{name:6} {s:5} {kind:9} {ours[run]:9.2f} {theirs:9.2f} {theirs / ours[run]:10.2f}")
PY
