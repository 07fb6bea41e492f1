#!/bin/bash
# End-to-end run of the alignment window's energy panel under Xvfb, looking at the screen:
# ubiquitin is opened and Window > Alignment (Ctrl+L) shows its sequence; a click on the
# panel's triangle computes the threading energy and opens the panel above the lines, with
# the energy curve drawn in blue; a click on "smooth = " asks the smoothing factor, and the
# answer 6 smooths the curve (its pixels change; "E = " and the name stay); the triangle
# closes the panel again.
#
#   alignment_energy_panel.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
start_on "$WORK/1ubi.pdb.gz"

open_alignment() {
    ALIGN=$(wait_window '^Alignment$') || fail "no alignment window $1"
    wait_idle
}
# A screenshot of the alignment window into $WORK/$1.png, the pointer moved off it first,
# and its panel (the top 150 rows, right of the names) into $WORK/$1.panel.png.
shot_align() {
    xdotool mousemove 5 300 2>/dev/null || true
    shot_idle "$ALIGN" "$WORK/$1.png"
    convert "$WORK/$1.png" -crop 400x150+210+0 +repage "$WORK/$1.panel.png"
}
# Pixels of the curve's colour in the panel of the screenshot $1.
curve_pixels() { count_colour "$WORK/$1.panel.png" "#0000FF"; }
click_align() { click_in "$ALIGN" "$1" "$2"; }

command_key "$GRAPHIC" ctrl+l
open_alignment "after Window > Alignment"
move_window "$ALIGN" 0 500
shot_align closed
ROWS=$(identify -format '%h' "$WORK/closed.png")
echo "alignment window $ROWS rows high without the panel"

# The triangle at the top left of the lines (x 12 .. 18, y 2 .. 8).
click_align 15 6
open_alignment "after the panel's triangle"
shot_align panel
ROWS2=$(identify -format '%h' "$WORK/panel.png")
[ "$ROWS2" -ge $((ROWS + 140)) ] || fail "the panel did not open above the lines ($ROWS to $ROWS2 rows)"
CURVE=$(curve_pixels panel)
echo "the curve covers $CURVE pixels"
[ "$CURVE" -ge 200 ] || fail "the panel shows no energy curve ($CURVE pixels of its colour)"
expect_no_note "the panel's triangle"

# "smooth = " (x 2, baseline 34): the question, answered 6.
click_align 20 28
# The question is the program's number-entry dialog ("Enter a Number").
DIALOG=$(poll entry_dialog) || fail "the smoothing factor was not asked"
xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
wait_idle "$DIALOG"
xdotool key ctrl+a
xdotool type --delay 20 "6"
xdotool key Return
wait_gone_id "$DIALOG"
shot_align smooth
SMOOTHED=$(curve_pixels smooth)
CHANGED=$(changed_pixels "$WORK/panel.panel.png" "$WORK/smooth.panel.png")
echo "smoothed over 13 residues: $CHANGED pixels of the panel changed, the curve covers $SMOOTHED"
[ "$SMOOTHED" -ge 200 ] || fail "the smoothed curve is gone ($SMOOTHED pixels)"
[ "$CHANGED" -ge 100 ] || fail "the smoothing did not change the curve ($CHANGED pixels)"

# The triangle, now below the panel, closes it.
click_align 15 156
open_alignment "after closing the panel"
shot_align closed_again
ROWS3=$(identify -format '%h' "$WORK/closed_again.png")
[ "$ROWS3" -eq "$ROWS" ] || fail "the panel did not close ($ROWS3 rows, $ROWS before)"

kill -0 "$PID" 2>/dev/null || fail "the program ended"
quit_without_saving
echo "PASS: the panel opens with the energy curve, the smoothing factor changes it, the triangle closes it"
