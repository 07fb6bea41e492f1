#!/bin/bash
# End-to-end run of the desktop program under Xvfb: it starts on a structure file, shows
# its graphic and tool windows, takes a click and a key, and quits from the menu (the Quit
# command key, Ctrl+Q) leaving no temporary folder of its own behind. Another run's
# temporary files stay where they are.
#
#   frame_startup.sh PATH/TO/ormex
#
# Without a display the script runs itself again under xvfb-run.
set -euo pipefail

ORMEX=$(readlink -f "${1:?usage: frame_startup.sh PATH/TO/ormex}")
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=$(dirname "$ORMEX")

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

fail() { echo "FAIL: $*" >&2; [ -f "${LOG:-/dev/null}" ] && sed 's/^/  ormex: /' "$LOG" >&2; exit 1; }

WORK=$(mktemp -d)
PID=""
cleanup() {
    [ -n "$PID" ] && kill "$PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# A private installation: the data folders of the build, a working usrstuff.
ln -s "$BIN/_stuff_" "$WORK/_stuff_"
cp -r "$BIN/usrstuff" "$WORK/usrstuff"
rm -f "$WORK/usrstuff/Default.prf"
mkdir -p "$WORK/temp/run-other"
echo keep > "$WORK/temp/run-other/keep.txt"
DOC="$WORK/1ubi.pdb.gz"
cp "$HERE/../../data/examples/1ubi.pdb.gz" "$DOC"
LOG="$WORK/ormex.log"

ORMEX_HOME="$WORK" "$ORMEX" "$DOC" > "$LOG" 2>&1 &
PID=$!

# Waits until a window whose title matches $1 is visible; prints its id.
wait_window() {
    local id=""
    for _ in $(seq 1 200); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1 || true)
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        kill -0 "$PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Notes shown while the structure loads (the load log) are answered with Return.
dismiss_notes() {
    for _ in $(seq 1 10); do
        note=$(xdotool search --onlyvisible --name '^(Note|Caution)$' 2>/dev/null | head -1 || true)
        [ -z "$note" ] && break
        xdotool windowfocus --sync "$note" key Return
        sleep 0.5
    done
}

GRAPHIC=$(wait_window ' x [0-9]+ \)$') || fail "the graphic window did not appear"
sleep 1
dismiss_notes
TOOLS=$(xdotool search --onlyvisible --name '^Ormex$' 2>/dev/null | wc -l)
[ "$TOOLS" -ge 2 ] || fail "the tool window did not appear (windows titled Ormex: $TOOLS)"

# The tool window is 640 x 55; the menu bar is the other window titled Ormex.
TOOL=""
BAR=""
for id in $(xdotool search --onlyvisible --name '^Ormex$'); do
    geo=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')
    if [ "$geo" = "640x55" ]; then TOOL=$id; else BAR=$id; fi
done
[ -n "$TOOL" ] || fail "no 640x55 tool window"
[ -n "$BAR" ] || fail "no menu bar"

import -window root "$WORK/shot.png" 2>/dev/null || true

# A click in the tool palette and a drag and a key in the graphic window.
xdotool mousemove --window "$TOOL" 100 20 click 1
xdotool mousemove --window "$GRAPHIC" 100 100 mousedown 1 sleep 0.5 mousemove --window "$GRAPHIC" 150 120 sleep 0.2 mouseup 1
xdotool windowfocus --sync "$GRAPHIC" 2>/dev/null || true
xdotool key x
sleep 0.3
dismiss_notes
kill -0 "$PID" 2>/dev/null || fail "the program ended before Quit"

# Quit from the menu by its command key.
xdotool windowfocus --sync "$BAR"
xdotool key ctrl+q
for _ in $(seq 1 100); do
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$PID" 2>/dev/null; then fail "the program did not quit"; fi
STATUS=0
wait "$PID" || STATUS=$?
PID=""
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS"

grep -q "Fatal" "$LOG" && fail "a fatal message was shown"
[ -f "$WORK/usrstuff/Default.prf" ] || fail "the preferences were not saved at quit"
LEFT=$(find "$WORK/temp" -mindepth 1 -maxdepth 1 -name 'run-*' ! -name run-other | wc -l)
[ "$LEFT" -eq 0 ] || fail "the run's temporary folder was left behind"
[ -f "$WORK/temp/run-other/keep.txt" ] || fail "another run's temporary file was removed"

# SIGTERM takes the road of Quit too.
ORMEX_HOME="$WORK" "$ORMEX" "$DOC" > "$LOG" 2>&1 &
PID=$!
wait_window ' x [0-9]+ \)$' > /dev/null || fail "the graphic window did not appear (second run)"
sleep 1
dismiss_notes
kill -TERM "$PID"
for _ in $(seq 1 100); do
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$PID" 2>/dev/null; then fail "the program did not end on SIGTERM"; fi
STATUS=0
wait "$PID" || STATUS=$?
PID=""
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after SIGTERM"
LEFT=$(find "$WORK/temp" -mindepth 1 -maxdepth 1 -name 'run-*' ! -name run-other | wc -l)
[ "$LEFT" -eq 0 ] || fail "the run's temporary folder was left behind after SIGTERM"
echo "PASS: frame start-up, click, key, quit from the menu and on SIGTERM"
