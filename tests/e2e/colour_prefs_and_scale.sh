#!/bin/bash
# End-to-end run under Xvfb, looking at the screen: the background colour chosen in the
# colour preferences (Prefs > Colors..., its "Background" button and the colour picker) is
# the 3D view's background at once and again after the program is started anew (the
# preferences file keeps it); Color > Custom Scale lists the schemes of the user's
# "customcolor.txt" and colours ubiquitin's residues with one of them.
#
#   colour_prefs_and_scale.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install recfiles.ini
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
# Two schemes: every amino acid magenta, or every amino acid green.
{
    echo "#ORMEX custom color scales"
    echo "#all magenta"
    for aa in A R N D C Q E G H I L K M F P S T W Y V; do echo "$aa 1.0 0.0 1.0"; done
    echo "-"
    echo "#all green"
    for aa in A R N D C Q E G H I L K M F P S T W Y V; do echo "$aa 0.0 1.0 0.0"; done
    echo "-"
} > "$WORK/usrstuff/customcolor.txt"

# The colour of the bottom-right pixel of the picture $1 as "R,G,B".
corner() {
    convert "$1" -format '%[fx:int(255*p{w-1,h-1}.r+0.5)],%[fx:int(255*p{w-1,h-1}.g+0.5)],%[fx:int(255*p{w-1,h-1}.b+0.5)]' info:
}

start_on "$WORK/1ubi.pdb.gz"
move_load_log 700
shot_view "$WORK/start.png"
BG0=$(corner "$WORK/start.png")
echo "background at start: $BG0"

# Color (the eighth title) > Custom Scale (row 6) > "all magenta" (row 2, after "Update
# Custom Colors List").
M0=$(count_colour "$WORK/start.png" 'rgb(255,0,255)')
choose_row 7 6 2
expect_no_note "Custom Scale"
shot_view "$WORK/magenta.png"
M1=$(count_colour "$WORK/magenta.png" 'rgb(255,0,255)')
echo "magenta $M0 -> $M1"
[ "$M1" -ge $((M0 + 2000)) ] || fail "Color > Custom Scale > all magenta did not colour the residues ($M0 -> $M1)"

# Prefs (the ninth title) > Colors... (row 10): the "Background" button, a dark green in the
# picker, OK in the picker and in the dialog.
choose_row 8 10
DIALOG=$(wait_window '^Colors$') || fail "the colour preferences did not open"
wait_idle "$DIALOG"
# "Background" (item 28) is the last button of the right column.
xdotool mousemove --window "$DIALOG" 500 217 click 1
answer_colour_picker 'Choose a new color' 0 96 48
xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
xdotool key Return
wait_gone '^Colors$' "OK did not close the colour preferences"
shot_view "$WORK/green.png"
BG1=$(corner "$WORK/green.png")
echo "background after the dialog: $BG1"
[ "$BG1" = "0,96,48" ] || fail "the background is $BG1 after the colour preferences, not 0,96,48"

quit_without_saving
expect_exit "Quit"

# Started anew: the background is the chosen one.
start_on "$WORK/1ubi.pdb.gz"
move_load_log 700
shot_view "$WORK/restart.png"
BG2=$(corner "$WORK/restart.png")
echo "background after the restart: $BG2"
[ "$BG2" = "0,96,48" ] || fail "the background is $BG2 after a restart, not the chosen 0,96,48"
quit_without_saving
expect_exit "Quit"
echo "PASS: Custom Scale colours the residues; the background of the colour preferences is kept"
