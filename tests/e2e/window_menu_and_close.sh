#!/bin/bash
# End-to-end run of the Window menu's link item, File > Close in the 3D view and Save >
# Image with the Ramachandran plot in front, under openbox on a 1600 x 1200 screen with 1ubi,
# 1hel and 1ejg open. Window > Link Tool and Graphic Windows shows its check mark while the
# link is on (the factory setting) and none once chosen. The view centred on a residue with
# the Right arrow, File > Close (Ctrl+W) in the 3D view removes the current layer (1ejg) and
# shows what remains centred and fitted: the same picture as the Home key then gives. With the
# plot in front (Ctrl+R), File > Save > Image (Ctrl+E) writes the plot as a PNG of its size.
#
#   window_menu_and_close.sh PATH/TO/ormex
set -euo pipefail

export E2E_SCREEN=1600x1200
source "$(dirname "$0")/e2e_lib.bash"

start_wm_on_entries 1ubi 1hel 1ejg

# --- Window (title 10) > Link Tool and Graphic Windows (row 8): the left end of its row, where
# a check mark is drawn, in $WORK/$1.png.
link_row() {
    local WIDTH HEIGHT X Y
    # The program first runs what the last menu choice asked: a menu opened before it has,
    # in the same pass of the toolkit's events, shows the marks of the state before.
    wait_idle
    open_title 10
    read -r WIDTH HEIGHT X Y <<< "$MENU"
    wait_idle
    # Inside the menu's border and the separator above the row.
    import -window root -crop "20x$((MENU_ROW_HEIGHT - 4))+$((X + 2))+$((Y + 3 + MENU_ROW_HEIGHT * 7))" \
        +repage "$WORK/$1.png" 2>/dev/null || fail "no picture of the menu"
    xdotool key Escape
    wait_for "the Window menu did not close" no_menu_open
}
# White pixels in such a picture: the box of a check mark (the menu is grey).
white() { convert "$WORK/$1.png" -threshold 95% -format '%[fx:int(mean*w*h+0.5)]' info:; }
link_row link_on
choose_row 10 8
link_row link_off
[ "$(white link_on)" -gt 20 ] && [ "$(white link_off)" -eq 0 ] ||
    fail "the link item's check mark does not follow the link ($(white link_on) pixels of a mark while on, $(white link_off) while off)"
[ "$(changed_pixels "$WORK/link_on.png" "$WORK/link_off.png")" -gt 5 ] ||
    fail "the link item looks the same with the link on and off"

# --- File > Close in the 3D view after a centring on a residue.
key_in_view Right
shot_view "$WORK/centred.png"
command_key "$GRAPHIC" ctrl+w
wait_for "File > Close did not retitle the 3D view" window_id '^1ubi  \('
shot_view "$WORK/closed.png"
[ "$(changed_pixels "$WORK/centred.png" "$WORK/closed.png")" -gt 100 ] || fail "File > Close changed nothing in the view"
key_in_view Home
shot_view "$WORK/home.png"
DIFF=$(changed_pixels "$WORK/closed.png" "$WORK/home.png")
[ "$DIFF" -lt 20 ] ||
    fail "after File > Close the view is not centred and fitted on what remains ($DIFF pixels differ from Home's)"

# --- Save > Image with the plot in front.
command_key "$GRAPHIC" ctrl+r
PLOT=$(wait_window '^Ramachandran Plot$') || fail "Window > Ramachandran Plot opened no window"
wait_idle
command_key "$PLOT" ctrl+e
answer_chooser "Save picture as" "$WORK/plot.png"
wait_file "$WORK/plot.png" || fail "Save > Image with the plot in front wrote nothing"
read -r _ _ W H <<< "$(content_box "$PLOT")"
[ "$(identify -format '%w %h' "$WORK/plot.png")" = "$W $H" ] ||
    fail "the picture is $(identify -format '%w x %h' "$WORK/plot.png"), not the plot's $W x $H"
keep_shots
end_program
echo "PASS: the link item's check mark follows the link; File > Close fits the view to what remains; Ctrl+E saves the plot in front"
