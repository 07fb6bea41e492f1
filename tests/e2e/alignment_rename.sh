#!/bin/bash
# End-to-end run of the alignment window's name column under Xvfb, looking at the screen:
# ubiquitin is opened and Window > Alignment (Ctrl+L) shows its line; a double click on the
# layer's name opens the rename dialog, a new name typed there and Return rename the layer:
# the graphic window's title and the name drawn in the alignment window change. A second
# double click, answered with Escape, changes nothing.
#
#   alignment_rename.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
start_on "$WORK/1ubi.pdb.gz"
open_alignment_window

# The names column of an alignment screenshot (x 18 to 128, the line of the layer).
shot_names() {
    xdotool mousemove 5 300 2>/dev/null || true
    shot_idle "$ALIGN" "$WORK/$1.png"
    convert "$WORK/$1.png" -crop 110x11+18+22 +repage "$WORK/$1.names.png"
}
# A double click on the layer's name (lines 0 and 1 are the blank and the rule, the layer's
# line is the third, top 22); the rename dialog that opens gets the name $1 typed into its
# field and the key $2 (Return or Escape), and must close.
rename_by_double_click() {
    xdotool mousemove --window "$ALIGN" 40 27
    wait_idle
    xdotool click --repeat 2 --delay 80 1
    local dialog
    dialog=$(wait_window '^Rename Layer$') || fail "a double click on the name opened no rename dialog"
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    wait_idle "$dialog"
    xdotool key ctrl+a
    xdotool type --delay 30 "$1"
    xdotool key "$2"
    wait_gone '^Rename Layer$' "$2 did not close the rename dialog"
    wait_idle
}

TITLE_BEFORE=$(xdotool getwindowname "$GRAPHIC")
echo "graphic window: $TITLE_BEFORE"
case "$TITLE_BEFORE" in *Renamed*) fail "the title already holds the new name" ;; esac
shot_names before
[ "$(identify -format '%k' "$WORK/before.names.png")" -ge 2 ] || fail "no name drawn in the alignment window"

rename_by_double_click Renamed Return

TITLE_AFTER=$(xdotool getwindowname "$GRAPHIC")
echo "graphic window after the rename: $TITLE_AFTER"
case "$TITLE_AFTER" in Renamed*) ;; *) fail "the graphic window's title does not show the new name" ;; esac
shot_names renamed
[ "$(changed_pixels "$WORK/before.names.png" "$WORK/renamed.names.png")" -ge 20 ] ||
    fail "the name in the alignment window did not change"

# Escape in the dialog: nothing changes.
rename_by_double_click Other Escape
[ "$(xdotool getwindowname "$GRAPHIC")" = "$TITLE_AFTER" ] || fail "the cancelled rename changed the title"
shot_names cancelled
[ "$(changed_pixels "$WORK/renamed.names.png" "$WORK/cancelled.names.png")" -le 5 ] ||
    fail "the cancelled rename changed the name in the alignment window"

kill -0 "$PID" 2>/dev/null || fail "the program ended"
quit_without_saving
expect_exit "Quit"
echo "PASS: a double click on a layer's name in the alignment window renames it (title and name on screen); Escape renames nothing"
