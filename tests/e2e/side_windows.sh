#!/bin/bash
# End-to-end run of the side windows under Xvfb, looking at the screen: 2hhb opens with the
# control panel listing its groups with their ticks; hiding the side chains of chain A from
# the panel changes the 3D view; the layers window (Ctrl+I) shows the layer's switches and a
# click on "vis" hides and shows the layer; a range of residues dragged over in the panel is
# coloured through the colour picker; the tool palette shows the chosen tools; the layer is
# saved and opened again in a second run, which shows the same side chains and colours.
#
#   side_windows.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/pdb/2hhb.pdb.gz" "$WORK/2hhb.pdb.gz"
SAVED="$WORK/edited.pdb"

# The darkest and the lightest intensity (0 to 1) of a part W x H + X + Y of a picture.
darkest() { convert "$1" -crop "$2" +repage -format '%[fx:minima.intensity]' info:; }
lightest() { convert "$1" -crop "$2" +repage -format '%[fx:maxima.intensity]' info:; }
# The colour of one pixel as "r,g,b" (0 to 255).
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
shot() { shot_idle "$1" "$2"; }
# Clicks at a point of a window (window coordinates).
click_at() { click_in "$@"; }
start_program() {
    start_on "$1"
    PANEL=$(wait_window '^Control Panel$') || fail "the control panel did not open after the load"
    # The load log opens over the windows beside the view, as wide as its longest line (which
    # names the document's path, as long as the temporary folder's): moved out of the way.
    move_load_log 800
}

start_program "$WORK/2hhb.pdb.gz"

# The panel lists the groups: row 0 (y 88 to 100) has a name and ticks in the show and side
# columns, none in the label column.
shot "$PANEL" "$WORK/panel.png"
below "$(darkest "$WORK/panel.png" 30x10+26+89)" 0.3 || fail "no group name in the first row of the panel"
below "$(darkest "$WORK/panel.png" 8x10+68+89)" 0.3 || fail "no tick in the show column"
below "$(darkest "$WORK/panel.png" 8x10+88+89)" 0.3 || fail "no tick in the side column"
below 0.9 "$(darkest "$WORK/panel.png" 8x10+108+89)" || fail "a tick in the label column of an unlabelled group"

# Chain A selected (its chain letter), its side chains hidden from the minus row of "side".
shot "$GRAPHIC" "$WORK/view_before.png"
click_at "$PANEL" 5 94
click_at "$PANEL" 95 48
shot "$GRAPHIC" "$WORK/view_after.png"
shot "$PANEL" "$WORK/panel_hidden.png"
[ "$(changed_pixels "$WORK/view_before.png" "$WORK/view_after.png")" -ge 500 ] ||
    fail "hiding the side chains of chain A did not change the 3D view"
below 0.9 "$(darkest "$WORK/panel_hidden.png" 8x10+88+89)" || fail "the side tick of chain A is still shown"
below "$(darkest "$WORK/panel_hidden.png" 8x10+68+89)" 0.3 || fail "the show tick went too"

# The layers window: one row with the "vis" tick; clicking it hides the layer, again shows it.
xdotool windowfocus --sync "$PANEL" key ctrl+i
LAYERS=$(wait_window '^Layers Info$') || fail "Window > Layers Info (Ctrl+I) opened nothing"
# It opens over the 3D view (clear of the tool window and the title bars): moved below the
# view, where the pictures of the view leave it out.
move_window "$LAYERS" 300 955
shot "$LAYERS" "$WORK/layers.png"
below "$(darkest "$WORK/layers.png" 8x10+369+16)" 0.3 || fail "no vis tick in the layers window"
below "$(darkest "$WORK/layers.png" 40x10+10+16)" 0.9 || fail "no layer name in the layers window"
click_at "$LAYERS" 372 20
shot "$GRAPHIC" "$WORK/view_hidden.png"
COLOURS=$(identify -format '%k' "$WORK/view_hidden.png")
[ "$COLOURS" -le 3 ] || fail "the hidden layer is still drawn ($COLOURS colours)"
click_at "$LAYERS" 372 20
shot "$GRAPHIC" "$WORK/view_shown.png"
[ "$(changed_pixels "$WORK/view_after.png" "$WORK/view_shown.png")" -le 50 ] ||
    fail "the layer shown again differs from before"

# Groups 3 to 8 selected by a drag over their names, coloured red from the colour title.
drag_in "$PANEL" 40 130 40 190
click_at "$PANEL" 168 70
answer_colour_picker 'Cancel = by atom type' 255 0 0
shot "$PANEL" "$WORK/panel_coloured.png"
[ "$(pixel "$WORK/panel_coloured.png" 170 128)" = "255,0,0" ] || fail "group 4's colour box is not red"
[ "$(pixel "$WORK/panel_coloured.png" 170 104)" != "255,0,0" ] || fail "group 2 was coloured too"

# The tool palette: the rotate tool is chosen; the distance tool is active after a click on
# it and not after a second one.
shot "$TOOL" "$WORK/tool.png"
FACE_AT_REST=$(pixel "$WORK/tool.png" 150 6)
[ "$(pixel "$WORK/tool.png" 108 6)" != "$FACE_AT_REST" ] || fail "the rotate tool is not drawn chosen"
click_at "$TOOL" 158 20
shot "$TOOL" "$WORK/tool_pick.png"
[ "$(pixel "$WORK/tool_pick.png" 150 6)" != "$FACE_AT_REST" ] || fail "the distance tool is not drawn active"
click_at "$TOOL" 158 20
shot "$TOOL" "$WORK/tool_off.png"
[ "$(pixel "$WORK/tool_off.png" 150 6)" = "$FACE_AT_REST" ] || fail "a second click did not leave the distance tool"

# Saved, then quit.
xdotool windowfocus --sync "$GRAPHIC" key ctrl+s
answer_chooser "Save as" "$SAVED"
wait_file "$SAVED" || fail "the layer was not saved"
xdotool windowfocus --sync "$GRAPHIC" key ctrl+q
expect_exit "Quit after saving"

# Opened again: chain A without side chains, groups 3 to 8 red.
start_program "$SAVED"
shot "$PANEL" "$WORK/panel_reopened.png"
below 0.9 "$(darkest "$WORK/panel_reopened.png" 8x10+88+89)" || fail "the side chains of chain A came back"
below "$(darkest "$WORK/panel_reopened.png" 8x10+68+89)" 0.3 || fail "the show tick is lost"
[ "$(pixel "$WORK/panel_reopened.png" 170 128)" = "255,0,0" ] || fail "the colour of group 4 is lost"
[ "$(pixel "$WORK/panel_reopened.png" 170 104)" != "255,0,0" ] || fail "group 2 came back red"
xdotool windowfocus --sync "$GRAPHIC" key ctrl+q
expect_exit "Quit after reopening"
echo "PASS: the control panel, the layers window and the tool palette act on the structure, and what they set is saved"
