#!/bin/bash
# End-to-end run under Xvfb + openbox of the alignment window as a layer is added while it is
# open at the screen's bottom: ubiquitin is opened and Window > Alignment (Ctrl+L) shows its
# one line (a blank line, a rule and the layer: 49 pixels), and the window is moved down until
# its frame ends on the screen's last row. File > Open then loads lysozyme: the window grows
# by the new layer's line, moving up as far as it must to stay whole on the screen, and shows
# both layers' names (the new line stayed hidden below the screen's edge until the window was
# resized by hand). Forward delete in the window removes lysozyme again: the window gives
# the line back and stays where it went.
#
#   alignment_window_new_layer.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
for entry in 1ubi 1hel; do cp "$HERE/../fixtures/pdb/$entry.pdb.gz" "$WORK/$entry.pdb.gz"; done
start_wm "$WORK" || exit 1
start_on "$WORK/1ubi.pdb.gz"
command_key "$GRAPHIC" ctrl+l
ALIGN=$(wait_window '^Alignment$') || fail "Window > Alignment showed no window"
wait_idle

LINE=11 # the height of a line
# A picture of the alignment window, the pointer moved off it.
shot() {
    xdotool mousemove 5 5 2>/dev/null || true
    shot_idle "$ALIGN" "$WORK/$1.png"
}
read -r SCREEN_W SCREEN_H <<< "$(xdpyinfo | awk '/dimensions:/{split($2, d, "x"); print d[1], d[2]}')"

# One layer: three lines.
H1=$(align_height)
[ "$H1" -eq 49 ] || fail "the window opens $H1 pixels high for one layer, not 49"

# Down to the screen's bottom: its frame's last row on the screen's last row.
read -r X Y _ H <<< "$(content_box "$ALIGN")"
read -r _ _ _ B <<< "$(frame_of "$ALIGN")"
move_window "$ALIGN" "$X" $((SCREEN_H - (B - Y - H) - H))
read -r _ _ _ B <<< "$(frame_of "$ALIGN")"
[ "$B" -eq "$SCREEN_H" ] || fail "the window's frame ends at $B, not at the screen's bottom $SCREEN_H"
read -r _ TOP1 _ _ <<< "$(content_box "$ALIGN")"
shot one
[ "$(names_shown one 4)" -eq 1 ] || fail "the window shows $(names_shown one 4) layers' names, not 1"

# File > Open (Ctrl+O in the 3D view), lysozyme chosen.
command_key "$GRAPHIC" ctrl+o
answer_chooser "Open" "$WORK/1hel.pdb.gz"
wait_idle
dismiss_notes
grown() { align_height_is $((H1 + LINE)); }
wait_for "the window stayed $(align_height) pixels high for the layer opened, not $((H1 + LINE))" grown
wait_idle
expect_on_screen "$ALIGN" "the alignment window grown"
read -r _ TOP2 _ _ <<< "$(content_box "$ALIGN")"
echo "grown from $H1 to $(align_height) pixels, its top from $TOP1 to $TOP2"
[ "$TOP2" -eq $((TOP1 - LINE)) ] || fail "the window's top went from $TOP1 to $TOP2, not one line up"
shot two
[ "$(names_shown two 4)" -eq 2 ] || fail "the window shows $(names_shown two 4) layers' names, not 2"

# Forward delete in the window removes lysozyme (the current layer): the line goes, the window
# keeps its new place.
xdotool windowactivate --sync "$ALIGN" 2>/dev/null || true
xdotool windowfocus --sync "$ALIGN" 2>/dev/null || true
xdotool key Delete
wait_for "Forward delete left the window $(align_height) pixels high" align_height_is "$H1"
read -r _ TOP3 _ _ <<< "$(content_box "$ALIGN")"
[ "$TOP3" -eq "$TOP2" ] || fail "the window moved from $TOP2 to $TOP3 as it shrank"
shot again
[ "$(names_shown again 4)" -eq 1 ] || fail "after Forward delete the window shows $(names_shown again 4) names"

keep_shots
end_program
echo "PASS: a layer opened while the alignment window stands at the screen's bottom gets its line shown: the window grows one line up and stays on the screen"
