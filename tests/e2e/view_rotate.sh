#!/bin/bash
# End-to-end run of the 3D view under Xvfb: the program opens a real entry given on the
# command line, the graphic window shows the molecule (a screenshot with many colours, not
# a blank window), and a drag with the left button (the rotation tool) turns it: the next
# screenshot differs.
#
#   view_rotate.sh PATH/TO/ormex
#
# Without a display the script runs itself again under xvfb-run.
set -euo pipefail

ORMEX=$(readlink -f "${1:?usage: view_rotate.sh PATH/TO/ormex}")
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

ln -s "$BIN/_stuff_" "$WORK/_stuff_"
cp -r "$BIN/usrstuff" "$WORK/usrstuff"
rm -f "$WORK/usrstuff/Default.prf"
DOC="$WORK/1ubi.pdb.gz"
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$DOC"
LOG="$WORK/ormex.log"

ORMEX_HOME="$WORK" "$ORMEX" "$DOC" > "$LOG" 2>&1 &
PID=$!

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

GRAPHIC=$(wait_window ' x [0-9]+ \)$') || fail "the graphic window did not appear"
sleep 1
# Notes shown after the load (the load log) are closed with their OK button (bottom right
# of the 420 x 100 note).
for _ in 1 2 3; do
    NOTE=$(xdotool search --onlyvisible --name '^Note$' 2>/dev/null | head -n 1 || true)
    [ -z "$NOTE" ] && break
    xdotool mousemove --window "$NOTE" 350 72 click 1
    sleep 0.5
done
sleep 0.5

# Number of distinct colours of a screenshot of the graphic window.
shot() {
    import -window "$GRAPHIC" "$1" 2>/dev/null || fail "no screenshot"
    identify -format '%k' "$1"
}

COLOURS=$(shot "$WORK/before.png")
# The background and at least the element colours of carbon, nitrogen and oxygen.
[ "$COLOURS" -ge 4 ] || fail "the graphic window shows no molecule ($COLOURS colours)"

# Rotate: a left-button drag across the window.
xdotool mousemove --window "$GRAPHIC" 200 200
sleep 0.3
xdotool mousedown 1
sleep 0.5
for x in 220 240 260 280 300; do
    xdotool mousemove --window "$GRAPHIC" "$x" 210
    sleep 0.1
done
sleep 0.2
xdotool mouseup 1
sleep 1
kill -0 "$PID" 2>/dev/null || fail "the program ended during the drag"

shot "$WORK/after.png" > /dev/null
DIFF=$(compare -metric AE "$WORK/before.png" "$WORK/after.png" null: 2>&1 || true)
DIFF=${DIFF%% *}
[ "${DIFF%.*}" -ge 200 ] || fail "the picture did not change after the drag ($DIFF pixels)"

kill "$PID" 2>/dev/null || true
wait "$PID" 2>/dev/null || true
PID=""
echo "PASS: the entry is drawn and a drag turns it"
