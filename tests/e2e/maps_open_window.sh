#!/bin/bash
# End-to-end run of the density maps under Xvfb, looking at the screen: ubiquitin is opened,
# File > Load Electron Density Map > CCP4 reads a model-density map of it (the chooser
# answered by typing its name, the map dialog set to show its whole block), and the map's contour
# lines are drawn in the 3D view in the first level's colour (dark red, 50 % red, drawn as
# (145, 0, 0)). Window > Electron Density
# and Potential Maps opens "Map Infos", whose row shows the current map's name in red; a
# click on the first level's value there sets it higher, and the view shows less contour.
#
#   maps_open_window.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install recfiles.ini
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
cp "$HERE/../fixtures/maps/density_xyz.ccp4" "$WORK/density_xyz.ccp4"
start_on "$WORK/1ubi.pdb.gz"

move_load_log 700

shot_view "$WORK/before.png"
R0=$(count_colour "$WORK/before.png" 'rgb(145,0,0)')

# File > Load Electron Density Map (row 9) > CCP4 (row 2).
choose_row 0 9 2
answer_chooser "Open" "$WORK/density_xyz.ccp4"
DIALOG=$(wait_window '^Electron Density Map$') || fail "the map dialog did not appear"
xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
wait_idle "$DIALOG"
# Display: "Displayed sub-box" (the whole stored block as read) rather than the box around
# the centre atom, which lies outside this small map.
xdotool mousemove --window "$DIALOG" 30 263 click 1
wait_idle "$DIALOG"
xdotool key Return
wait_gone '^Electron Density Map$' "the map dialog did not close"
expect_no_note "the map load"
shot_view "$WORK/map.png"
R1=$(count_colour "$WORK/map.png" 'rgb(145,0,0)')
echo "red $R0 -> $R1"
[ "$R1" -ge $((R0 + 400)) ] || fail "the map's contour is not drawn ($R0 -> $R1 red pixels)"

# Window (the last but one title) > Electron Density and Potential Maps (row 6).
choose_row 10 6
INFO=$(wait_window '^Map Infos$') || fail "Window > Electron Density and Potential Maps opened no window"
shot_idle "$INFO" "$WORK/info.png"
RED=$(count_colour "$WORK/info.png" 'rgb(255,0,0)')
echo "map window: $RED red pixels"
[ "$RED" -ge 20 ] || fail "the map window does not show the current map's name in red"

# The first row's level (the column from 190 to 249): a higher level, 3 sigma, contours
# a smaller volume of the same density.
xdotool mousemove --window "$INFO" 215 22 click 1
# The entry dialog is titled after the level it sets (its value selected).
ENTRY=$(wait_window '^Contour Level 1$') || fail "no entry dialog for the level"
xdotool windowfocus --sync "$ENTRY" 2>/dev/null || true
wait_idle "$ENTRY"
xdotool type --delay 30 "3"
wait_idle "$ENTRY"
xdotool key Return
wait_gone_id "$ENTRY"
shot_view "$WORK/level3.png"
R3=$(count_colour "$WORK/level3.png" 'rgb(145,0,0)')
echo "red at 3 sigma: $R3"
[ "$R3" -lt $((R1 - 200)) ] || fail "the contour did not follow the new level ($R1 -> $R3 red pixels)"
[ "$R3" -gt "$R0" ] || fail "no contour left at 3 sigma ($R0 -> $R3 red pixels)"

command_key "$GRAPHIC" ctrl+q
dismiss_notes
expect_exit "Quit"
echo "PASS: a CCP4 map opened from the File menu is contoured, the map window lists it and sets its level"
