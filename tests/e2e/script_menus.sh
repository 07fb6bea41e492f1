#!/bin/bash
# End-to-end run of the script menus of the desktop program under Xvfb: Edit > Scripts lists
# the scripts folder and runs the chosen script, which appends an item to Edit > Script
# Commands; that item runs the script's entry of the same name; Ctrl+Shift+X asks for a
# typed command in the "Script" window and runs it. The scripts print on standard output.
#
#   script_menus.sh PATH/TO/ormex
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

start_on "$WORK/1ubi.pdb.gz"
# The notes of the load can come late (a slow build): watch for two more seconds.
wait_notes
eval "$(xdotool getwindowgeometry --shell "$BAR")"

wait_log() {
    for _ in $(seq 1 50); do
        grep -q "$1" "$LOG" && return 0
        sleep 0.1
    done
    return 1
}
# Edit on the menu bar, its row $1 (21 pixels a row from y 39), then the row $2 of the
# submenu that opens beside it; tried again when the line $3 does not reach the log (menus
# open slowly in a slow build).
choose() {
    for _try in 1 2 3; do
        xdotool mousemove $((X + 60)) $((Y + 14)) click 1
        sleep 1
        xdotool mousemove $((X + 100)) $((Y + 39 + 21 * $1))
        sleep 1
        import -window root "$WORK/menu.png" 2>/dev/null || true
        xdotool mousemove $((X + 540)) $((Y + 39 + 21 * ($1 + $2))) click 1
        wait_log "$3" && return 0
        xdotool key Escape
        sleep 0.5
    done
    return 1
}

# Edit > Scripts (row 8) > hello.txt (the submenu's second row).
choose 8 1 "hello from the scripts menu" || fail "Edit > Scripts > hello.txt did not run the script"

# Edit > Script Commands (row 9) > Again (the submenu's second row: the separator is no row).
choose 9 1 "again from the appended item" || fail "the item the script appended did not run its entry"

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
