#!/bin/bash
# How soon a quit signal ends a run inside each long job, run the way a user runs it: the whole
# program, headless, on twenty copies of 1ojx side by side (429,480 atoms; five copies,
# 107,370 atoms, for the two layers of the superposition and for the menu's triangulation of a
# 160^3 map). Each run prints a line, then starts the job; SIGTERM is sent one second after
# the job's progress window opened (the run says each window it opens, --say-windows), so
# that the signal lands well inside the job; the figure is the time on the clock from the
# signal to the end of the run (its status 2, the run's whole way out included: the
# preferences written, the layers freed). The goal is under 2 s for every job.
#
#   bench/quit_stops_headless.sh BUILD_DIR   (the figures mean most in a build without the
#                                            sanitizers; the sanitizer build runs too)
set -euo pipefail
source "$(dirname "$0")/headless_home.bash"

# COPIES copies of 1ojx, 60 A apart along x, then y, each copy's chains renamed.
tile() {
    /usr/bin/python3 - "$ROOT/tests/fixtures/pdb/1ojx.pdb.gz" "$1" "$2" <<'PY'
import gzip, sys
src, copies, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
atoms = [l for l in gzip.open(src, "rt") if l.startswith("ATOM  ")]
names = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
chains = []
for a in atoms:
    if a[21] not in chains:
        chains.append(a[21])
serial = 0
with open(out, "w") as f:
    for t in range(copies):
        dx, dy = 60.0 * (t % 5), 60.0 * (t // 5)
        for a in atoms:
            serial += 1
            c = names[(t * len(chains) + chains.index(a[21])) % len(names)]
            x, y = float(a[30:38]) + dx, float(a[38:46]) + dy
            f.write("%s%5d%s%s%s%8.3f%8.3f%s" % (a[:6], serial % 100000, a[11:21], c, a[22:30], x, y, a[46:]))
    f.write("END\n")
PY
}
tile 20 "$WORK/x20.pdb"
tile 5 "$WORK/x5.pdb"
gzip -dc "$ROOT/tests/fixtures/pdb/1hel.pdb.gz" > "$WORK/1hel.pdb"

# The milliseconds from SIGTERM to the end of `ormex --headless --say-windows ARGS...`,
# signalled one second after a progress window opened after the line MARK ("starting" unless
# set), or, with WAITFILE set, once that file exists.
stop_ms() {
    rm -rf "$WORK/home/usrstuff"
    cp -r "$BUILD/bin/usrstuff" "$WORK/home/usrstuff"
    "$ORMEX" --headless --say-windows "$@" > "$WORK/out.txt" 2>&1 &
    local pid=$! i
    for ((i = 0; i < 60000; ++i)); do
        if [ -n "${WAITFILE:-}" ]; then
            [ -e "$WAITFILE" ] && break
        elif sed -n "/${MARK:-starting}/,\$p" "$WORK/out.txt" | grep -q 'window "Completion" opened'; then
            break
        fi
        kill -0 "$pid" 2>/dev/null || { echo "the run ended before its job showed"; cat "$WORK/out.txt"; exit 1; }
        sleep 0.01
    done
    [ -n "${WAITFILE:-}" ] || sleep 1
    local t0 t1 status=0
    t0=$(date +%s%N)
    kill -TERM "$pid"
    wait "$pid" || status=$?
    t1=$(date +%s%N)
    [ "$status" -eq 2 ] || { echo "status $status, not 2"; cat "$WORK/out.txt"; exit 1; }
    echo $(((t1 - t0) / 1000000))
}

script() {
    printf 'please do\nprint on stdout;\nprint "starting";\n%s\nprint "after the job";\nthank you\n' "$1" > "$WORK/job.txt"
}

printf '%-44s %10s\n' job ms
script '$e = compute in 0 energy;'
printf '%-44s %10s\n' "compute in 0 energy (every pair)" "$(stop_ms "$WORK/x20.pdb" "$WORK/job.txt")"
script '$e = compute in 0 energy within 10;'
printf '%-44s %10s\n' "compute in 0 energy within 10" "$(stop_ms "$WORK/x20.pdb" "$WORK/job.txt")"
script "\$s = select in 0 all;
\$e = minimize \$s with 100000 cycles;"
printf '%-44s %10s\n' "minimize (every group moves)" "$(stop_ms "$WORK/x20.pdb" "$WORK/job.txt")"
script 'compute in 0 electrostatic potential using "coulomb" with "partial" charges;'
printf '%-44s %10s\n' "Coulomb potential" "$(stop_ms "$WORK/x20.pdb" "$WORK/job.txt")"
script '$n = superpose 1 onto 0 using "CA";'
printf '%-44s %10s\n' "superpose using CA (5 + 5 copies)" "$(stop_ms "$WORK/x5.pdb" "$WORK/x5.pdb" "$WORK/job.txt")"
script "system \"trap '' TERM; touch '$WORK/sleeping'; sleep 1000\";"
printf '%-44s %10s\n' "system, a shell that ignores SIGTERM" "$(WAITFILE="$WORK/sleeping" stop_ms "$WORK/job.txt")"
rm -f "$WORK/sleeping"

# Tools > Triangulate Current Map on a 160^3 map (the menu test's job).
/usr/bin/python3 "$ROOT/bench/sine_map.py" "$WORK/map.ccp4" 160
cat > "$WORK/tri.replay" <<EOF
menu 11 2
answer open "$WORK/map.ccp4"
answer dialog 154 value 36 1 value 37 0 value 38 0 set 19 "0" set 20 "0" set 21 "0" set 22 "159" set 23 "159" set 24 "159" hit 1
open "$WORK/marker.txt"
answer alert 1
menu 131 6
EOF
# A script document opened and not run just before the job: the run's question about it marks
# where the job begins (the map's own progress windows come before it).
printf 'please do\nthank you\n' > "$WORK/marker.txt"
printf '%-44s %10s\n' "Tools > Triangulate Current Map (160^3)" \
    "$(MARK='is a script. Run it' stop_ms "$WORK/1hel.pdb" --replay "$WORK/tri.replay")"
