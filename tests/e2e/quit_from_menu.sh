#!/bin/bash
# End-to-end run of the desktop program: it shows its menu bar (the window "Ormex" along the
# top of the screen), and its File menu's Quit ends it cleanly, chosen by the command key
# (Ctrl+Q) and, in a second run, through the open File menu.
#
#   quit_from_menu.sh PATH/TO/ormex
#
# Without a display the script runs itself again under xvfb-run.
set -euo pipefail

ORMEX=$(readlink -f "${1:?usage: quit_from_menu.sh PATH/TO/ormex}")
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=$(dirname "$ORMEX")
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

WORK=$(mktemp -d)
PID=""
cleanup() {
    [ -n "$PID" ] && kill "$PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; sed 's/^/  ormex: /' "$WORK/log" >&2 || true; exit 1; }

# A private installation, so that the run's preferences stay out of the build.
ln -s "$BIN/_stuff_" "$WORK/_stuff_"
cp -r "$BIN/usrstuff" "$WORK/usrstuff"
cp "$HERE/../../data/examples/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"

# Starts the program on a structure and waits for its menu bar; sets PID, BAR, X, Y.
start() {
    ORMEX_HOME="$WORK" "$ORMEX" "$WORK/1ubi.pdb.gz" > "$WORK/log" 2>&1 &
    PID=$!
    BAR=""
    for _ in $(seq 1 150); do
        for id in $(xdotool search --onlyvisible --name '^Ormex$' 2>/dev/null || true); do
            eval "$(xdotool getwindowgeometry --shell "$id")"
            [ "$HEIGHT" -eq 28 ] && BAR=$id && break
        done
        [ -n "$BAR" ] && break
        kill -0 "$PID" 2>/dev/null || fail "the program ended before showing its menu bar"
        sleep 0.1
    done
    [ -n "$BAR" ] || fail "no menu bar"
    eval "$(xdotool getwindowgeometry --shell "$BAR")"
    sleep 1 # the structure loads
    # Notes the start-up shows (the load log) are answered with Return.
    for _ in $(seq 1 10); do
        note=$(xdotool search --onlyvisible --name '^(Note|Caution)$' 2>/dev/null | head -1 || true)
        [ -z "$note" ] && break
        xdotool windowfocus --sync "$note" key Return
        sleep 0.5
    done
}

# Waits for the program to end; fails unless it ends with status 0.
ended() {
    for _ in $(seq 1 150); do
        kill -0 "$PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$PID" 2>/dev/null && fail "$1: the program is still running"
    local rc=0
    wait "$PID" || rc=$?
    PID=""
    [ "$rc" -eq 0 ] || fail "$1: exit status $rc"
    grep -q "Fatal" "$WORK/log" && fail "$1: a fatal message was shown"
    return 0
}

# 1. The command key, typed in the menu bar.
start
xdotool windowfocus --sync "$BAR"
xdotool key ctrl+q
ended "Ctrl+Q"

# 2. The mouse opens File on the menu bar; the open menu takes Quit's key.
start
xdotool mousemove $((X + 20)) $((Y + 14)) click 1
sleep 0.5
xdotool key ctrl+q
ended "File > Quit"
echo "ok"
