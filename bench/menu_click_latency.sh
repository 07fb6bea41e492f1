#!/bin/bash
# How soon one click on the menu bar opens its menu while the 3D view draws frame after
# frame, as a person sees it: the program under Xvfb and openbox (1600 x 1200) on four
# copies of 1ojx drawn in solid 3D, the view rocking ('>'), and CLICKS single clicks (10 by
# default) on the title File, each at a random moment of a frame; each menu is closed with
# Esc before the next click. Each line is the time on the clock from the click to the menu's
# window on the screen (looked for every 20 ms); the last line gives the median and the
# largest, and the time from one frame to the next for comparison. A click answered only
# once the frame under way is shown takes up to a frame; the goal is well under a frame.
#
#   bench/menu_click_latency.sh BUILD_DIR   (its bin/ormex; a build without the sanitizers
#                                           draws faster, the sanitizer build runs too)
set -euo pipefail
BUILD=$(cd "${1:?usage: $(basename "$0") BUILD_DIR}" && pwd)
export E2E_SCREEN=${E2E_SCREEN:-1600x1200} E2E_TIMEOUT=${E2E_TIMEOUT:-90}
# The end-to-end runs' helpers: the program's own server, window manager and folders.
set -- "$BUILD/bin/ormex"
source "$(dirname "$0")/../tests/e2e/e2e_lib.bash"

start_on_heavy_scene
shot_view "$WORK/lines.png"
command_key "$GRAPHIC" ctrl+3
wait_change "$GRAPHIC" "$WORK/lines.png" "$WORK/solid.png" 1000 "Render in Solid 3D"
command_key "$GRAPHIC" greater

# The time from one frame to the next, from the picture of the view.
SHOWN=""
new_frame() {
    picture_sum "$GRAPHIC"
    [ "$PICTURE_SUM" != "$SHOWN" ] || return 1
    SHOWN=$PICTURE_SUM
}
wait_for "the view did not rock" new_frame
wait_for "the view did not rock" new_frame
START=${EPOCHREALTIME/./}
wait_for "the view did not rock" new_frame
PERIOD_MS=$(((${EPOCHREALTIME/./} - START) / 1000))

eval "$(xdotool getwindowgeometry --shell "$BAR" | grep -E '^(X|Y)=')"
xdotool mousemove $((X + 18)) $((Y + 14))
times=()
for ((i = 1; i <= ${CLICKS:-10}; i++)); do
    nap "0.$((RANDOM % 10))"
    t0=${EPOCHREALTIME/./}
    xdotool mousedown 1 mouseup 1
    until top_menu_window > /dev/null; do
        [ $(((${EPOCHREALTIME/./} - t0) / 1000000)) -lt 60 ] || fail "click $i: no menu after 60 s"
        nap 0.02
    done
    ms=$(((${EPOCHREALTIME/./} - t0) / 1000))
    times+=("$ms")
    echo "click $i: the menu after $ms ms"
    xdotool key Escape
    wait_for "Esc did not close the menu" no_menu_open
done
read -r MEDIAN MAX <<< "$(printf '%s\n' "${times[@]}" | sort -n |
    awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)], v[NR]}')"
echo "menu after one click: median $MEDIAN ms, at most $MAX ms (one frame to the next: $PERIOD_MS ms)"
key_in_view space
end_program
