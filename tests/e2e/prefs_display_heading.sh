#!/bin/bash
# End-to-end run of Prefs > Display... (dialog 129) with one layer under Xvfb, as a user
# opens it after loading the bundled example entry (1ubi): the dialog's heading reads the
# graphic window's title (as the window manager shows it), ": ", the number of groups the
# load log gives for the layer and " groups". The heading is read by its picture: the
# helper e2e_dialog_text shows a dialog of the same size drawn by the program's own desktop
# back end, with a text of our choosing at the heading's place; the band of the heading is
# the same, pixel for pixel, as the helper's for the expected text and differs from the
# helper's for the former heading ("Molecule: 77 groups"). The width field keeps its label
# "Width (pixels)", read the same way. Escape then closes the dialog.
#
#   prefs_display_heading.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
start_on_example
GROUPS_LINE=$(grep -m 1 '^Layer 0 holds [0-9]* groups' "$LOGFILE") ||
    fail "the load log does not say how many groups the layer holds: $(cat "$LOGFILE")"
COUNT=$(echo "$GROUPS_LINE" | awk '{print $4}')
move_load_log 800
TITLE=$(xdotool getwindowname "$GRAPHIC")
EXPECTED="$TITLE: $COUNT groups"
echo "the graphic window is titled \"$TITLE\"; the layer holds $COUNT groups"

# Prefs (the ninth title) > Display... (row 23: the 27th item less four separators).
choose_row 8 23
DIALOG=$(wait_window '^Display$') || fail "Prefs > Display... did not open its dialog"
shot_idle "$DIALOG" "$WORK/display_dialog.png"
eval "$(xdotool getwindowgeometry --shell "$DIALOG")"
DIALOG_W=$WIDTH
DIALOG_H=$HEIGHT

# The heading is item 3 of the dialog: 15 pixels from the left, 10 from the top, as wide as
# the dialog less 30 pixels, 20 high.
HEADING="$((DIALOG_W - 30)) 20 15 10"
crop_band "$WORK/display_dialog.png" "$WORK/heading.png" "$HEADING"
helper_band expected "$EXPECTED" "$HEADING" "$DIALOG_W" "$DIALOG_H"
helper_band former "Molecule: $COUNT groups" "$HEADING" "$DIALOG_W" "$DIALOG_H"
# The label of the width field, the first of the left column (220 pixels wide, 40 from the
# top): the dialog's warning must not take its place.
WIDTH_LABEL="220 20 15 40"
crop_band "$WORK/display_dialog.png" "$WORK/width_label.png" "$WIDTH_LABEL"
helper_band label "Width (pixels)" "$WIDTH_LABEL" "$DIALOG_W" "$DIALOG_H"
keep_shots

[ "$(changed_pixels "$WORK/expected.png" "$WORK/former.png")" -gt 0 ] ||
    fail "the helper draws the expected and the former heading alike: the comparison reads nothing"
DIFF=$(changed_pixels "$WORK/heading.png" "$WORK/expected.png")
[ "$DIFF" -eq 0 ] ||
    fail "the heading of Prefs > Display... is not \"$EXPECTED\" ($DIFF pixels differ from it; $(changed_pixels "$WORK/heading.png" "$WORK/former.png") from \"Molecule: $COUNT groups\")"
DIFF=$(changed_pixels "$WORK/width_label.png" "$WORK/label.png")
[ "$DIFF" -eq 0 ] || fail "the width field is not labelled \"Width (pixels)\" ($DIFF pixels differ)"

xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
wait_idle "$DIALOG"
xdotool key Escape
wait_gone '^Display$' "Escape did not close the display dialog"
end_program
echo "PASS: Prefs > Display... with one layer is headed \"$EXPECTED\""
