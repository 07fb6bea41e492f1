#!/bin/bash
# How two long jobs grow, run the way a user runs them: the whole program, headless, on the
# bundled lysozyme (tests/fixtures/pdb/1hel.pdb.gz), each size run once, its processor time
# (user + system) taken less that of the same run without the job (the loading).
# - Tools > Triangulate Current Map through the menus (a replay file: File > Load Electron
#   Density Map > CCP4, dialog 154 set to the whole map, then the menu item) on maps of
#   sin x sin y sin z with a period of 40 A, 1 A apart, of 1x, 5x and 20x the points of a
#   60^3 map (60^3, 103^3, 163^3): the growth exponent t(20x) / t(1x) = 20^e is printed
#   (1 when the work follows the points: every cube is looked at once, the surface grows
#   with the volume here).
# - `generate constraint F from 0 using 1.0` through a script, on the first 10, 20, 30, 40
#   and 50 residues selected: one triplet file per three residues, C(n, 3) files (120 to
#   19,600), and 51 residues refused at once above the 20,000-file cap; the exponent of the
#   time against the number of files is printed (1 when each file costs the same; each file
#   is flushed to disk before it takes its name, which dominates).
#
# RelWithDebInfo on the shared build machine, under load (processor time of the job):
#   triangulation 216,000 / 1,092,727 / 4,330,747 points: 0.28 s / 1.86 s / 9.07 s,
#   exponent 1.16 (the sanitizer build: 1.04 s / 5.98 s / 29.7 s, 1.12);
#   triplet files for 10 / 20 / 30 / 40 / 50 residues (120 / 1,140 / 4,060 / 9,880 / 19,600
#   files): under 0.01 s / 1.81 s / 7.46 s / 13.3 s / 16.2 s, 51 residues refused in under
#   0.01 s (the sanitizer build: 0.13 s / 1.89 s / 7.80 s / 16.4 s / 34.0 s).
#
#   bench/long_jobs_headless.sh BUILD_DIR   (the figures mean most in a build without the
#                                            sanitizers; the sanitizer build runs too)
set -euo pipefail
source "$(dirname "$0")/headless_home.bash"
gzip -dc "$ROOT/tests/fixtures/pdb/1hel.pdb.gz" > "$WORK/1hel.pdb"

# The processor time (seconds) of `ormex --headless ARGS...`, its output in $WORK/out.txt.
cpu_of() {
    rm -rf "$WORK/home/usrstuff"
    cp -r "$BUILD/bin/usrstuff" "$WORK/home/usrstuff"
    local TIMEFORMAT='%U %S' t
    t=$({ time "$ORMEX" --headless "$@" > "$WORK/out.txt" 2>&1; } 2>&1) ||
        { echo "the run failed: $*"; cat "$WORK/out.txt"; exit 1; }
    awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.3f", a[1] + a[2] }'
}

echo "== Tools > Triangulate Current Map (replay), processor time less the loading's"
printf '%8s %10s %10s %10s\n' points load_s total_s job_s
declare -A TRI
for n in 60 103 163; do
    /usr/bin/python3 "$ROOT/bench/sine_map.py" "$WORK/map$n.ccp4" "$n"
    last=$((n - 1))
    cat > "$WORK/load$n.replay" <<EOF
menu 11 2
answer open "$WORK/map$n.ccp4"
answer dialog 154 value 36 1 value 37 0 value 38 0 set 19 "0" set 20 "0" set 21 "0" set 22 "$last" set 23 "$last" set 24 "$last" hit 1
EOF
    { cat "$WORK/load$n.replay"; echo "menu 131 6"; echo "answer alert cancel"; } > "$WORK/tri$n.replay"
    load=$(cpu_of "$WORK/1hel.pdb" --replay "$WORK/load$n.replay")
    total=$(cpu_of "$WORK/1hel.pdb" --replay "$WORK/tri$n.replay")
    grep -q "discard the map" "$WORK/out.txt" || { echo "the triangulation did not end"; cat "$WORK/out.txt"; exit 1; }
    TRI[$n]=$(awk -v a="$total" -v b="$load" 'BEGIN { d = a - b; printf "%.3f", (d > 0.001 ? d : 0.001) }')
    printf '%8d %10s %10s %10s\n' $((n * n * n)) "$load" "$total" "${TRI[$n]}"
done
awk -v a="${TRI[60]}" -v b="${TRI[163]}" \
    'BEGIN { printf "growth exponent over 20x the points: %.2f\n", log(b / a) / log(163^3 / 60^3) }'

echo
echo "== generate constraint F from 0 using 1.0 (script), processor time less the loading's"
printf '%9s %8s %10s %10s\n' residues files total_s job_s
cat > "$WORK/none.txt" <<EOF
please do
\$s = select in 0 aa and num 1 to 10;
thank you
EOF
base=$(cpu_of "$WORK/1hel.pdb" "$WORK/none.txt")
declare -A GEN FILES
for r in 10 20 30 40 50 51; do
    mkdir -p "$WORK/motifs$r"
    cat > "$WORK/gen$r.txt" <<EOF
please do
\$s = select in 0 aa and num 1 to $r;
generate constraint "$WORK/motifs$r/m.txt" from 0 using 1.0;
thank you
EOF
    total=$(cpu_of "$WORK/1hel.pdb" "$WORK/gen$r.txt")
    FILES[$r]=$(find "$WORK/motifs$r" -type f | wc -l)
    GEN[$r]=$(awk -v a="$total" -v b="$base" 'BEGIN { d = a - b; printf "%.3f", (d > 0.001 ? d : 0.001) }')
    printf '%9d %8d %10s %10s\n' "$r" "${FILES[$r]}" "$total" "${GEN[$r]}"
done
grep -q "Too many triplet motifs" "$WORK/out.txt" || { echo "51 residues were not refused"; cat "$WORK/out.txt"; exit 1; }
[ "${FILES[51]}" -eq 0 ] || { echo "51 residues wrote files"; exit 1; }
# From 20 residues: the 120 files of 10 take too little time to measure against the loading.
awk -v a="${GEN[20]}" -v b="${GEN[50]}" -v fa="${FILES[20]}" -v fb="${FILES[50]}" \
    'BEGIN { printf "growth exponent against the files (20 to 50 residues): %.2f\n", log(b / a) / log(fb / fa) }'
echo "51 residues (20,825 files) refused in ${GEN[51]} s"
