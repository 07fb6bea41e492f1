#!/bin/bash
# End-to-end run of the atom-pick protocol under Xvfb on a real entry (1ubi): the right
# arrow centres the view on the alpha carbon of the next residue, the distance tool picks
# two of them at the middle of the graphic window, the distance shows in the tool window's
# strip and as a label in the 3D view; the prompt shows whole; the distance stays in the
# strip while the pointer rests on the second atom and gives way to the description of the
# atom the pointer comes onto; picking the same pair again takes the label away;
# Esc leaves the tool and gives the motion tool back; Ctrl+Z undoes a rotation.
#
#   pick_measure.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

start_on_ubiquitin

# The load log opens in a text window: moved out of the way of the view and the palette.
LOGWIN=$(wait_window '/inputlog1\.txt$') || fail "the load log did not open"
move_window "$LOGWIN" 1000 800

eval "$(xdotool getwindowgeometry --shell "$GRAPHIC")"
MIDX=$((WIDTH / 2))
MIDY=$((HEIGHT / 2))

graphic_shot() { shot_idle "$GRAPHIC" "$WORK/$1.png"; }
tool_shot() { shot_idle "$TOOL" "$WORK/$1.png"; }
# The red text of the tool window's strip (its rows 39 to 51): "LEFT RIGHT" of its pixels.
strip_red() {
    convert "$WORK/$1.png" -crop "x12+0+39" +repage -fuzz 25% -fill black +opaque red \
        -fill white -opaque red -trim -format '%X %w' info: 2>/dev/null | tr -d '+' |
        awk '{print $1, $1 + $2}'
}

# Centre on the CA of a residue (A), keep the palette as it is, start the distance tool.
key_in_view Right
tool_shot tool_idle
click_in "$TOOL" 160 19
tool_shot tool_prompt
read -r LEFT RIGHT <<< "$(strip_red tool_prompt)"
# "Pick one atom (or hit 'esc')": 28 characters of 6 pixels at the strip's font.
[ $((RIGHT - LEFT)) -ge 160 ] || fail "the prompt is cut: its text spans $LEFT to $RIGHT"
graphic_shot view_a
pick_middle
key_in_view Right                       # centred on the CA of the next residue (B)
tool_shot tool_before_b
pick_middle
tool_shot tool_after_b
[ "$(differ tool_before_b tool_after_b)" -ge 20 ] || fail "the distance did not show in the tool window"
read -r _ DISTANCE_END <<< "$(strip_red tool_after_b)"
# Off the atoms and back onto the second one: its description, longer than the distance.
xdotool mousemove --window "$GRAPHIC" 5 5
wait_idle
xdotool mousemove --window "$GRAPHIC" "$MIDX" "$MIDY"
tool_shot tool_describe_b
read -r _ DESCRIPTION_END <<< "$(strip_red tool_describe_b)"
[ "$DESCRIPTION_END" -gt $((DISTANCE_END + 60)) ] ||
    fail "no description on the atom after the distance ($DISTANCE_END, $DESCRIPTION_END)"
key_in_view Left                        # back to A: the label is drawn
graphic_shot view_a_label
[ "$(differ view_a view_a_label)" -ge 20 ] || fail "no distance label in the view"

# The same pair again: the label goes.
pick_middle
key_in_view Right
pick_middle
key_in_view Left
graphic_shot view_a_again
[ "$(differ view_a view_a_again)" -le 10 ] || fail "the label stayed after picking the pair again"

# Esc leaves the tool: the palette is as before the tool was chosen.
xdotool mousemove --window "$TOOL" 600 50
key_in_view Escape
tool_shot tool_after_esc
[ "$(differ tool_idle tool_after_esc)" -le 10 ] || fail "Esc did not give the motion tool back"

# A rotation, then Ctrl+Z gives the view before it.
graphic_shot before_turn
drag_across_view 215
graphic_shot turned
[ "$(differ before_turn turned)" -ge 200 ] || fail "the drag did not turn the view"
key_in_view ctrl+z
graphic_shot undone
[ "$(differ before_turn undone)" -le 10 ] || fail "Ctrl+Z did not undo the rotation"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

end_program
echo "PASS: picks measure and label, the pair again removes the label, Esc and Ctrl+Z work"
