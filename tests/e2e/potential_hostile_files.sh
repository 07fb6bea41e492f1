#!/bin/bash
# End-to-end run of hostile potential maps in the program's own format, under Xvfb, looking
# at the screen: ubiquitin is opened; File > Load Electrostatic Potential > ORMEX reads
# - a map whose displayed box lies far outside its grid
#   (tests/fixtures/maps/hostile/shown_box.pot: the box starts at x = -2000000000): a note
#   says the box was brought into the grid; once it is answered the 3D view is redrawn with
#   the map (the contour walk indexes the grid with the box: a box outside it would have
#   the redraw read outside the grid);
# - a map whose grid spacing along y is 0 (zero_spacing.pot): a note refuses it (such a map
#   can be neither drawn nor triangulated); once it is answered no other note follows;
# and the program quits normally.
#
#   potential_hostile_files.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
cp "$HERE/../fixtures/maps/hostile/shown_box.pot" "$WORK/shown_box.pot"
cp "$HERE/../fixtures/maps/hostile/zero_spacing.pot" "$WORK/zero_spacing.pot"
start_on "$WORK/1ubi.pdb.gz"

move_load_log 700

# File (the first title) > Load Electrostatic Potential (row 8) > ORMEX (row 1).
choose_row 0 8 1
answer_chooser "Open" "$WORK/shown_box.pot"
NOTE=$(wait_window '^Note$') || fail "no note says the box was brought into the grid"
xdotool windowfocus --sync "$NOTE" key Return
# The view is redrawn with the map; the program is still there.
for _ in $(seq 1 50); do
    kill -0 "$PID" 2>/dev/null || fail "the program ended after the potential map was read"
    xdotool search --onlyvisible --name '^Note$' >/dev/null 2>&1 || break
    sleep 0.1
done
wait_view
shot_view "$WORK/after.png"
kill -0 "$PID" 2>/dev/null || fail "the program ended when the view was redrawn with the map"
expect_no_note "the redraw"

# The map with a spacing of 0: refused with a note.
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
echo "PASS: a potential file whose shown box lies outside its grid is read with a note and drawn;"
echo "      one with a grid spacing of 0 is refused with a note"
