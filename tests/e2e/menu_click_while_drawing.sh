#!/bin/bash
# End-to-end run of a click on the menu bar while the 3D view draws frame after frame, under
# openbox (1600 x 1200): four copies of 1ojx drawn in solid 3D (Display > Render in Solid 3D,
# Ctrl+3), the view rocking without end ('>' in the view: a new frame as soon as the last one
# is shown, each a long one), then ONE click on the title File of the menu bar, as a person
# gives it, just after a frame has begun (the program rested between two frames and draws
# again): the File menu is on the screen within the bound a user accepts, half a second
# after the click, and within half the time from one frame to the next (the frame under way
# stops for the press and is not shown; the menu does not wait for it). A frame that does not
# stop keeps the press until it is shown, most of a frame after the click: the run fails.
# The click is never given again.
# Then Esc closes the menu and the view rocks on, drawn whole; a key in the view stops it.
#
#   menu_click_while_drawing.sh PATH/TO/ormex
set -euo pipefail

export E2E_SCREEN=${E2E_SCREEN:-1600x1200}
source "$(dirname "$0")/e2e_lib.bash"

# Four copies of 1ojx drawn solid.
start_on_heavy_solid_scene

# A part of the view whose picture tells the frames apart: its digest into PICTURE_SUM. It is
# read only while no menu is open (the File menu lists the recent files by their paths: in a
# long folder it is wide, and it may cover the part).
eval "$(xdotool getwindowgeometry --shell "$GRAPHIC" | grep -E '^(WIDTH|HEIGHT)=')"
PART="450 40 $((WIDTH - 480)) $((HEIGHT - 80))"
view_part() { picture_sum "$GRAPHIC" "$PART"; }
# Whether the view shows another frame than SHOWN; SHOWN becomes the frame it shows.
SHOWN=""
new_frame() {
    view_part
    [ "$PICTURE_SUM" != none ] || return 1
    if [ "$PICTURE_SUM" = "$SHOWN" ]; then return 1; fi
    SHOWN=$PICTURE_SUM
}
view_part
SHOWN=$PICTURE_SUM
# The clock in microseconds.
now_us() { NOW_US=${EPOCHREALTIME/./}; }

# The view rocks: '>' in the view; two new frames, one after the other.
command_key "$GRAPHIC" greater
wait_for "'>' in the view did not start the rocking (no new frame)" new_frame
wait_for "the rocking view showed one frame and no other" new_frame
# The time from one frame to the next, the shortest of three (on a loaded machine one frame
# may take half as long as the one before), while the pointer rests on the menu bar's title
# File.
eval "$(xdotool getwindowgeometry --shell "$BAR" | grep -E '^(X|Y)=')"
xdotool mousemove $((X + 18)) $((Y + 14))
wait_for "the rocking view showed no new frame" new_frame
PERIOD_US=""
for _ in 1 2 3; do
    now_us
    START=$NOW_US
    wait_for "the rocking view showed no new frame" new_frame
    now_us
    US=$((NOW_US - START))
    echo "one frame to the next: $((US / 1000)) ms"
    [ -n "$PERIOD_US" ] && [ "$PERIOD_US" -le "$US" ] || PERIOD_US=$US
done
# The bound: what a user accepts between a click and its menu (half a second; a user who
# sees nothing for longer clicks again, and a second click may close the menu as it opens),
# and no more than half a frame's time, so that a frame that does not stop for the press
# cannot meet it where frames are shorter than a second either.
BOUND_US=$((PERIOD_US / 2 < 500000 ? PERIOD_US / 2 : 500000))

