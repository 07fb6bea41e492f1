#!/bin/bash
# End-to-end run of a first start under openbox, as a person does it: the program starts
# without a document, a file is typed into the start chooser, and the splash window ("About
# Ormex") comes up over the windows of the document while the pointer stays still. Behind
# the splash each window shows what it shows once the splash has gone (the 3D view, the
# tool window and the load log), not a blank or what was on the screen before.
#
#   splash_windows_drawn.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
start_wm "$WORK" || exit 1
# The pointer rests in the bottom right corner, away from every window, until the end.
read -r SCREEN_W SCREEN_H <<< "$(xdpyinfo | awk '/dimensions:/{split($2, d, "x"); print d[1], d[2]}')"
xdotool mousemove $((SCREEN_W - 2)) $((SCREEN_H - 2))
start_empty
answer_chooser Open "$WORK/1ubi.pdb.gz"
SPLASH=$(wait_window '^About Ormex$') || fail "no splash window after the start chooser"
GRAPHIC=$(wait_window ' x [0-9]+ \)$') || fail "the graphic window did not appear"
LOGWIN=$(wait_window '/inputlog1\.txt$') || fail "the load log did not open"
find_windows '^Ormex$'
TOOL=""
for id in $WINDOW_IDS; do
    read -r _ _ _ H <<< "$(content_box "$id")"
    [ "$H" -eq 55 ] && TOOL=$id
done
[ -n "$TOOL" ] || fail "no tool window"
wait_idle "$SPLASH"
kill -0 "$PID" 2>/dev/null || fail "the program ended"
window_id '^About Ormex$' > /dev/null || fail "the splash window closed by itself"
# What each window shows outside the splash and the windows over it (their frames: a title
# bar is drawn as active or not).
SPLASH_FRAME=$(frame_of "$SPLASH")
declare -A OVER=([GRAPHIC]="$(frame_of "$TOOL")|$(frame_of "$LOGWIN")" [TOOL]="" [LOGWIN]="")
pictures() {
    local name boxes
    for name in GRAPHIC TOOL LOGWIN; do
        IFS='|' read -r -a boxes <<< "${OVER[$name]}"
        window_outside "${!name}" "$WORK/$name-$1.png" "$SPLASH_FRAME" "${boxes[@]}"
    done
}
pictures splash

# The pointer moves: the splash closes, and the windows are drawn at rest. (The splash
# takes the pointer's place once it has shown for a moment: a move before may go unseen,
# so the pointer moves again while the splash stays, as a person moves it on.)
MOVES=0
moved_splash_gone() {
    window_closed "$SPLASH" && return 0
    MOVES=$((MOVES + 1))
    xdotool mousemove $((SCREEN_W - 40 - MOVES % 2 * 20)) $((SCREEN_H - 30))
    return 1
}
wait_for "the splash window did not close when the pointer moved" moved_splash_gone
wait_idle
bad=""
pictures rest
for name in GRAPHIC TOOL LOGWIN; do
    diff=$(changed_pixels "$WORK/$name-splash.png" "$WORK/$name-rest.png")
    echo "$name: $diff pixels differ between the splash and the rest"
    [ "$diff" -eq 0 ] || bad="$bad $name ($diff pixels)"
done
keep_shots
[ -z "$bad" ] || fail "behind the splash window these windows did not show their content:$bad"

quit_without_saving
expect_exit "Quit"
echo "PASS: the windows behind the splash show their content while the pointer rests"
