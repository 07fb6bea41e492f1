#!/bin/bash
# End-to-end run under a window manager (openbox, which frames each window with a title bar,
# borders and a resize handle) on screens of 1280 x 1024 and 1600 x 1200: a 30-model NMR
# entry is loaded whole, then Window > Layers Info, a CCP4 map with Window > Electron
# Density and Potential Maps, and Help > Scripting Language are opened. Every window the
# program placed lies on the screen with its frame (the content from xwininfo, the frame
# from the window manager's _NET_FRAME_EXTENTS), the tool window and every title bar stay
# uncovered, the layers window leaves the control panel whole, and on the larger screen,
# which has room for it, the help text opens beside the load log rather than over it. The
# map window, moved down to the screen's bottom, stays on the screen when a second map
# makes it taller.
#
#   window_placement.sh PATH/TO/ormex
set -euo pipefail

if [ -z "${E2E_SCREEN:-}" ]; then
    for size in 1280x1024 1600x1200; do
        E2E_SCREEN=$size "$0" "$@" || exit 1
    done
    exit 0
fi

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
start_wm "$WORK" || exit 1
cp "$HERE/../fixtures/pdb/2sdf_30models_res1-4.pdb.gz" "$WORK/2sdf.pdb.gz"
cp "$HERE/../fixtures/maps/1ubi_3A.ccp4.gz" "$WORK/1ubi_3A.ccp4.gz"
read -r SCREEN_W SCREEN_H <<< "${E2E_SCREEN/x/ }"
echo "screen $SCREEN_W x $SCREEN_H"

# The title bar of the window $1: its frame above the content.
title_bar_of() {
    local l t r b Y
    read -r l t r b <<< "$(frame_of "$1")"
    Y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/{print $NF}')
    echo "$l $t $r $Y"
}
# The window $1 (named $2) covers neither the tool window nor the title bar of any window in
# the rest of the arguments.
expect_clear() {
    local win=$1 what=$2 other
    shift 2
    if meet "$(frame_of "$win")" "$(frame_of "$TOOL")"; then fail "$what covers the tool window"; fi
    for other in "$@"; do
        if meet "$(frame_of "$win")" "$(title_bar_of "$other")"; then
            fail "$what covers the title bar of \"$(xdotool getwindowname "$other")\""
        fi
    done
}

# 1. The NMR entry, all 30 models: its load log.
launch_models "$WORK/2sdf.pdb.gz"
type_models "$MODELS" 30
wait_view
LOG1=$(wait_window '/inputlog1\.txt$') || fail "the load log did not open"
PANEL=$(wait_window '^Control Panel$') || fail "the control panel did not open"
wait_idle
expect_on_screen "$GRAPHIC" "the 3D view"
expect_on_screen "$PANEL" "the control panel"
expect_on_screen "$LOG1" "the load log"
expect_clear "$LOG1" "the load log" "$GRAPHIC" "$PANEL"

# 2. Window > Layers Info (Ctrl+I): on the screen, and the control panel stays whole.
command_key "$GRAPHIC" ctrl+i
LAYERS=$(wait_window '^Layers Info$') || fail "the layers window did not open"
wait_idle
expect_on_screen "$LAYERS" "the layers window"
expect_clear "$LAYERS" "the layers window" "$GRAPHIC" "$PANEL" "$LOG1"
if meet "$(frame_of "$LAYERS")" "$(frame_of "$PANEL")"; then
    fail "the layers window ($(frame_of "$LAYERS")) covers the control panel ($(frame_of "$PANEL"))"
fi

# 3. A CCP4 map, then Window (the eleventh title) > Electron Density and Potential Maps
# (row 6).
load_ccp4_map "$WORK/1ubi_3A.ccp4.gz"
choose_row 10 6
MAPS=$(wait_window '^Map Infos$') || fail "the map window did not open"
wait_idle
expect_on_screen "$MAPS" "the map window"
expect_clear "$MAPS" "the map window" "$GRAPHIC" "$PANEL" "$LOG1" "$LAYERS"

# 4. Help (the twelfth title) > Scripting Language (row 11): a long text.
choose_row 11 11
HELP=$(wait_window 'ScriptingLanguage\.hlp$') || fail "Help > Scripting Language showed no text"
wait_idle
expect_on_screen "$HELP" "the scripting help"
expect_clear "$HELP" "the scripting help" "$GRAPHIC" "$PANEL" "$LOG1" "$LAYERS" "$MAPS"
if [ "$SCREEN_W" -ge 1600 ] && meet "$(frame_of "$HELP")" "$(frame_of "$LOG1")"; then
    fail "the scripting help ($(frame_of "$HELP")) covers the load log ($(frame_of "$LOG1"))"
fi

# 5. The map window moved down until its frame meets the screen's bottom; a second map
# makes it 22 pixels taller, and it stays on the screen.
# (The window's content goes where it is moved: its gravity is static.)
read -r _ MT _ MB <<< "$(frame_of "$MAPS")"
HEIGHT1=$((MB - MT))
read -r X Y <<< "$(xwininfo -id "$MAPS" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}')"
xdotool windowmove "$MAPS" "$X" $((Y + SCREEN_H - MB)) 2>/dev/null || true
at_bottom() { read -r _ _ _ MB1 <<< "$(frame_of "$MAPS")"; [ "$MB1" -eq "$SCREEN_H" ]; }
wait_for "the map window did not move to the screen's bottom ($(frame_of "$MAPS"))" at_bottom
wait_idle
load_ccp4_map "$WORK/1ubi_3A.ccp4.gz"
taller() { read -r _ MT2 _ MB2 <<< "$(frame_of "$MAPS")"; [ $((MB2 - MT2)) -gt "$HEIGHT1" ]; }
wait_for "the map window did not grow with the second map" taller
wait_idle
expect_on_screen "$MAPS" "the map window with two maps"

kill -0 "$PID" 2>/dev/null || fail "the program ended"
import -window root "$WORK/screen.png" 2>/dev/null || true
if [ -n "${ORMEX_E2E_SHOTS:-}" ]; then cp "$WORK/screen.png" "$ORMEX_E2E_SHOTS/placement_$E2E_SCREEN.png"; fi
end_program
echo "PASS ($E2E_SCREEN): the windows lie on the screen with their frames, clear of the tool window, title bars and the control panel"
