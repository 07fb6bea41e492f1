#!/bin/bash
# End-to-end run under a window manager (openbox) of a surface whose list of pieces is taller
# than the screen: 100 lone atoms 8 A apart (tests/fixtures/pdb/lone_atoms_100.pdb), each
# atom's surface a piece of its own, the list 1,115 pixels high. Tools > Surface > Compute,
# then Window > Surface and Cavities (Ctrl+Shift+U): the window lies on the 1280 x 1024
# screen with its frame, cut to whole rows with a scroll bar beside them. A click in the
# bar's track below its thumb scrolls the list to its end, and a click on the tick of the last
# row in view marks that row (the hundredth piece) and no other.
#
#   cavity_window_scroll.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
start_wm "$WORK" || exit 1
cp "$HERE/../fixtures/pdb/lone_atoms_100.pdb" "$WORK/lone.pdb"
start_on "$WORK/lone.pdb"

# Tools (the fifth title) > Surface (row 1) > Compute (row 1).
choose_row 4 1 1
expect_no_note "Compute"
command_key "$GRAPHIC" ctrl+shift+u
CAV=$(wait_window '^Surface and Cavities$') || fail "the surfaces and cavities window did not open"
wait_idle "$CAV"

expect_on_screen "$CAV" "the surfaces and cavities window"
eval "$(xdotool getwindowgeometry --shell "$CAV")"
[ "$WIDTH" -eq 293 ] || fail "the window is $WIDTH pixels wide: no scroll bar beside the rows (278 + 15)"
ROWS=$(((HEIGHT - 15) / 11))
[ "$HEIGHT" -eq $((15 + 11 * ROWS)) ] && [ "$ROWS" -lt 100 ] ||
    fail "the window's $HEIGHT pixels are not whole rows of a list cut short"
echo "$ROWS rows of 100 in view"

# A click in the track above the lower arrow pages down; at the end the list holds still.
shot_idle "$CAV" "$WORK/list_top.png"
xdotool mousemove --window "$CAV" 285 $((HEIGHT - 25)) click 1
wait_change "$CAV" "$WORK/list_top.png" "$WORK/list_end.png" 50 "paging the list down"
xdotool mousemove --window "$CAV" 285 $((HEIGHT - 25)) click 1
shot_idle "$CAV" "$WORK/list_again.png"
[ "$(differ list_end list_again)" -eq 0 ] || fail "a second page did not end at the list's last row"

# The tick of the last row in view (the hundredth piece; small pieces start hidden): the
# mark appears in that row and nowhere else.
xdotool mousemove --window "$CAV" 32 $((16 + 11 * (ROWS - 1) + 4)) click 1
wait_change "$CAV" "$WORK/list_end.png" "$WORK/list_ticked.png" 5 "the tick of the last row"
convert "$WORK/list_end.png" -crop "293x$((HEIGHT - 11))+0+0" "$WORK/rows_before.png"
convert "$WORK/list_ticked.png" -crop "293x$((HEIGHT - 11))+0+0" "$WORK/rows_after.png"
keep_shots
[ "$(differ rows_before rows_after)" -eq 0 ] || fail "the click ticked another row than the last"

kill -0 "$PID" 2>/dev/null || fail "the program ended"
quit_without_saving
expect_exit "Quit"
echo "PASS: a list of pieces taller than the screen is cut to it and scrolls to its last piece"
