#!/bin/bash
# End-to-end run under Xvfb with openbox of two ways a pick tool ends, looked at in the tool
# window. The bond-rotation tool picked on a lone zinc ion (a hetero group without bonds)
# ends, and its answer "HET group has no connections" stays in the strip, beside the idle
# prompt. With ubiquitin opened beside the ion, File > Close All Layers closes both, and
# ubiquitin opened again from the menu bar shows the idle strip: the answer went with the
# layers. Then the distance tool waits for its second atom when
# KeldaModel > Move Current Layer into Raw Sequence section makes the layer the raw
# sequence: the tool ends there (the palette and the strip as with no tool), and a click on
# an atom measures nothing.
#
#   pick_tool_endings.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
printf 'HETATM    1 ZN    ZN A 201       0.000   0.000   0.000  1.00 20.00          ZN\nEND\n' \
    > "$WORK/zinc.pdb"
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"

BOND_X=415     # the bond-rotation button of the tool window (pick tool 8)
DISTANCE_X=160 # the distance button (pick tool 0)

tool_shot() { shot_idle "$TOOL" "$WORK/$1.png"; }
# The red text of the tool window's strip (its rows 39 to 51): "LEFT RIGHT" of its pixels.
strip_red() {
    convert "$WORK/$1.png" -crop "x12+0+39" +repage -fuzz 25% -fill black +opaque red \
        -fill white -opaque red -trim -format '%X %w' info: 2>/dev/null | tr -d '+' |
        awk '{print $1, $1 + $2}'
}
# The palette of the tool window (its rows 0 to 37) of the picture $1 into $1.palette.png.
palette() { convert "$WORK/$1.png" -crop "x38+0+0" +repage "$WORK/$1.palette.png"; }

start_wm "$WORK" || exit 1
start_on "$WORK/zinc.pdb"
move_load_log 800
xdotool mousemove --window "$TOOL" 600 50
tool_shot idle
read -r _ IDLE_END <<< "$(strip_red idle)"

# The bond-rotation tool on the zinc ion, at the middle of the view.
click_in "$TOOL" "$BOND_X" 19
pick_middle
xdotool mousemove --window "$TOOL" 600 50
tool_shot zinc
expect_no_note "the pick of the zinc ion"
palette idle
palette zinc
[ "$(changed_pixels "$WORK/idle.palette.png" "$WORK/zinc.palette.png")" -le 10 ] ||
    fail "the bond-rotation tool did not end on a hetero group without bonds"
read -r _ ZINC_END <<< "$(strip_red zinc)"
echo "red text of the strip ends at x $IDLE_END idle, at x $ZINC_END after the pick"
[ "$ZINC_END" -ge $((IDLE_END + 100)) ] ||
    fail "the strip shows no answer after the pick on a hetero group without bonds"

# Ubiquitin (File > Open PDB File) opened beside the ion, then File > Close All Layers (row
# 12) closes both layers and the program's windows but the menu bar.
command_key "$GRAPHIC" ctrl+o
answer_chooser "Open" "$WORK/1ubi.pdb.gz"
move_load_log 800
dismiss_notes
choose_row 0 12
wait_gone_id "$TOOL"
expect_no_note "File > Close All Layers"

# Ubiquitin opened again from the menu bar (File > Open PDB File..., row 1): the new tool
# window's strip shows the idle prompt alone.
choose_row 0 1
answer_chooser "Open" "$WORK/1ubi.pdb.gz"
wait_view
move_load_log 800
xdotool mousemove --window "$TOOL" 600 50
tool_shot reopened
read -r _ REOPENED_END <<< "$(strip_red reopened)"
echo "red text of the strip ends at x $REOPENED_END after Close All Layers and a new load"
[ "$REOPENED_END" -le $((IDLE_END + 10)) ] ||
    fail "the answer of the refused rotation is still in the strip after Close All Layers"

# The view centred on the CA of ubiquitin's first residue.
key_in_view Right
# The distance button twice: the tool starts and ends, leaving the strip and palette idle.
click_in "$TOOL" "$DISTANCE_X" 19
click_in "$TOOL" "$DISTANCE_X" 19
xdotool mousemove --window "$TOOL" 600 50
tool_shot before
click_in "$TOOL" "$DISTANCE_X" 19
pick_middle
xdotool mousemove --window "$TOOL" 600 50
tool_shot waiting
[ "$(differ before waiting)" -ge 20 ] || fail "the distance tool does not show that it waits"

# KeldaModel (the tenth title) > Move Current Layer into Raw Sequence section (row 11).
choose_row 9 11
expect_no_note "the move into the raw sequence"
xdotool mousemove --window "$TOOL" 600 50
tool_shot moved
[ "$(differ before moved)" -le 10 ] || fail "the distance tool still waits after the move into the raw sequence"
pick_middle
xdotool mousemove --window "$TOOL" 600 50
tool_shot clicked
[ "$(differ before clicked)" -le 10 ] || fail "a click after the move measured a distance"

kill -0 "$PID" 2>/dev/null || fail "the program ended"
end_program
echo "PASS: a refused rotation keeps its answer until its layers are closed, a move into the raw sequence ends the waiting tool"
