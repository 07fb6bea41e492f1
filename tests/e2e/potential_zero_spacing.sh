#!/bin/bash
# End-to-end run of a potential map in the program's own format whose grid spacing along y is
# 0 (tests/fixtures/maps/hostile/zero_spacing.pot), under Xvfb, looking at the screen:
# ubiquitin is opened; File > Load Electrostatic Potential > ORMEX reads the file; a note
# refuses it (it used to load without a word, and neither draw nor triangulate); once the
# note is answered no other note follows and the program quits normally.
#
#   potential_zero_spacing.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
cp "$HERE/../fixtures/maps/hostile/zero_spacing.pot" "$WORK/zero_spacing.pot"
start_on "$WORK/1ubi.pdb.gz"

LOGWIN=$(wait_window '/inputlog[0-9]+\.txt$') || fail "the load log did not open"
xdotool windowmove "$LOGWIN" 1200 700 2>/dev/null || true

# File (the first title) > Load Electrostatic Potential (row 8) > ORMEX (row 1).
choose_row 0 8 1
answer_chooser "Open" "$WORK/zero_spacing.pot"
NOTE=$(wait_window '^Note$') || fail "no note refused the map with a spacing of 0"
xdotool windowfocus --sync "$NOTE" key Return
wait_gone '^Note$' "the note did not close"
kill -0 "$PID" 2>/dev/null || fail "the program ended after the map was refused"
wait_view
expect_no_note "the refusal"

quit_without_saving
expect_exit "Quit"
echo "PASS: a potential map with a grid spacing of 0 is refused with a note"
