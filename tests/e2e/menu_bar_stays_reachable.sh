#!/bin/bash
# End-to-end run of the menu bar and the alignment window's size under openbox on a 1600 x
# 1200 screen with the factory settings, as a person meets them: four copies of ubiquitin
# are opened and Window > Alignment (Ctrl+L) shows their alignment.
# The alignment window opens at a width of whole columns; a size asked of it wider and
# taller than the screen (`xdotool windowsize`, as a tool or a window manager asks) is cut to
# whole columns and lines that end on the screen with its frame.
# The 3D view maximised with a double click on its title bar leaves the menu bar's strip
# free: a click on File opens the File menu, whose first item (Open PDB File...) is chosen
# with Down and Return; Ctrl+O typed while the bar has the keyboard opens the open chooser.
# A window moved over the bar's strip and raised stays below the bar: File still opens.
#
#   menu_bar_stays_reachable.sh PATH/TO/ormex
set -euo pipefail

export E2E_SCREEN=1600x1200
source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
start_on_four_ubiquitins_aligned
read -r SCREEN_W SCREEN_H <<< "${E2E_SCREEN/x/ }"

# The alignment window's size (its content with the vertical scroll bar) as "WIDTH HEIGHT".
size() { local w h; read -r _ _ w h <<< "$(content_box "$ALIGN")"; echo "$w $h"; }
# The width $1 of the window shows whole columns: 10 pixels each right of the 210 of the
# names, the vertical bar 15 pixels wide.
expect_whole_columns() {
    [ $((($1 - 15 - 210) % 10)) -eq 0 ] ||
        fail "$2: the alignment window is $1 pixels wide: a column is shown in part"
}

# 1. The alignment window opens at a width of whole columns.
read -r W0 H0 <<< "$(size)"
echo "the alignment window opened at $W0 x $H0"
expect_whole_columns "$W0" "opened"
expect_on_screen "$ALIGN" "the alignment window as it opened"

# 2. A size of 1900 x 1900 pixels asked of it: it ends on the screen with its frame, in whole
# columns and lines, less than a column or a line short of the screen's edges.
xdotool windowsize "$ALIGN" 1900 1900
on_screen_again() {
    local l t r b w h
    read -r w h <<< "$(size)"
    read -r l t r b <<< "$(frame_of "$ALIGN")"
    [ "$w" != "$W0" ] && [ "$r" -le "$SCREEN_W" ] && [ "$b" -le "$SCREEN_H" ] && holds_still "$ALIGN"
}
wait_for "the alignment window asked for 1900 x 1900 pixels did not end on the screen: its frame spans $(frame_of "$ALIGN")" \
    on_screen_again
wait_idle
read -r W1 H1 <<< "$(size)"
echo "asked for 1900 x 1900: $W1 x $H1, frame $(frame_of "$ALIGN")"
expect_on_screen "$ALIGN" "the alignment window asked for 1900 x 1900"
expect_whole_columns "$W1" "asked for 1900 x 1900"
[ $(((H1 - 16) % 11)) -eq 0 ] || fail "the alignment window is $H1 pixels high: a line is shown in part"
read -r _ _ R B <<< "$(frame_of "$ALIGN")"
[ $((SCREEN_W - R)) -lt 10 ] && [ $((SCREEN_H - B)) -lt 11 ] ||
    fail "the alignment window asked for 1900 x 1900 ends at $R $B, a column or a line short of the screen's edges"

# A click on the File title of the menu bar ($BAR): the File menu opens (sets MENU). The
# click is given again, twice at most, when the program and the window manager have come to
# rest with no menu open (a late release closes a menu bar's menu, e2e_lib.bash); no window
# is moved out of the way.
click_file() {
    local X Y WIDTH HEIGHT SCREEN WINDOW clicks=1
    eval "$(xdotool getwindowgeometry --shell "$BAR")"
    xdotool mousemove $((X + 18)) $((Y + 14)) mousedown 1 mouseup 1
    REST_LAST=""
    menu_or_again() {
        top_menu_window && return 0
        at_rest root && ! wm_running || return 1
        [ "$clicks" -lt 3 ] || return 1
        clicks=$((clicks + 1))
        xdotool mousemove $((X + 18)) $((Y + 14)) mousedown 1 mouseup 1
        REST_LAST=""
        return 1
    }
    MENU=$(poll menu_or_again) || {
        import -window root "$WORK/no_menu.png" 2>/dev/null || true
        keep_shots
        fail "$1: a click on File opened no menu (the screen: no_menu.png)"
    }
}
# The open chooser comes up (after $1) and is closed with Esc.
expect_open_chooser() {
    answer_alert '^Open$' Escape "$1 opened no open chooser"
    wait_idle
}

# 3. The 3D view maximised with a double click on its title bar.
read -r l t r b <<< "$(frame_of "$GRAPHIC")"
xdotool mousemove $(((l + r) / 2)) $((t + 8))
wait_idle
xdotool click --repeat 2 --delay 150 1
maximised() { xprop -id "$GRAPHIC" _NET_WM_STATE | grep -q '_NET_WM_STATE_MAXIMIZED_VERT'; }
wait_for "the double click on the view's title bar did not maximise it" maximised
wait_idle
echo "the maximised view: frame $(frame_of "$GRAPHIC")"
click_file "the view maximised"
echo "the File menu opened over the maximised view: $MENU"
# Its first item chosen with the keyboard.
xdotool key Down
wait_idle
xdotool key Return
wait_for "the File menu did not close after Return" no_menu_open
expect_open_chooser "File > Open PDB File... chosen with Down and Return"
read -r _ T _ _ <<< "$(frame_of "$GRAPHIC")"
read -r _ _ _ BAR_H <<< "$(content_box "$BAR")"
[ "$T" -ge "$BAR_H" ] || fail "the maximised view's frame begins at y $T, over the menu bar's $BAR_H pixels"
# A command key typed while the bar has the keyboard goes to the front window.
xdotool windowfocus --sync "$BAR" 2>/dev/null || true
xdotool key ctrl+o
expect_open_chooser "Ctrl+O typed with the keyboard on the menu bar"

# 4. The alignment window moved over the bar's strip and raised: the bar stays above it.
xdotool windowmove "$ALIGN" 0 0
over_bar() { local t; read -r _ t _ _ <<< "$(frame_of "$ALIGN")"; [ "$t" -lt "$BAR_H" ]; }
wait_for "the alignment window did not move over the menu bar's strip: its frame spans $(frame_of "$ALIGN")" over_bar
xdotool windowraise "$ALIGN"
wait_idle
echo "the alignment window over the strip: frame $(frame_of "$ALIGN")"
click_file "a window raised over the bar's strip"

xdotool key Escape
wait_for "the File menu did not close with Esc" no_menu_open
keep_shots
quit_without_saving
expect_exit "Quit"
echo "PASS: the menu bar stays reachable over a maximised view and a raised window, by the pointer and the keyboard; the alignment window opens and is sized in whole columns on the screen"
