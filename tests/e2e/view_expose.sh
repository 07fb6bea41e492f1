#!/bin/bash
# End-to-end run of the desktop program: what covers its windows for a while leaves no
# trace. A menu opened over the 3D view and the tool window, and a note shown in the middle
# of a drag, are closed again: the view and the tool window show what they showed before.
# The note (nothing selected while only the selection moves) ends the drag it interrupted:
# afterwards the view answers the mouse wheel again. Every window of the program carries a
# title.
#
#   view_expose.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

start_on_ubiquitin

shot() { shot_idle "$1" "$2"; }

# Every visible top-level window carries a title (no "Unnamed Window" under a manager).
ROOT=$(printf '%d' "$(xwininfo -root | awk '/Window id:/{print $4}')")
for id in $(xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null); do
    [ "$id" = "$ROOT" ] && continue
    [ -n "$(xdotool getwindowname "$id" 2>/dev/null)" ] || fail "window $id has no title"
done

shot "$GRAPHIC" "$WORK/view0.png"
shot "$TOOL" "$WORK/tool0.png"
[ "$(identify -format '%k' "$WORK/view0.png")" -ge 4 ] || fail "the view shows no molecule"

# 1. The File menu opens over the view and the tool window, then closes.
open_title 0
wait_idle
xdotool key Escape
wait_for "Escape did not close the File menu" no_menu_open
# The Help menu (the twelfth title, reached with the keyboard), at the right of the bar,
# leaves the tool palette uncovered: while it is open the palette keeps its picture.
open_title 11
shot "$TOOL" "$WORK/toolmenu.png"
convert "$WORK/tool0.png" -crop 220x40+0+0 +repage "$WORK/tool0l.png"
convert "$WORK/toolmenu.png" -crop 220x40+0+0 +repage "$WORK/toolmenul.png"
[ "$(identify -format '%k' "$WORK/tool0l.png")" -ge 3 ] || fail "the tool window shows no palette"
D=$(changed_pixels "$WORK/tool0l.png" "$WORK/toolmenul.png")
[ "$D" -le 20 ] || fail "the tool window lost $D pixels of its palette while a menu is open"
xdotool key Escape
wait_for "Escape did not close the Help menu" no_menu_open
shot "$GRAPHIC" "$WORK/view1.png"
shot "$TOOL" "$WORK/tool1.png"
D=$(changed_pixels "$WORK/view0.png" "$WORK/view1.png")
[ "$D" -le 50 ] || fail "the menu left $D pixels of itself on the view"
D=$(changed_pixels "$WORK/tool0.png" "$WORK/tool1.png")
[ "$D" -le 50 ] || fail "the menu left $D pixels of itself on the tool window"

# 2. Only the selection moves (the tool window's switch at its bottom left), and nothing is
# selected: a drag shows a note at its first step. The button is released while the note is
# up; the note is answered.
click_in "$TOOL" 8 47
shot "$GRAPHIC" "$WORK/view2.png"
xdotool mousemove --window "$GRAPHIC" 300 300
wait_idle
xdotool mousedown 1
for x in 320 340 360; do xdotool mousemove --window "$GRAPHIC" "$x" 310; done
# The pointer nudges on until the program, tracking the drag, shows its note.
NUDGE=0
note_shown() {
    window_id '^Note$' && return 0
    NUDGE=$((1 - NUDGE))
    xdotool mousemove --window "$GRAPHIC" $((360 + NUDGE)) 310
    return 1
}
NOTE=$(poll note_shown) || fail "no note about the empty selection"
xdotool mouseup 1
wait_idle "$NOTE"
xdotool windowfocus --sync "$NOTE" key Return
wait_gone_id "$NOTE"
shot "$GRAPHIC" "$WORK/view3.png"
D=$(changed_pixels "$WORK/view2.png" "$WORK/view3.png")
[ "$D" -le 50 ] || fail "the note left $D pixels of itself on the view"

# 3. The drag has ended: the view answers the wheel (nothing holds the redraws back).
xdotool mousemove --window "$GRAPHIC" 300 300 click 4 click 4
shot "$GRAPHIC" "$WORK/view4.png"
D=$(changed_pixels "$WORK/view3.png" "$WORK/view4.png")
[ "$D" -ge 200 ] || fail "the view does not answer the wheel after the note ($D pixels changed)"

xdotool windowfocus --sync "$BAR" key ctrl+q
expect_exit "Ctrl+Q"
echo "PASS: menus and notes leave no trace, the note ends its drag, every window has a title"
