#!/bin/bash
# End-to-end run of the script menus of the desktop program under Xvfb: Edit > Scripts lists
# the scripts folder and runs the chosen script, which appends an item to Edit > Script
# Commands; that item runs the script's entry of the same name; Ctrl+Shift+X asks for a
# typed command in the "Script" window and runs it. The scripts print on standard output.
#
#   script_menus.sh PATH/TO/ormex
#
# Without a display the script runs itself again under xvfb-run.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install
mkdir -p "$WORK/scripts"
cat > "$WORK/scripts/hello.txt" <<'SCRIPT'
please do
print on stdout;
print "hello from the scripts menu";
menu "Again";
silent stop;
thank you
Again:
{
print "again from the appended item";
return;
}
SCRIPT
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"

ORMEX_HOME="$WORK" "$ORMEX" "$WORK/1ubi.pdb.gz" > "$LOG" 2>&1 &
PID=$!
BAR=$(wait_window '^Ormex$') || fail "the menu bar did not appear"
sleep 1
dismiss_notes
eval "$(xdotool getwindowgeometry --shell "$BAR")"

wait_log() {
    for _ in $(seq 1 50); do
        grep -q "$1" "$LOG" && return 0
        sleep 0.1
    done
    return 1
}
# Opens Edit on the menu bar and points at its row $1 (21 pixels a row from y 39).
edit_row() {
    xdotool mousemove $((X + 60)) $((Y + 14)) click 1
    sleep 0.5
    xdotool mousemove $((X + 100)) $((Y + 39 + 21 * $1))
    sleep 0.7
}

# Edit > Scripts (row 8) > hello.txt (the submenu's second row).
edit_row 8
import -window root "$WORK/scripts_menu.png" 2>/dev/null || true
xdotool mousemove $((X + 540)) $((Y + 39 + 21 * 9)) click 1
wait_log "hello from the scripts menu" || fail "Edit > Scripts > hello.txt did not run the script"

# Edit > Script Commands (row 9) > Again (the submenu's second row: the separator is no row).
edit_row 9
xdotool mousemove $((X + 540)) $((Y + 39 + 21 * 10)) click 1
wait_log "again from the appended item" || fail "the item the script appended did not run its entry"

# Ctrl+Shift+X: the typed command.
xdotool windowfocus --sync "$BAR" 2>/dev/null || true
xdotool key ctrl+shift+x
DIALOG=$(wait_window '^Script$') || fail "the window for a typed command did not appear"
xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
sleep 0.3
xdotool type --delay 20 'print on stdout; print 6 * 7;'
xdotool key Return
wait_log "^42$" || fail "the typed command did not run"

xdotool windowfocus --sync "$BAR" 2>/dev/null || true
xdotool key ctrl+q
expect_exit "Quit"
if grep -q "Error:" "$LOG"; then fail "a script error was shown"; fi
echo "ok"
