#!/bin/bash
# End-to-end run of a click on the menu bar while the 3D view draws frame after frame, under
# openbox (1600 x 1200): four copies of 1ojx drawn in solid 3D (Display > Render in Solid 3D,
# Ctrl+3), the view rocking without end ('>' in the view: a new frame as soon as the last one
# is shown, each a long one), then ONE click on the title File of the menu bar, as a person
# gives it, early in a frame (an eighth of a frame's time after a frame was shown): the File
# menu opens, and before the view shows another frame than the one it showed at the click
# (the frame under way stops for the press and is not shown; the menu does not wait for it).
# The click is never given again. A run whose view shows a new frame before the menu opens,
# or several with no menu at all, fails.
# Then Esc closes the menu and the view rocks on, drawn whole; a key in the view stops it.
#
#   menu_click_while_drawing.sh PATH/TO/ormex
set -euo pipefail

export E2E_SCREEN=${E2E_SCREEN:-1600x1200}
source "$(dirname "$0")/e2e_lib.bash"

# Four copies of 1ojx drawn solid.
start_on_heavy_solid_scene

# The part of the view that no menu of the bar covers (right of the File menu, 370 pixels
# wide), whose picture tells the frames apart: its digest into PICTURE_SUM.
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

# The view rocks: '>' in the view; two new frames, one after the other.
command_key "$GRAPHIC" greater
wait_for "'>' in the view did not start the rocking (no new frame)" new_frame
wait_for "the rocking view showed one frame and no other" new_frame
# The time from one frame to the next, the shortest of three (on a loaded machine one frame
# may take half as long as the one before): the pointer rests on the menu bar's title File
# while the frames are timed. The click comes an eighth of that time after a new frame
# showed: past the moment the loop rests between two frames (when a click is answered at
# once whatever the program does), with the next frame under way and far from its end,
# however the load stretches or shortens it (the press reaches the program only once the
# window manager has passed it on, half a second after the click on a busy machine).
eval "$(xdotool getwindowgeometry --shell "$BAR" | grep -E '^(X|Y)=')"
xdotool mousemove $((X + 18)) $((Y + 14))
wait_for "the rocking view showed no new frame" new_frame
PERIOD_US=""
for _ in 1 2 3; do
    START=${EPOCHREALTIME/./}
    wait_for "the rocking view showed no new frame" new_frame
    US=$((${EPOCHREALTIME/./} - START))
    echo "one frame to the next: $((US / 1000)) ms"
    [ -n "$PERIOD_US" ] && [ "$PERIOD_US" -le "$US" ] || PERIOD_US=$US
done
wait_for "the rocking view showed no new frame" new_frame
nap "$(printf '%d.%06d' $((PERIOD_US / 8 / 1000000)) $((PERIOD_US / 8 % 1000000)))"
# The frame the view shows at the click is read right after it (xdotool ends once the X
# server has taken the press): a frame that was being shown as the click went out (the load
# made it shorter than the others) is the frame of the click, and the frame under way is the
# next one. A frame under way that did not stop for the press is shown after that read.
view_part
BEFORE=$PICTURE_SUM
xdotool mousedown 1 mouseup 1
view_part
CLICKED=$PICTURE_SUM
SHOWN=$CLICKED
[ "$BEFORE" = "$CLICKED" ] || echo "a frame was shown as the click went out: the next one is under way"
FRAMES=0
MENU=""
# The menu, or "lost" after three new frames without it. A frame shown before the menu is
# counted: the menu waited for it.
menu_or_lost() {
    if MENU=$(top_menu_window); then return 0; fi
    if new_frame; then FRAMES=$((FRAMES + 1)); fi
    [ "$FRAMES" -lt 3 ] || { MENU=lost; return 0; }
    return 1
}
wait_for "no menu opened after the click on File, and the view showed no new frame either" menu_or_lost
import -window root "$WORK/after_click.png" 2>/dev/null || true
keep_shots
[ "$MENU" != lost ] ||
    fail "one click on File did not open its menu: the view showed $FRAMES new frames after it"
view_part
[ "$FRAMES" = 0 ] && [ "$PICTURE_SUM" = "$CLICKED" ] ||
    fail "the File menu opened only after the view had shown the frame under way at the click (new frames: $FRAMES)"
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
