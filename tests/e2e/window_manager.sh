#!/bin/bash
# End-to-end runs of the desktop program under a window manager (openbox, which frames
# the windows): launch after launch the tool and graphic windows open where they were
# (their content does not creep down by the frame); a size the window manager gives the
# graphic window is the size of the 3D image, with the molecule in its middle; the mouse
# wheel zooms the view.
#
#   window_manager.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
start_wm "$WORK" || exit 1

# The content's position on the screen of a window: "X Y".
where() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}'; }

start() { start_on "$WORK/1ubi.pdb.gz"; }

quit() {
    xdotool windowfocus --sync "$BAR" key ctrl+q
    expect_exit "$1"
}

# 1. Three launches: the windows open where the last run left them.
start
TOOL0=$(where "$TOOL")
GRAPHIC0=$(where "$GRAPHIC")
[ "$TOOL0" = "20 40" ] || fail "the tool window's content is at $TOOL0, not where it asked to be (20 40)"
quit "first run"
for run in 2 3; do
    start
    [ "$(where "$TOOL")" = "$TOOL0" ] || fail "run $run: the tool window moved from $TOOL0 to $(where "$TOOL")"
    [ "$(where "$GRAPHIC")" = "$GRAPHIC0" ] || fail "run $run: the graphic window moved from $GRAPHIC0 to $(where "$GRAPHIC")"
    quit "run $run"
done

# Where the drawn molecule lies in a screenshot of the graphic window: "W H X Y" of the
# box around every pixel that is not the background.
molecule_box() {
    shot_idle "$GRAPHIC" "$WORK/shot.png"
    convert "$WORK/shot.png" -fuzz 8% -trim -format '%w %h %X %Y' info: 2>/dev/null | tr -d '+'
}

# 2. The window manager resizes the graphic window: the image follows, centred.
start
xdotool windowsize "$GRAPHIC" 700 500
# The title gives the size of the 3D image.
GRAPHIC=$(wait_window '\(700 x 500 \)$') ||
    fail "the 3D size does not follow the window: $(xdotool getwindowname "$GRAPHIC")"
title=$(xdotool getwindowname "$GRAPHIC")
case "$title" in *"(700 x 500 )") ;; *) fail "the 3D size does not follow the window: $title" ;; esac
read -r W H X Y <<< "$(molecule_box)"
CX=$((X + W / 2))
CY=$((Y + H / 2))
[ "$CX" -gt 300 ] && [ "$CX" -lt 400 ] && [ "$CY" -gt 200 ] && [ "$CY" -lt 300 ] ||
    fail "the molecule is not in the middle of the 700 x 500 view: box $W x $H at $X,$Y"

# 3. The wheel zooms: a notch away from the user enlarges the molecule, towards shrinks it.
eval "$(xdotool getwindowgeometry --shell "$GRAPHIC")"
xdotool mousemove --window "$GRAPHIC" 350 250
wait_idle
BEFORE=$W
xdotool click 4 click 4 click 4
read -r W H X Y <<< "$(molecule_box)"
[ "$W" -gt "$BEFORE" ] || fail "the wheel did not zoom in ($BEFORE -> $W pixels wide)"
ZOOMED=$W
xdotool click 5 click 5 click 5 click 5 click 5 click 5
read -r W H X Y <<< "$(molecule_box)"
[ "$W" -lt "$ZOOMED" ] || fail "the wheel did not zoom out ($ZOOMED -> $W pixels wide)"
quit "the last run"
echo "PASS: windows stay put under a window manager, the image follows its size, the wheel zooms"
