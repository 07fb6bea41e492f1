#!/bin/bash
# End-to-end run of the first step of a drag in the 3D view under openbox (1600 x 1200), at a
# person's pace, on four copies of 1ojx drawn in solid 3D (Display > Render in Solid 3D,
# Ctrl+3): the button pressed in the view and held still, then one single motion of 12
# pixels: the view turns, and it has turned by the time the program is at rest after that
# motion (the next step of a drag would come then), so the first step is drawn at once, not
# after a wait; a second motion turns it again. Then a press followed at once by one single
# motion of 100 pixels, the button held: the view turns without any other motion.
#
#   view_drag_first_step.sh PATH/TO/ormex
set -euo pipefail

export E2E_SCREEN=${E2E_SCREEN:-1600x1200}
source "$(dirname "$0")/e2e_lib.bash"

# Four copies of 1ojx drawn solid.
start_on_heavy_solid_scene

# The picture of the view now, into VIEW_SUM, once the program is at rest.
view_sum() {
    wait_idle "$GRAPHIC"
    picture_sum "$GRAPHIC"
    VIEW_SUM=$PICTURE_SUM
}

# 1. Pressed and held still (the program at rest twice over, well past the moment a press
# becomes a drag), then one motion of 12 pixels.
xdotool mousemove --window "$GRAPHIC" 600 500
view_sum
xdotool mousedown 1
view_sum
view_sum
HELD=$VIEW_SUM
xdotool mousemove --window "$GRAPHIC" 612 500
view_sum
[ "$VIEW_SUM" != "$HELD" ] ||
    fail "the first step of the drag (12 pixels) had not turned the view when the program came to rest"
FIRST=$VIEW_SUM
xdotool mousemove --window "$GRAPHIC" 624 500
view_sum
[ "$VIEW_SUM" != "$FIRST" ] || fail "the second step of the drag did not turn the view"
xdotool mouseup 1
wait_idle

# 2. A press followed at once by a single motion of 100 pixels, the button held.
xdotool mousemove --window "$GRAPHIC" 600 500
view_sum
BEFORE=$VIEW_SUM
xdotool mousedown 1 mousemove --window "$GRAPHIC" 700 500
turned() {
    picture_sum "$GRAPHIC"
    [ "$PICTURE_SUM" != "$BEFORE" ]
}
wait_for "a press followed at once by one motion of 100 pixels did not turn the view" turned
wait_idle
xdotool mouseup 1
wait_idle

keep_shots
quit_without_saving
expect_exit "Quit"
echo "PASS: the first motion of a drag turns the view at once, also a single motion right after the press"
