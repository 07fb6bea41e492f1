#!/bin/bash
# End-to-end run of the side windows' rows and names under openbox on a 1600 x 1200 screen:
# a structure whose name is longer than the windows show ("non_zero_origin_model") is opened
# with a CCP4 map; Window > Electron Density and Potential Maps opens "Map Infos" above the
# 3D view; the view is clicked (it comes to the front), and a second map with a long name
# ("non_zero_origin_map.ccp4") is loaded: the map window grows by a row and shows it (the
# new map's name, in the red of the current map, is on the screen, not hidden under the
# view). The names cut to the room of Map Infos (17 characters), Layers Info (16) and the
# Ramachandran plot's title (8) end in an ellipsis, three dots where the next character
# would stand.
#
#   map_window_grows.sh PATH/TO/ormex
set -euo pipefail

export E2E_SCREEN=${E2E_SCREEN:-1600x1200}
source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/non_zero_origin_model.pdb.gz"
cp "$HERE/../fixtures/maps/density_xyz.ccp4" "$WORK/density_xyz.ccp4"
gunzip -c "$HERE/../fixtures/maps/non_zero_origin_map.ccp4.gz" > "$WORK/non_zero_origin_map.ccp4"
start_wm "$WORK" || exit 1
start_on "$WORK/non_zero_origin_model.pdb.gz"
xdotool windowraise "$GRAPHIC"

# Pixels of the colour $4 on the row $3 of the window $1's content (on the screen), from x
# $2 over 8 pixels: the ellipsis drawn there is three such pixels.
ellipsis_dots() {
    local X Y W H
    read -r X Y W H <<< "$(content_box "$1")"
    import -window root -crop "8x1+$((X + $2))+$((Y + $3))" +repage "$WORK/cell.png" 2>/dev/null ||
        fail "no screenshot of the ellipsis' place"
    count_colour "$WORK/cell.png" "$4"
}

# 1. The first map, and Map Infos above the view.
load_ccp4_map "$WORK/density_xyz.ccp4"
choose_row 10 6
INFO=$(wait_window '^Map Infos$') || fail "Window > Electron Density and Potential Maps opened no window"
wait_idle
echo "Map Infos: $(content_box "$INFO"); the view: $(content_box "$GRAPHIC")"

# 2. The view clicked, then the second map loaded (its cell differs from the layer's: the
# note that says so is answered).
click_in "$GRAPHIC" 600 600
choose_row 0 9 2
answer_chooser "Open" "$WORK/non_zero_origin_map.ccp4"
dismiss_notes
DIALOG=$(wait_window '^Electron Density Map$') || fail "the map dialog did not appear"
xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
wait_idle "$DIALOG"
xdotool key Return
wait_gone '^Electron Density Map$' "the map dialog did not close"
dismiss_notes
wait_idle
read -r IX IY IW IH <<< "$(content_box "$INFO")"
echo "Map Infos after the second map: $IX $IY $IW $IH"
[ "$IH" -eq 59 ] || fail "Map Infos did not grow by a row for the second map ($IH pixels high)"
# The second map's name (current, red) on the row from y 36 to 58, on the screen.
import -window root -crop "120x22+$IX+$((IY + 36))" +repage "$WORK/row2.png" 2>/dev/null ||
    fail "no screenshot of the second map's row"
RED=$(count_colour "$WORK/row2.png" 'rgb(255,0,0)')
echo "the second map's row shows $RED red pixels"
[ "$RED" -ge 40 ] || fail "the second map's row is hidden (its red name shows $RED pixels)"

# 3. The ellipses. Map Infos: the name at x 2, 6 pixels a character (9-point fixed font),
# baseline 52 on the second map's row; the ellipsis stands after 17 characters.
DOTS=$(ellipsis_dots "$INFO" $((2 + 17 * 6)) 51 'rgb(255,0,0)')
echo "Map Infos: $DOTS dots after the 17 characters"
[ "$DOTS" -eq 3 ] || fail "the map's name is cut without an ellipsis in Map Infos ($DOTS dots)"
# Opens the window titled $2 by the command key $1 and checks the ellipsis in it: the name
# of $5 characters drawn in the colour $6 at x $3 (6 pixels a character at 9 points, 7 at
# 12), its dots on the row $4 (a negative row counts from the content's foot).
ellipsis_in() {
    local id dots row=$4 h
    command_key "$GRAPHIC" "$1"
    id=$(wait_window "^$2\$") || fail "the command key $1 opened no window \"$2\""
    xdotool windowraise "$id"
    wait_idle
    if [ "$row" -lt 0 ]; then
        read -r _ _ _ h <<< "$(content_box "$id")"
        row=$((h + row))
    fi
    dots=$(ellipsis_dots "$id" "$3" "$row" "$6")
    echo "$2: $dots dots after the $5 characters"
    [ "$dots" -eq 3 ] || fail "the layer's name is cut without an ellipsis in $2 ($dots dots)"
}
# Layers Info (Ctrl+I): the current layer's name in red at x 10, baseline 25.
ellipsis_in ctrl+i 'Layers Info' $((10 + 16 * 6)) 24 16 'rgb(255,0,0)'
# The Ramachandran plot (Ctrl+R): the layer's name in white at x 4 from its foot, 12-point,
# baseline 4 pixels above the foot.
ellipsis_in ctrl+r 'Ramachandran Plot' $((4 + 8 * 7)) -5 8 'rgb(255,255,255)'

keep_shots
quit_without_saving
expect_exit "Quit"
echo "PASS: Map Infos grows in view and the names cut short end in an ellipsis"
