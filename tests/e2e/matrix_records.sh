#!/bin/bash
# End-to-end run under Xvfb, looking at the screen, of a matrix record clicked in a text
# window: with ubiquitin open and selected, File > Open Text File shows a file of BIOMT rows
# (a quarter turn about z and 30 A along x); a click on the second row opens the
# transformation dialog, whose OK moves the molecule (the view changes broadly) and Ctrl+Z
# brings it back.
#
#   matrix_records.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
cat > "$WORK/records.txt" <<'ROWS'
REMARK 350   BIOMT1   1  0.000000 -1.000000  0.000000       30.00000
REMARK 350   BIOMT2   1  1.000000  0.000000  0.000000        0.00000
REMARK 350   BIOMT3   1  0.000000  0.000000  1.000000        0.00000
ROWS
start_on "$WORK/1ubi.pdb.gz"
command_key "$GRAPHIC" ctrl+a
shot_view "$WORK/before.png"

# File (the first title) > Open Text File... (row 4).
choose_row 0 4
answer_chooser "Open" "$WORK/records.txt"
TEXT=$(wait_window '/records\.txt$') || fail "the records did not open in a text window"
xdotool windowraise "$TEXT"
wait_idle
xdotool mousemove --window "$TEXT" 120 15 click 1 # the second line
DIALOG=$(wait_window '^Apply Transformation$') || fail "a click on a BIOMT row opened no dialog"
shot_idle "$DIALOG" "$WORK/dialog.png"
xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
xdotool key Return
wait_gone '^Apply Transformation$' "OK did not close the transformation dialog"
expect_no_note "the transformation"
xdotool windowraise "$GRAPHIC"
shot_view "$WORK/moved.png"
MOVED=$(differ before moved)
echo "the transformation changed $MOVED pixels"
[ "$MOVED" -ge 3000 ] || fail "OK in the transformation dialog did not move the molecule"

key_in_view ctrl+z
shot_view "$WORK/undone.png"
BACK=$(differ before undone)
echo "after the undo $BACK pixels differ from the start"
[ "$BACK" -le $((MOVED / 10)) ] || fail "Ctrl+Z did not bring the molecule back"

kill -0 "$PID" 2>/dev/null || fail "the program ended"
quit_without_saving
expect_exit "Quit"
echo "PASS: a BIOMT row clicked in a text window applies its transformation, and Ctrl+Z undoes it"
