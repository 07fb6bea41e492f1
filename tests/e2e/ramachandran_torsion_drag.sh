#!/bin/bash
# End-to-end run under Xvfb: the Ramachandran plot follows a backbone turned with the mouse.
# Ubiquitin with every residue selected and Window > Ramachandran Plot open beside the 3D
# view; the bond-rotation tool picks Ile 3 (the view centred on it), then a drag in the view
# with key 9 held turns its phi. While the button is still held the plot's picture has
# changed already (a residue's point moved), and it goes on changing as the drag goes on;
# after the release the picture is the one the plot shows for the turned chain.
#
#   ramachandran_torsion_drag.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
DOC="$WORK/1ubi.pdb.gz"
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$DOC"
start_wm "$WORK" || exit 1
start_on "$DOC"
move_load_log 800

BOND_X=415 # the bond-rotation button of the tool window (pick tool 8)

# Every residue selected: the plot shows a point for each.
command_key "$GRAPHIC" ctrl+a
# Window (the eleventh title) > Ramachandran Plot (row 5), moved right of the 3D view.
choose_row 10 5
PLOT=$(wait_window '^Ramachandran Plot$') || fail "Window > Ramachandran Plot opened no window"
read -r GX _ GW _ <<< "$(content_box "$GRAPHIC")"
move_window "$PLOT" $((GX + GW + 20)) 120
xdotool windowraise "$GRAPHIC"
wait_idle

# Centre on Ile 3 (Right steps from residue to residue), pick it with the bond-rotation tool.
for _ in 1 2 3; do key_in_view Right; done
click_in "$TOOL" "$BOND_X" 19
pick_middle
wait_idle
import -window "$PLOT" "$WORK/plot_before.png" 2>/dev/null || fail "no picture of the plot"

# The drag with key 9 (phi) held, in steps each taken up before the next. The plot is looked
# at while the button is down.
xdotool windowfocus --sync "$GRAPHIC" 2>/dev/null || true
xdotool mousemove --window "$GRAPHIC" 150 200
wait_idle
xdotool keydown 9
xdotool mousedown 1
# The press taken up before the pointer moves (the drag turns by the moves it sees).
wait_idle
released=""
release() {
    [ -n "$released" ] && return 0
    released=1
    xdotool mouseup 1
    xdotool keyup 9
}
# drag_on REFERENCE PICTURE X...: the pointer moves on to each x of the row, each move taken
# up before the next; then the plot's picture (PICTURE) must differ from REFERENCE while the
# button is still held (the drag's loop holds the program: the plot moves only when the
# drag draws it itself).
drag_on() {
    local ref=$1 out=$2 x
    shift 2
    for x in "$@"; do
        xdotool mousemove --window "$GRAPHIC" "$x" 200
        wait_idle "$GRAPHIC"
    done
    plot_moved() {
        import -window "$PLOT" "$WORK/$out.png" 2>/dev/null &&
            [ "$(changed_pixels "$WORK/$ref.png" "$WORK/$out.png")" -ge 3 ]
    }
    if ! poll plot_moved; then
        release
        keep_shots
        fail "the plot did not follow the drag while the button was held ($out: $(changed_pixels "$WORK/$ref.png" "$WORK/$out.png") pixels changed)"
    fi
    echo "mid-drag: the plot changed by $(changed_pixels "$WORK/$ref.png" "$WORK/$out.png") pixels"
}
drag_on plot_before plot_during 170 190 210 230
# Further on, still held: the plot follows again.
drag_on plot_during plot_later 270 310 350
kill -0 "$PID" 2>/dev/null || fail "the program ended during the drag"
release
wait_idle
shot_idle "$PLOT" "$WORK/plot_after.png"
keep_shots
# After the release the idle pass draws the plot once more: the same picture as the last
# one drawn during the drag, the turned residue's point where the drag left it.
[ "$(changed_pixels "$WORK/plot_before.png" "$WORK/plot_after.png")" -ge 3 ] ||
    fail "the plot after the drag is the one before it"

# The bond-rotation button asks: Escape cancels the rotation; the plot shows the chain as
# it was.
click_in "$TOOL" "$BOND_X" 19
answer_question Escape
shot_idle "$PLOT" "$WORK/plot_cancelled.png"
keep_shots
[ "$(changed_pixels "$WORK/plot_before.png" "$WORK/plot_cancelled.png")" -le 2 ] ||
    fail "the plot does not show the chain as it was after the rotation was cancelled"

end_program
echo "PASS: the Ramachandran plot follows a phi drag while the button is held"
