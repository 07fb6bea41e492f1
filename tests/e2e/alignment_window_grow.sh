#!/bin/bash
# End-to-end run of the alignment window's size under openbox on a 1600 x 1200 screen with the
# factory preferences: four copies of ubiquitin are opened and Window > Alignment (Ctrl+L)
# makes the window at the height of its six lines (a blank line, a rule and the four layers),
# whole on the screen with its frame (the room below the 3D view holds three lines: it goes
# higher, over the view's bottom edge), the four names read from the screen.
# The window manager then makes it narrower (as a maximise or a keyboard resize would), and
# the user drags its frame's bottom right corner 200 pixels right and 120 down: each time
# the size is cut to whole columns and lines, the columns now in the window show their
# letters (read from the screen), and the window is, to the pixel, the one File > Close and
# Window > Alignment make afresh, which keeps the size the user gave it (the window manager is
# told the steps of a column and a line, and cuts the drag's sizes itself). Quit and started
# again on the same files, the window opens at that size.
#
#   alignment_window_grow.sh PATH/TO/ormex
set -euo pipefail

export E2E_SCREEN=1600x1200
source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
start_on_four_ubiquitins_aligned

LINE=11  # the height of a line
STRIP=16 # the strip with the horizontal scroll bar, and the row the last line's letters reach
# The window's size (its content with the vertical scroll bar) as "WIDTH HEIGHT".
size() { local w h; read -r _ _ w h <<< "$(content_box "$ALIGN")"; echo "$w $h"; }
# A picture of the alignment window, the pointer off it, in $WORK/$1.png.
shot() {
    xdotool mousemove 1590 5 2>/dev/null || true
    shot_idle "$ALIGN" "$WORK/$1.png"
}
# The size $1 ("WIDTH HEIGHT") is cut to whole columns (10 pixels right of the 210 of the
# names, the vertical bar 15 pixels wide) and whole lines.
expect_whole() {
    local w h
    read -r w h <<< "$1"
    [ $(((w - 15) % 10)) -eq 0 ] || fail "the window is $w pixels wide: no whole number of columns"
    [ $(((h - STRIP) % LINE)) -eq 0 ] || fail "the window is $h pixels high: a line is shown in part"
}
# Dark pixels (letters) of the lines of the four layers (lines 2 to 5) from x $2 to $3 of the
# picture $WORK/$1.png.
letters_between() {
    convert "$WORK/$1.png" -crop "$(($3 - $2))x$((4 * LINE))+$2+$((2 * LINE))" +repage \
        -colorspace gray -threshold 50% -negate -format '%[fx:int(mean*w*h+0.5)]' info:
}
# The window made afresh (File > Close with it in front, Window > Alignment) has the size $1
# and is, to the pixel, the picture $WORK/$2.png.
expect_made_again_alike() {
    reopen_alignment_window
    [ "$(size)" = "$1" ] || fail "made again, the window is $(size), not the $1 the user gave it"
    shot "$2.again"
    [ "$(changed_pixels "$WORK/$2.png" "$WORK/$2.again.png")" -eq 0 ] ||
        fail "the window after the resize is not the one a window made afresh at that size shows"
}

# 1. At the height of its six lines, whole on the screen, every name shown.
read -r W0 H0 <<< "$(size)"
[ "$H0" -eq $((STRIP + 6 * LINE)) ] ||
    fail "the window opens $H0 pixels high, not the $((STRIP + 6 * LINE)) of its six lines"
expect_on_screen "$ALIGN" "the alignment window"
shot opened
[ "$(names_shown opened 6)" -eq 4 ] || fail "the window shows $(names_shown opened 6) layers' names, not 4"

# 2. The window manager makes it 600 pixels wide: 580 pixels of content (37 columns, their
# letters up to x 580) and the bar.
xdotool windowsize "$ALIGN" 600 "$H0"
wait_for "the window did not take the width the window manager gave it ($(size))" \
    eval '[ "$(size)" = "595 $H0" ]'
wait_idle
shot narrow
[ "$(letters_between narrow 500 580)" -gt 20 ] || fail "the narrowed window shows no letters up to its edge"
expect_made_again_alike "595 $H0" narrow

# 3. The window manager is told the window's steps (its base size and a column and a line as
# the resize increments), so that it cuts each size of a drag itself: a size the program asked
# for an early step of the drag could otherwise reach it after its later steps and undo them.
HINTS=$(xprop -id "$ALIGN" WM_NORMAL_HINTS 2>/dev/null) || fail "the window's size hints cannot be read"
grep -q "resize increment: 10 by $LINE" <<< "$HINTS" ||
    fail "the window manager is not told the window's steps of a column and a line: $HINTS"
# The user drags the frame's bottom right corner 200 pixels right and 120 down.
move_window "$ALIGN" 200 600
read -r _ _ R B <<< "$(frame_of "$ALIGN")"
xdotool mousemove $((R - 2)) $((B - 2))
wait_idle
xdotool mousedown 1
for i in 1 2 3 4 5; do xdotool mousemove $((R - 2 + 40 * i)) $((B - 2 + 24 * i)); done
grown() { local w; read -r w _ <<< "$(size)"; [ -n "$w" ] && [ "$w" -gt 700 ]; }
if ! poll grown; then
    import -window root "$WORK/drag.png" 2>/dev/null || true
    keep_shots
    fail "dragging the corner did not grow the window: its content is at $(content_box "$ALIGN"), its frame at $(frame_of "$ALIGN")"
fi
xdotool mouseup 1
wait_idle
read -r W1 H1 <<< "$(size)"
echo "grown to $W1 x $H1"
expect_whole "$W1 $H1"
# Within a step of the size dragged to, 795 x H0 + 120: the window manager takes the step
# nearest the pointer (openbox; another may take the one below it).
[ "$W1" -gt 785 ] && [ "$W1" -lt 805 ] || fail "the window is $W1 pixels wide after a drag of 200 from 595"
[ "$H1" -gt $((H0 + 120 - LINE)) ] && [ "$H1" -lt $((H0 + 120 + LINE)) ] ||
    fail "the window is $H1 pixels high after a drag of 120 from $H0"
shot grown
# The columns the drag brought into the window show their letters; the lines below the last
# layer are the window's background, as in a window made afresh.
[ "$(letters_between grown 590 770)" -gt 20 ] || fail "the columns the drag brought in show no letters"
expect_made_again_alike "$W1 $H1" grown

# 4. Quit and start again on the same files: the window opens at the size the user gave it.
quit_without_saving
expect_exit "Quit"
start_on "${UBI_COPIES[@]}"
command_key "$GRAPHIC" ctrl+l
ALIGN=$(wait_window '^Alignment$') || fail "Window > Alignment showed no window after the restart"
wait_idle
[ "$(size)" = "$W1 $H1" ] || fail "after a restart the window is $(size), not the $W1 x $H1 the user gave it"
expect_on_screen "$ALIGN" "the alignment window after the restart"

keep_shots
end_program
echo "PASS: the alignment window opens at its lines' height; resized by the window manager and by its corner it shows whole columns and lines, drawn as a new window, and keeps that size when made again and after a restart"
