#!/bin/bash
# End-to-end run of the desktop program under Xvfb as a new user meets it: the load log of
# each file opens where it covers neither the tool window nor a title bar, and inside the
# screen, as does the Layers Info window; a chooser opened from the File menu leaves no trace
# of itself or of the menu on the 3D view once it closes; Run Script's chooser says what it
# is for.
#
#   windows_and_choosers.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
cp "$HERE/../fixtures/pdb/1hel.pdb.gz" "$WORK/1hel.pdb.gz"
cd "$WORK"
start_on "$WORK/1ubi.pdb.gz"

read -r SCREEN_W SCREEN_H <<< "$(xdpyinfo | awk '/dimensions:/{split($2, d, "x"); print d[1], d[2]}')"
TITLE=20 # the title bar a window manager puts above a window

# "LEFT TOP RIGHT BOTTOM" of a window's content on the screen.
box() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X $Y $((X + WIDTH)) $((Y + HEIGHT))"
}
# Whether two boxes "L T R B" share a pixel.
meet() {
    local a b
    read -r -a a <<< "$1"
    read -r -a b <<< "$2"
    [ "${a[0]}" -lt "${b[2]}" ] && [ "${b[0]}" -lt "${a[2]}" ] &&
        [ "${a[1]}" -lt "${b[3]}" ] && [ "${b[1]}" -lt "${a[3]}" ]
}
# The window $1 with its title bar.
framed() {
    local l t r b
    read -r l t r b <<< "$(box "$1")"
    echo "$l $((t - TITLE)) $r $b"
}
# The title bar of the window $1.
title_bar() {
    local l t r b
    read -r l t r b <<< "$(box "$1")"
    echo "$l $((t - TITLE)) $r $t"
}
# The new window $1 (named $2 in messages) lies on the screen and covers neither the tool
# window nor the title bar of any window in the rest of the arguments.
expect_placed() {
    local win=$1 what=$2 other l t r b
    shift 2
    read -r l t r b <<< "$(framed "$win")"
    [ "$l" -ge 0 ] && [ "$t" -ge 0 ] && [ "$r" -le "$SCREEN_W" ] && [ "$b" -le "$SCREEN_H" ] ||
        fail "$what is not inside the ${SCREEN_W}x$SCREEN_H screen: $l $t $r $b"
    if meet "$l $t $r $b" "$(framed "$TOOL")"; then fail "$what covers the tool window"; fi
    for other in "$@"; do
        if meet "$l $t $r $b" "$(title_bar "$other")"; then
            fail "$what covers the title bar of \"$(xdotool getwindowname "$other")\""
        fi
    done
}

# 1. The first load log.
LOG1=$(wait_window '/inputlog1\.txt$') || fail "the load log did not open"
PANEL=$(wait_window '^Control Panel$') || fail "the control panel did not open"
expect_placed "$LOG1" "the first load log" "$GRAPHIC" "$PANEL"

# 2. File > Open PDB File... with the mouse, the chooser cancelled: the 3D view shows neither
# the menu nor the chooser afterwards.
graphic_shot() { shot_idle "$GRAPHIC" "$WORK/$1.png"; }
graphic_shot before_chooser
# File (the first title) > Open PDB File... (row 1).
choose_row 0 1
CHOOSER=$(wait_window '^Open$') || fail "File > Open PDB File... showed no chooser titled Open"
shot_idle "$CHOOSER" "$WORK/chooser.png"
xdotool windowfocus --sync "$CHOOSER" 2>/dev/null || true
xdotool key Escape
wait_gone '^Open$' "Escape did not close the chooser"
graphic_shot after_chooser
[ "$(differ before_chooser after_chooser)" -le 10 ] ||
    fail "the chooser or the menu stayed painted on the 3D view"

# 3. Run Script's chooser is titled for it.
# File > Run Script... (row 5).
choose_row 0 5
RUN=$(wait_window '^Run Script$') || fail "File > Run Script... showed no chooser titled Run Script"
xdotool windowfocus --sync "$RUN" 2>/dev/null || true
wait_idle "$RUN"
xdotool key Escape
wait_gone '^Run Script$' "Escape did not close the Run Script chooser"

# 4. A second file: its load log covers none of the windows' title bars either.
command_key "$GRAPHIC" ctrl+o
answer_chooser "Open" "1hel.pdb.gz"
LOG2=$(wait_window '/inputlog2\.txt$') || fail "the second load log did not open"
wait_idle
expect_placed "$LOG2" "the second load log" "$GRAPHIC" "$PANEL" "$LOG1"

# 5. Window > Layers Info (Ctrl+I): whole on the screen.
command_key "$GRAPHIC" ctrl+i
LAYERS=$(wait_window '^Layers Info$') || fail "the layers window did not open"
wait_idle
expect_placed "$LAYERS" "the layers window" "$GRAPHIC" "$PANEL" "$LOG1" "$LOG2"

kill -0 "$PID" 2>/dev/null || fail "the program ended"
import -window root "$WORK/screen.png" 2>/dev/null || true
if [ -n "${ORMEX_E2E_SHOTS:-}" ]; then cp "$WORK"/*.png "$ORMEX_E2E_SHOTS"/; fi
kill "$PID" 2>/dev/null || true
wait "$PID" 2>/dev/null || true
PID=""
echo "PASS: new windows leave the tool window and title bars uncovered, choosers leave no trace"
