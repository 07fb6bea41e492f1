#!/bin/bash
# End-to-end run of the side-chain tools under Xvfb on a real entry (1ubi): the mutation
# tool picks the residue at the middle of the view, the amino-acid pop-up at the mouse turns
# it into a tryptophan (the view and the score strip change), '*' steps to the next rotamer,
# the mutation button asks and Return accepts it, Edit > Undo brings the residue back; the
# bond-rotation tool picks the same residue, a drag with key 1 held turns chi1, and the
# question answered with Escape cancels the rotation: the side chain is drawn where it was
# before the drag.
#
#   sidechain_tools.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

start_on_ubiquitin

LOGWIN=$(wait_window '/inputlog1\.txt$') || fail "the load log did not open"
move_window "$LOGWIN" 1000 800

eval "$(xdotool getwindowgeometry --shell "$GRAPHIC")"
MIDX=$((WIDTH / 2))
MIDY=$((HEIGHT / 2))
MUTATE_X=383 # the mutation button of the tool window (pick tool 7)
BOND_X=415   # the bond-rotation button (pick tool 8)

graphic_shot() { shot_idle "$GRAPHIC" "$WORK/$1.png"; }
tool_shot() { shot_idle "$TOOL" "$WORK/$1.png"; }
tool_button() { click_in "$TOOL" "$1" 19; }

# Centre on the CA of the first residue (Met 1).
key_in_view Right
graphic_shot before
tool_shot tool_before

# The mutation tool: pick the residue, choose Trp (the 18th item) in the pop-up.
tool_button "$MUTATE_X"
pick_middle
# The pop-up opens at the pointer: Trp is its 18th item.
choose_popup_row 18
graphic_shot mutated
tool_shot tool_mutated
[ "$(differ before mutated)" -ge 30 ] || fail "the mutation did not change the view"
[ "$(differ tool_before tool_mutated)" -ge 20 ] || fail "no score in the tool strip"
expect_no_note "the mutation"

# '*' steps to the next rotamer: the side chain and the score text move.
key_in_view asterisk
graphic_shot stepped
tool_shot tool_stepped
[ "$(differ mutated stepped)" -ge 20 ] || fail "'*' did not place another rotamer"

# The mutation button again asks: Return accepts.
tool_button "$MUTATE_X"
answer_question Return
graphic_shot accepted
[ "$(differ stepped accepted)" -le 10 ] || fail "accepting changed the side chain"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

# Edit (the second title) > Undo (row 1): the accepted mutation is one undo step; the
# residue read from the file is drawn again.
choose_row 1 1
graphic_shot undone
BACK=$(differ before undone)
AWAY=$(differ accepted undone)
echo "undo: $BACK pixels from the start, $AWAY from the mutant"
[ $((BACK * 4)) -le "$AWAY" ] || fail "undo did not bring back the residue ($BACK vs $AWAY)"
expect_no_note "the undo"

# The bond-rotation tool on the same residue; a drag with key 1 held turns chi1.
tool_button "$BOND_X"
pick_middle
graphic_shot before_turn
xdotool windowfocus --sync "$GRAPHIC" 2>/dev/null || true
# The drag in steps, each taken up before the next: the tool turns chi1 by each move it sees
# while the button and the key are down.
xdotool mousemove --window "$GRAPHIC" 200 200
wait_idle
xdotool keydown 1
xdotool mousedown 1
wait_idle
for x in 230 260 290 320 350 380; do
    xdotool mousemove --window "$GRAPHIC" "$x" 200
    wait_idle
done
xdotool mouseup 1
xdotool keyup 1
wait_idle
graphic_shot turned
[ "$(differ before_turn turned)" -ge 20 ] || fail "the drag with key 1 did not turn chi1"

# The bond-rotation button asks: Escape takes the safe answer, cancel.
tool_button "$BOND_X"
answer_question Escape
graphic_shot cancelled
# The side chain is back where it was; the residue's H-bonds and clashes, refreshed by the
# cancel, now show as dashed lines beside it (a few pixels of their own).
BACK=$(differ before_turn cancelled)
AWAY=$(differ turned cancelled)
[ $((BACK * 4)) -le "$AWAY" ] || fail "cancel did not put the side chain back ($BACK vs $AWAY)"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

end_program
echo "PASS: mutation with the pop-up, rotamer step, accept, undo; chi1 turned by a drag and cancelled"
