#!/bin/bash
# End-to-end run of the desktop program under Xvfb: it starts on a structure file, shows
# its graphic and tool windows, takes a click and a key, and quits from the menu (the Quit
# command key, Ctrl+Q) leaving no temporary folder of its own behind. Another run's
# temporary files stay where they are.
#
#   frame_startup.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

# A private installation: the data folders of the build, a working usrstuff.
private_install Default.prf
mkdir -p "$WORK/temp/run-other"
echo keep > "$WORK/temp/run-other/keep.txt"
DOC="$WORK/1ubi.pdb.gz"
cp "$HERE/../../data/examples/1ubi.pdb.gz" "$DOC"

ORMEX_HOME="$WORK" "$ORMEX" "$DOC" > "$LOG" 2>&1 &
PID=$!

GRAPHIC=$(wait_window ' x [0-9]+ \)$') || fail "the graphic window did not appear"
sleep 1
expect_load_log 1
TOOLS=$(xdotool search --onlyvisible --name '^Ormex$' 2>/dev/null | wc -l)
[ "$TOOLS" -ge 2 ] || fail "the tool window did not appear (windows titled Ormex: $TOOLS)"

# The tool window is 55 pixels high and at least 640 wide (as wide as its message strip
# needs); the menu bar is the other window titled Ormex.
TOOL=""
BAR=""
for id in $(xdotool search --onlyvisible --name '^Ormex$'); do
    geo=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')
    w=${geo%x*}
    if [ "${geo#*x}" = 55 ] && [ "$w" -ge 640 ]; then TOOL=$id; else BAR=$id; fi
done
[ -n "$TOOL" ] || fail "no tool window 55 pixels high and at least 640 wide"
[ -n "$BAR" ] || fail "no menu bar"

import -window root "$WORK/shot.png" 2>/dev/null || true

# A click in the tool palette (raised above the load log, which opens over its left end)
# and a drag and a key in the graphic window.
xdotool windowraise "$TOOL"
sleep 0.3
xdotool mousemove --window "$TOOL" 100 20 click 1
xdotool mousemove --window "$GRAPHIC" 100 100 mousedown 1 sleep 0.5 mousemove --window "$GRAPHIC" 150 120 sleep 0.2 mouseup 1
xdotool windowfocus --sync "$GRAPHIC" 2>/dev/null || true
xdotool key x
sleep 0.3
expect_no_note "a click, a drag and a key"
kill -0 "$PID" 2>/dev/null || fail "the program ended before Quit"

# Quit from the menu by its command key.
xdotool windowfocus --sync "$BAR"
xdotool key ctrl+q
expect_exit "Quit"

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
expect_load_log 1
kill -TERM "$PID"
expect_exit "SIGTERM"
LEFT=$(find "$WORK/temp" -mindepth 1 -maxdepth 1 -name 'run-*' ! -name run-other | wc -l)
[ "$LEFT" -eq 0 ] || fail "the run's temporary folder was left behind after SIGTERM"
echo "PASS: frame start-up, click, key, quit from the menu and on SIGTERM"
