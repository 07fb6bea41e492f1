#!/bin/bash
# End-to-end run of the 3D view's size under openbox on a 1600 x 1200 screen, as a person
# meets it: 1ubi opened; a double click on the view's title bar maximises it: the window
# manager keeps the same window maximised, the title says the size the window really has,
# the window lies on the screen, and File > Save > Image (Ctrl+E) writes a picture of that
# size that is the view as shown; a second double click gives the old size back. The view
# moved partly off the screen, the program quit and started again: it comes back at its
# size, on the screen. Maximised when the program quit: it comes back on the screen, its
# title giving the size it has.
#
#   view_maximise.sh PATH/TO/ormex
set -euo pipefail

export E2E_SCREEN=${E2E_SCREEN:-1600x1200}
source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
start_wm "$WORK" || exit 1

# The size in the title of the view ("W H").
title_size() {
    xdotool getwindowname "$1" | sed -n 's/.*(\([0-9]*\) x \([0-9]*\) )$/\1 \2/p'
}
# The title of the view $1 says the size of its content on the screen; prints it.
expect_title_is_size() {
    local x y w h tw th
    read -r x y w h <<< "$(content_box "$1")"
    read -r tw th <<< "$(title_size "$1")"
    [ "$tw" = "$w" ] && [ "$th" = "$h" ] ||
        fail "$2: the title says $tw x $th, the window is $w x $h"
    echo "$w $h"
}
# The view's title has changed from "$2" (a title size) and holds still.
title_changed() {
    local now
    now=$(title_size "$1")
    [ -n "$now" ] && [ "$now" != "$2" ]
}
maximised() { xprop -id "$1" _NET_WM_STATE | grep -q '_NET_WM_STATE_MAXIMIZED_VERT.*_NET_WM_STATE_MAXIMIZED_HORZ\|_NET_WM_STATE_MAXIMIZED_HORZ.*_NET_WM_STATE_MAXIMIZED_VERT'; }
# A double click on the title bar of the window $1, at a person's pace.
double_click_title() {
    local l t r b
    read -r l t r b <<< "$(frame_of "$1")"
    xdotool mousemove $(((l + r) / 2)) $((t + 8))
    wait_idle
    xdotool click --repeat 2 --delay 150 1
}
# File > Save > Image (Ctrl+E) of the view $1 into $2, then the picture's size "W H".
save_image() {
    command_key "$1" ctrl+e
    answer_chooser "Save picture as" "$2"
    wait_file "$2" || fail "Save > Image wrote nothing"
    expect_no_note "Save > Image"
    identify -format '%w %h' "$2"
}

# 1. At the size it opened with, the picture saved is the view's size.
start_on "$WORK/1ubi.pdb.gz"
xdotool windowraise "$GRAPHIC"
FIRST=$(expect_title_is_size "$GRAPHIC" "the view as it opened")
echo "the view opened at $FIRST"
[ "$(save_image "$GRAPHIC" "$WORK/first.png")" = "$FIRST" ] || fail "the picture is not the view's size $FIRST"

# 2. Maximised: the same window, kept maximised, its title its size, on the screen.
double_click_title "$GRAPHIC"
wait_for "the view's title did not change after the maximise" title_changed "$GRAPHIC" "$FIRST"
wait_idle
window_closed "$GRAPHIC" && fail "the maximised view is a new window"
maximised "$GRAPHIC" || fail "the view is not maximised: $(xprop -id "$GRAPHIC" _NET_WM_STATE)"
BIG=$(expect_title_is_size "$GRAPHIC" "the maximised view")
echo "maximised: $BIG"
expect_on_screen "$GRAPHIC" "the maximised view"
read -r BW BH <<< "$BIG"
[ "$BW" -gt 1500 ] && [ "$BH" -gt 1100 ] || fail "the maximised view is only $BIG"

# Its picture is the view as shown: its size, its pixels (the pointer off the view).
[ "$(save_image "$GRAPHIC" "$WORK/big.png")" = "$BIG" ] || fail "the picture of the maximised view is not $BIG"
shot_view "$WORK/big_shown.png"
D=$(changed_pixels "$WORK/big.png" "$WORK/big_shown.png")
echo "the saved picture differs from the view shown in $D pixels"
[ "$D" -le $((BW * BH / 100)) ] || fail "the saved picture is not the view as shown ($D pixels differ)"

# 3. A second double click: the old size back.
double_click_title "$GRAPHIC"
wait_for "the view's title did not change after the second double click" title_changed "$GRAPHIC" "$BIG"
wait_idle
maximised "$GRAPHIC" && fail "the view is still maximised"
[ "$(expect_title_is_size "$GRAPHIC" "the view given back its size")" = "$FIRST" ] ||
    fail "the second double click did not give the old size $FIRST back"

# 4. Moved partly off the screen, then quit: the view comes back at its size, on the screen.
xdotool windowmove "$GRAPHIC" 900 300
poll_moved() { read -r x _ <<< "$(content_box "$GRAPHIC")"; [ "$x" -ge 800 ]; }
wait_for "the view did not move" poll_moved
wait_idle
command_key "$GRAPHIC" ctrl+q
expect_exit "Quit with the view partly off the screen"
start_on "$WORK/1ubi.pdb.gz"
[ "$(expect_title_is_size "$GRAPHIC" "the view after the start")" = "$FIRST" ] ||
    fail "the view left partly off the screen came back at $(title_size "$GRAPHIC"), not $FIRST"
expect_on_screen "$GRAPHIC" "the view left partly off the screen"

# 5. Maximised, then quit: it comes back on the screen, its title its size.
double_click_title "$GRAPHIC"
wait_for "the view's title did not change after the maximise" title_changed "$GRAPHIC" "$FIRST"
wait_idle
command_key "$GRAPHIC" ctrl+q
expect_exit "Quit with the view maximised"
start_on "$WORK/1ubi.pdb.gz"
echo "after a maximised quit: $(expect_title_is_size "$GRAPHIC" "the view after a maximised quit")"
expect_on_screen "$GRAPHIC" "the view after a maximised quit"

keep_shots
command_key "$GRAPHIC" ctrl+q
expect_exit "Quit"
echo "PASS: the view's size is the one the window manager gives it, maximised or not, and comes back on the screen"
