#!/bin/bash
# The desktop program asked to quit by SIGTERM while it computes the surface of an entry of
# some 100,000 atoms (2hhb copied 22 times side by side): once the progress window
# "Completion" shows, the signal must end the run within two seconds by the road of Quit
# (preferences and recent files saved, the temporary folder removed), instead of computing
# and drawing the surface first, with status 2: the signal stopped its work.
#
#   quit_during_surface.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install
python3 - "$HERE/../fixtures/pdb/2hhb.pdb.gz" "$WORK/tiled.pdb" <<'EOF'
import gzip, sys
atoms = [l for l in gzip.open(sys.argv[1], 'rt') if l.startswith('ATOM  ')]
names = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789'
chains = []
for a in atoms:
    if a[21] not in chains:
        chains.append(a[21])
with open(sys.argv[2], 'w') as out:
    n = 0
    for t in range(22):
        dx, dy = 60.0 * (t % 5), 60.0 * (t // 5)
        for a in atoms:
            n += 1
            c = names[(t * len(chains) + chains.index(a[21])) % len(names)]
            out.write('%s%5d%s%s%s%8.3f%8.3f%s' % (a[:6], n % 100000, a[11:21], c, a[22:30],
                                                  float(a[30:38]) + dx, float(a[38:46]) + dy,
                                                  a[46:]))
    out.write('END\n')
EOF
start_on "$WORK/tiled.pdb"
rm -f "$WORK/usrstuff/Default.prf" "$WORK/usrstuff/recfiles.ini"

# Tools (the fifth title) > Surface > Compute; the progress window shows once it runs.
choose_row 4 1 1
wait_window '^Completion$' > /dev/null || fail "the progress window of the surface did not show"

quit_by_term "the run" 2
# The layer was read and not changed: nothing to keep for the user.
if ls "$WORK"/recovered/* > /dev/null 2>&1; then fail "an unchanged layer was kept as recovered: $(ls "$WORK"/recovered)"; fi
if ls -d "$WORK"/temp/run-* > /dev/null 2>&1; then fail "the temporary folder is left"; fi
echo "PASS: SIGTERM ended the surface computation in $SIGNAL_CPU_MS ms"
