#!/bin/bash
# End-to-end run of the energy menu under Xvfb: a real entry is opened and Tools > Energy
# Minimization... is chosen with its key (Ctrl+N) while no residue is selected: the command
# is served (the item is enabled through the command table) and answers with its note
# ("No residues selected for minimization"), which appears on the screen over the graphic
# window and closes with Return; the program then quits normally.
#
#   energy_minimise.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
DOC="$WORK/1ubi.pdb.gz"
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$DOC"

start_on "$DOC"
[ -z "$(xdotool search --onlyvisible --name '^Note$' 2>/dev/null || true)" ] || fail "the load note did not close"

xdotool windowfocus --sync "$GRAPHIC" 2>/dev/null || true
import -window root "$WORK/before.png" 2>/dev/null || fail "no screenshot"
xdotool key ctrl+n
NOTE=$(wait_window '^Note$') || fail "Energy Minimization... showed no note without a selection"
shot_idle root "$WORK/after.png"
DIFF=$(changed_pixels "$WORK/before.png" "$WORK/after.png")
[ "$DIFF" -ge 1000 ] || fail "the note is not on the screen ($DIFF pixels changed)"
xdotool windowfocus --sync "$NOTE" 2>/dev/null || true
xdotool key Return
wait_gone '^Note$' "the note did not close"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

xdotool windowfocus --sync "$GRAPHIC" 2>/dev/null || true
xdotool key ctrl+q
expect_exit "Quit"
echo "PASS: Tools > Energy Minimization... is served and tells that nothing is selected"
