#!/bin/bash
# End-to-end run of the Select and Color menus under Xvfb, looking at the screen: haemoglobin
# (four chains and four haems) is opened; Color > Chain paints chain A in the first palette
# colour (yellow) and chain C in the third (green); Select > Group Kind > HETATM followed by
# Color > Selection paints the haems in the selection colour (cyan) and everything else grey.
# The menu items are clicked at their rows.
#
#   select_colour_menus.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install recfiles.ini
cp "$HERE/../fixtures/pdb/2hhb.pdb.gz" "$WORK/2hhb.pdb.gz"
start_on "$WORK/2hhb.pdb.gz"

# The load log opens in a text window: move it off the 3D view.
move_load_log 700

shot_view "$WORK/before.png"
Y0=$(count_colour "$WORK/before.png" 'rgb(255,255,0)')
G0=$(count_colour "$WORK/before.png" 'rgb(0,255,0)')

# Color (the eighth title) > Chain (row 11).
choose_row 7 11
shot_view "$WORK/chain.png"
Y1=$(count_colour "$WORK/chain.png" 'rgb(255,255,0)')
G1=$(count_colour "$WORK/chain.png" 'rgb(0,255,0)')
echo "yellow $Y0 -> $Y1, green $G0 -> $G1"
[ "$Y1" -ge $((Y0 + 300)) ] || fail "Color > Chain: chain A is not yellow ($Y0 -> $Y1 pixels)"
[ "$G1" -ge $((G0 + 300)) ] || fail "Color > Chain: chain C is not green ($G0 -> $G1 pixels)"

# Select (the third title) > Group Kind (row 10) > HETATM (row 26 of the submenu), then
# Color > Selection (row 9).
choose_row 2 10 26
choose_row 7 9
shot_view "$WORK/selection.png"
C2=$(count_colour "$WORK/selection.png" 'rgb(0,255,255)')
Y2=$(count_colour "$WORK/selection.png" 'rgb(255,255,0)')
GR2=$(count_colour "$WORK/selection.png" 'rgb(132,132,132)')
echo "cyan $C2, yellow $Y2, grey $GR2"
[ "$C2" -ge 100 ] || fail "the haems selected by HETATM are not in the selection colour ($C2 pixels)"
[ "$GR2" -ge $((4 * C2)) ] || fail "the rest is not in the deselected colour ($GR2 grey, $C2 cyan)"
[ "$Y2" -le $((Y1 / 10)) ] || fail "Color > Selection left the chain colours ($Y2 yellow pixels)"

# A question may ask to save the changes: do not save.
quit_without_saving
expect_exit "Quit"
echo "ok"
