#!/bin/bash
# End-to-end run under Xvfb, looking at the screen: a side window that opens changes
# no colour. Ubiquitin is opened; Prefs > Surfaces... draws surfaces solid and colours them by
# potential; Tools > Surface > Compute covers the molecule with a surface in red and blue
# regions. Window > Surface and Cavities (Ctrl+Shift+U) opens the list of the surface's
# pieces, which is moved off the 3D view: the view shows the same red and blue regions as
# before, to within a few pixels (it turned flat yellow: 26,168 red pixels down to 933).
# The window closed again (File > Close with it in front), the view is still the same.
#
#   surface_window_keeps_colours.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
start_on "$WORK/1ubi.pdb.gz"
move_load_log 700
eval "$(xdotool getwindowgeometry --shell "$GRAPHIC")"
AREA=$((WIDTH * HEIGHT))

# Prefs > Surfaces...: drawn solid, coloured by potential; Tools (the fifth title) >
# Surface > Compute.
set_surfaces_solid potential
choose_row 4 1 1
expect_no_note "Compute"
shot_view "$WORK/potential.png"
RED=$(count_hue "$WORK/potential.png" red)
BLUE=$(count_hue "$WORK/potential.png" blue)
echo "the surface coloured by potential: $RED red and $BLUE blue pixels of $AREA"
[ "$RED" -ge $((AREA / 100)) ] && [ "$BLUE" -ge $((AREA / 100)) ] ||
    fail "the surface shows no red and blue regions ($RED red, $BLUE blue pixels)"

# The view's picture $WORK/$1.png shows the surface as it was coloured ($2 says after what):
# as many red and blue pixels to within 2 %, and next to no pixel changed.
expect_colours_kept() {
    shot_view "$WORK/$1.png"
    local red blue changed
    red=$(count_hue "$WORK/$1.png" red)
    blue=$(count_hue "$WORK/$1.png" blue)
    changed=$(differ potential "$1")
    echo "$2: $red red and $blue blue pixels, $changed pixels changed"
    keep_shots
    [ "$red" -ge $((RED * 98 / 100)) ] && [ "$red" -le $((RED * 102 / 100)) ] ||
        fail "$2 recoloured the surface: $red red pixels, $RED before"
    [ "$blue" -ge $((BLUE * 98 / 100)) ] && [ "$blue" -le $((BLUE * 102 / 100)) ] ||
        fail "$2 recoloured the surface: $blue blue pixels, $BLUE before"
    [ "$changed" -le $((AREA / 200)) ] || fail "$2 changed $changed pixels of the view"
}

# Window > Surface and Cavities: the window lists the pieces; moved below the view.
command_key "$GRAPHIC" ctrl+shift+u
CAV=$(wait_window '^Surface and Cavities$') || fail "the surfaces and cavities window did not open"
read -r VX VY _ VH <<< "$(content_box "$GRAPHIC")"
move_window "$CAV" "$VX" $((VY + VH + 30))
shot_idle "$CAV" "$WORK/cavities.png"
[ "$(convert "$WORK/cavities.png" -format '%k' info:)" -ge 3 ] || fail "the surfaces and cavities window is blank"
expect_colours_kept opened "opening the surfaces and cavities window"

# File > Close (Ctrl+W) with the window in front: the window goes, the colours stay.
xdotool windowactivate --sync "$CAV" 2>/dev/null || true
command_key "$CAV" ctrl+w
wait_gone '^Surface and Cavities$' "File > Close left the surfaces and cavities window open"
expect_colours_kept closed "closing the surfaces and cavities window"

quit_without_saving
expect_exit "Quit"
echo "PASS: the surface coloured by potential keeps its red and blue regions when the surfaces and cavities window opens and closes"
