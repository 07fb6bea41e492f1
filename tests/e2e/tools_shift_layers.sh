#!/bin/bash
# End-to-end run under Xvfb with openbox of the Tools menu's choice of layers with Shift: two
# entries (ubiquitin and lysozyme) loaded, none of them ticked "sel" in the layers window
# (a click on the column's title turns the ticks of the loaded layers off); a loaded layer
# shows its H-bonds once it has them. Tools > Compute H-Bonds draws the H-bonds of the
# current layer; chosen again with Shift held it draws those of every layer, since none is
# ticked: the view changes again.
#
#   tools_shift_layers.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
for entry in 1ubi 1hel; do cp "$HERE/../fixtures/pdb/$entry.pdb.gz" "$WORK/$entry.pdb.gz"; done
start_wm "$WORK" || exit 1
start_on "$WORK/1ubi.pdb.gz" "$WORK/1hel.pdb.gz"
dismiss_notes
for _ in 1 2; do
    if LOGWIN=$(window_id '/inputlog[0-9]+\.txt$'); then move_window "$LOGWIN" 1200 800; fi
done

# Window > Layers Info (Ctrl+I), moved below the view.
command_key "$GRAPHIC" ctrl+i
LAYERS=$(wait_window '^Layers Info$') || fail "Window > Layers Info (Ctrl+I) opened nothing"
move_window "$LAYERS" 300 955
# The "sel" title (x 300 to 329 above y 14) inverts every layer's tick: a loaded layer is
# ticked, so none is afterwards.
click_in "$LAYERS" 312 8
shot_view "$WORK/before.png"
# Tools (the fifth title) > Compute H-Bonds (row 4): the current layer.
choose_row 4 4
shot_view "$WORK/current.png"
CURRENT=$(differ before current)
echo "the H-bonds of the current layer changed $CURRENT pixels"
[ "$CURRENT" -ge 20 ] || fail "Tools > Compute H-Bonds drew no H-bonds"
# The same with Shift held: every layer, as none is ticked.
choose_row --shift 4 4
shot_view "$WORK/every.png"
EVERY=$(differ current every)
echo "with Shift, the H-bonds of the other layer changed $EVERY pixels"
[ "$EVERY" -ge 20 ] || fail "with Shift and no layer ticked, Compute H-Bonds did not act on every layer"

kill -0 "$PID" 2>/dev/null || fail "the program ended"
end_program
echo "PASS: Shift on Tools > Compute H-Bonds with no layer ticked acts on every layer"
