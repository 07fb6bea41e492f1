#!/bin/bash
# End-to-end run of the alignment window through electrostatic potentials and a removal, under
# openbox on a 1600 x 1200 screen (the 3D view made 880 pixels high, so that the window has
# room for all its lines below it): four copies of ubiquitin are opened and Window > Alignment
# (Ctrl+L) shows a blank line, a rule and the four layers. Tools > Compute Electrostatic
# Potential, run twice with the Coulomb sum, leaves the window with the same four lines, read
# from the screen: its height and the picture of its lines are those it had (each run once
# took a line away: three lines after the first, two after the second). Forward delete in the
# window then removes the current layer: the window has one line less, and every pixel of it,
# the row just above the strip with the scroll bar included, is what a window made afresh on
# the three layers left shows (a row of the removed line's letters stayed there).
#
#   alignment_window_potential.sh PATH/TO/ormex
set -euo pipefail

export E2E_SCREEN=1600x1200
source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
set_view_size 1315 880
start_on_four_ubiquitins_aligned

LINE=11 # the height of a line; the strip with the scroll bar is the last 15 pixels
height() { align_height; }
height_is() { align_height_is "$1"; }
# A picture of the alignment window, the pointer off it, in $WORK/$1.png, and its lines (the
# rows above the strip, left of the vertical scroll bar) in $WORK/$1.lines.png.
shot() {
    local w h
    xdotool mousemove 1590 5 2>/dev/null || true
    shot_idle "$ALIGN" "$WORK/$1.png"
    w=$(identify -format '%w' "$WORK/$1.png")
    h=$(identify -format '%h' "$WORK/$1.png")
    convert "$WORK/$1.png" -crop "$((w - 15))x$((h - 15))+0+0" +repage "$WORK/$1.lines.png"
}
# Four layers: a blank line, a rule, then the four copies.
wait_for "the window is $(height) pixels high for six lines" height_is $((15 + 6 * LINE + 1))
shot four
[ "$(names_shown four 6)" -eq 4 ] || fail "the window shows $(names_shown four 6) layers' names, not 4"

# Tools (the fifth title) > Compute Electrostatic Potential (row 5): dialog 164 with the
# Coulomb sum (the factory method) and OK; the second run asks whether to reuse the map's
# lattice (Yes).
coulomb() {
    local ELEC question
    choose_row 4 5
    ELEC=$(wait_window '^Electrostatic Potential$') ||
        fail "Tools > Compute Electrostatic Potential did not open its dialog"
    wait_idle "$ELEC"
    xdotool mousemove --window "$ELEC" 405 395 click 1
    wait_gone '^Electrostatic Potential$' "OK did not close the potential's dialog"
    wait_idle
    if question=$(window_id '^(Question|Caution)$'); then
        xdotool windowfocus --sync "$question" key Return
        wait_gone_id "$question"
        wait_idle
    fi
    dismiss_notes
    expect_no_note "the potential's computation"
}
for run in 1 2; do
    coulomb
    shot "run$run"
    [ "$(height)" -eq $((15 + 6 * LINE + 1)) ] ||
        fail "after Coulomb run $run the window is $(height) pixels high, not the six lines'"
    [ "$(names_shown "run$run" 6)" -eq 4 ] ||
        fail "after Coulomb run $run the window shows $(names_shown "run$run" 6) layers' names, not 4"
    [ "$(changed_pixels "$WORK/four.lines.png" "$WORK/run$run.lines.png")" -eq 0 ] ||
        fail "after Coulomb run $run the window's lines are not those it showed before"
done

# Forward delete in the alignment window removes the current layer (the last copy).
xdotool windowfocus --sync "$ALIGN" 2>/dev/null || true
xdotool key Delete
wait_for "Forward delete left the window $(height) pixels high" height_is $((15 + 5 * LINE + 1))
shot removed
[ "$(names_shown removed 5)" -eq 3 ] || fail "after Forward delete the window shows $(names_shown removed 5) layers' names, not 3"

# A window made afresh on the three layers: File > Close with the window in front, then
# Window > Alignment again.
reopen_alignment_window
wait_for "the window made afresh is $(height) pixels high" height_is $((15 + 5 * LINE + 1))
shot fresh
w=$(identify -format '%w' "$WORK/removed.png")
[ "$w" -eq "$(identify -format '%w' "$WORK/fresh.png")" ] || fail "the window made afresh is not as wide"
# The row above the strip, left of the horizontal scroll bar.
row=$((15 + 5 * LINE + 1 - 15 - 1))
for f in removed fresh; do convert "$WORK/$f.png" -crop "250x1+0+$row" +repage "$WORK/$f.row.png"; done
[ "$(changed_pixels "$WORK/removed.row.png" "$WORK/fresh.row.png")" -eq 0 ] ||
    fail "the row above the strip keeps pixels of the removed line"
[ "$(changed_pixels "$WORK/removed.png" "$WORK/fresh.png")" -eq 0 ] ||
    fail "the window after Forward delete is not the one a new window on the three layers shows"

keep_shots
end_program
echo "PASS: two Coulomb runs leave the alignment window's four lines; after Forward delete it is the window a new one on the three layers is, to the pixel"