# The click comes as the next frame has begun. A new frame is looked for every 20 ms; then
# the program rests (the loop's wait of 10 ticks between two frames, when a click is answered
# at once whatever the program does) and draws again: its threads take processor time once
# more. So the press comes early in a frame, which takes most of a frame's time to its end if
# it does not stop.
look_for_frame_closely() {
    local end=$((SECONDS + E2E_TIMEOUT))
    until new_frame; do
        [ "$SECONDS" -lt "$end" ] || fail "the rocking view showed no new frame"
        nap 0.02
    done
}
look_for_frame_closely
nap 0.2
program_load
TICKS=$LOAD_TICKS
END=$((SECONDS + E2E_TIMEOUT))
while program_load && [ $((LOAD_TICKS - TICKS)) -lt 2 ]; do
    [ "$SECONDS" -lt "$END" ] || fail "the rocking view drew no next frame (the program rests)"
    nap 0.01
done
# The moment the menu is on the screen: the helper that reads the pictures notes each window
# mapped without a window manager (a menu) as the server tells of it; without the helper,
# the start of the look at the window list (a process: on a loaded machine tens of
# milliseconds after the map) that found it.
WATCH=""
if probe_ask "watch maps" && [ "$PROBE_ANSWER" = ok ]; then WATCH=1; fi
menu_shown() {
    if [ -n "$WATCH" ]; then
        probe_ask maps && [ -n "$PROBE_ANSWER" ] || return 1
        SHOWN_US=${PROBE_ANSWER%% *}
        SHOWN_US=${SHOWN_US#*:}
        return 0
    fi
    now_us
    SHOWN_US=$NOW_US
    top_menu_window > /dev/null
}
# The press went out while xdotool ran (it ends once the server has taken it): the time to
# the menu counts from its end, so that a start of xdotool held up by the load is not counted.
now_us
START_US=$NOW_US
xdotool mousedown 1 mouseup 1
now_us
CLICK_US=$NOW_US
until menu_shown; do
    now_us
    [ $(((NOW_US - CLICK_US) / 1000000)) -lt 60 ] ||
        fail "one click on File did not open its menu within 60 s"
    nap 0.02
done
DELAY_MS=$(((SHOWN_US - CLICK_US) / 1000))
[ "$DELAY_MS" -ge 0 ] || DELAY_MS=0
MENU=$(poll top_menu_window) || fail "the window mapped after the click is no menu"
import -window root "$WORK/after_click.png" 2>/dev/null || true
keep_shots
echo "the File menu after $DELAY_MS ms (xdotool gave the click in $(((CLICK_US - START_US) / 1000)) ms; bound $((BOUND_US / 1000)) ms; one frame to the next: $((PERIOD_US / 1000)) ms)"
[ $((SHOWN_US - CLICK_US)) -le "$BOUND_US" ] ||
    fail "the File menu opened $DELAY_MS ms after the click, past $((BOUND_US / 1000)) ms: the frame under way did not stop for the press (one frame to the next: $((PERIOD_US / 1000)) ms)"
read -r MW MH MX MY <<< "$MENU"
echo "File menu: ${MW}x$MH at $MX,$MY"
# The File menu hangs below its title, at the left of the bar.
[ "$MX" -lt 100 ] && [ "$MY" -ge 15 ] && [ "$MY" -le 60 ] ||
    fail "the menu that opened is not File's: ${MW}x$MH at $MX,$MY"
# It stays open: the release of the click did not close it.
nap 1
top_menu_window > /dev/null || fail "the File menu closed by itself after the click"

# Esc closes it; the view then rocks on, frames shown whole (the molecule on the background:
# many colours).
xdotool key Escape
wait_for "Esc did not close the File menu" no_menu_open
wait_for "the view did not rock on after the menu closed" new_frame
wait_for "the view did not rock on after the menu closed" new_frame
import -window "$GRAPHIC" "$WORK/rocking_again.png" 2>/dev/null || fail "no screenshot of the view"
COLOURS=$(identify -format '%k' "$WORK/rocking_again.png")
[ "$COLOURS" -ge 4 ] || fail "the view shows no whole frame after the menu closed ($COLOURS colours)"

# Any other key in the view stops the rocking.
key_in_view space
keep_shots
quit_without_saving
expect_exit "Quit"
echo "PASS: one click on the menu bar opens its menu at once while the view draws frame after frame"
