#!/bin/bash
# End-to-end run of Display > Rotate View to see From under Xvfb with openbox: ubiquitin is
# opened, the 3D view raised, and Display > Rotate View to see From > Top is clicked with the
# mouse. The view turns a quarter about the screen's horizontal axis: the picture changes,
# and the molecule's width on the screen stays about the same (its height is now its depth).
# Command-5 (Ctrl+5, the program's command modifier on this desktop) brings back the front
# view pixel for pixel, and Command-8 gives again the very picture Top gave with the mouse.
# Before, both the submenu's items and their keys were greyed out once a structure was open.
#
#   display_view_sides.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

start_wm_on_entries 1ubi
move_load_log 700
xdotool windowraise "$GRAPHIC"

# The width and height of what the picture $1 shows on its background (its corner's colour).
drawn_size() { convert "$1" -fuzz 2% -trim -format '%w %h' info:; }

shot_view "$WORK/front.png"
read -r W0 H0 <<< "$(drawn_size "$WORK/front.png")"

# Display (the seventh title) > Rotate View to see From (row 2) > Top (row 2 of the submenu).
choose_row 6 2 2
shot_view "$WORK/top.png"
DIFF=$(differ front top)
read -r W1 H1 <<< "$(drawn_size "$WORK/top.png")"
echo "front ${W0}x$H0, top ${W1}x$H1, $DIFF pixels changed"
[ "$DIFF" -ge 2000 ] || fail "Display > Rotate View to see From > Top did not turn the view ($DIFF pixels changed)"
# A turn about the horizontal axis keeps each atom's place across the screen; only the depth
# (nearer atoms drawn larger) changes the width a little.
[ $((100 * W1)) -ge $((88 * W0)) ] && [ $((100 * W1)) -le $((112 * W0)) ] ||
    fail "Top changed the molecule's width from $W0 to $W1 pixels: not a turn about the horizontal axis"

# Command-5: Front, the picture before the turn.
command_key "$GRAPHIC" ctrl+5
shot_view "$WORK/front_again.png"
[ "$(differ front front_again)" -eq 0 ] || fail "Command-5 (Front) did not bring back the front view"

# Command-8: Top, as the menu gave it.
command_key "$GRAPHIC" ctrl+8
shot_view "$WORK/top_by_key.png"
[ "$(differ top top_by_key)" -eq 0 ] ||
    fail "Command-8 (Top) did not give the view Top gave with the mouse ($(differ front top_by_key) pixels from the front)"
expect_no_note "the view turns"

keep_shots
quit_without_saving
expect_exit "Quit"
echo "PASS: Display > Rotate View to see From > Top turns the view, by the menu and by Command-8"
