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

start_on --log 1 "$DOC"
# The tool window is 55 pixels high (start_on found it by its height) and at least 640 wide
# (as wide as its message strip needs).
eval "$(xdotool getwindowgeometry --shell "$TOOL")"
[ "$WIDTH" -ge 640 ] || fail "the tool window is $WIDTH pixels wide, less than 640"

import -window root "$WORK/shot.png" 2>/dev/null || true

# A click in the tool palette (raised above the load log, which opens over its left end)
# and a drag and a key in the graphic window.
xdotool windowraise "$TOOL"
click_in "$TOOL" 100 20
drag_in "$GRAPHIC" 100 100 150 120 -
xdotool windowfocus --sync "$GRAPHIC" 2>/dev/null || true
xdotool key x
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
start_on --log 1 "$DOC"
kill -TERM "$PID"
expect_exit "SIGTERM"
LEFT=$(find "$WORK/temp" -mindepth 1 -maxdepth 1 -name 'run-*' ! -name run-other | wc -l)
[ "$LEFT" -eq 0 ] || fail "the run's temporary folder was left behind after SIGTERM"
echo "PASS: frame start-up, click, key, quit from the menu and on SIGTERM"
