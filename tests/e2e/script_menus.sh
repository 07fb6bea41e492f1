#!/bin/bash
# End-to-end run of the script menus of the desktop program under Xvfb: Edit > Scripts lists
# the scripts folder and runs the chosen script, which appends an item to Edit > Script
# Commands; that item runs the script's entry of the same name; Ctrl+Shift+X asks for a
# typed command in the "Script" window and runs it. The scripts print on standard output. A
# script that stops on an error with a file open for writing shows the error, and the file
# holds what the script printed before it.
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
cat > "$WORK/scripts/unfinished.txt" <<SCRIPT
please do
\$f = open file "$WORK/out.txt" for writing;
print on \$f "A";
\$x = 1 / 0;
print on \$f "B";
thank you
SCRIPT
echo "old text" > "$WORK/out.txt"
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"

start_on "$WORK/1ubi.pdb.gz"

# The line $1 reaches the program's output.
wait_log() { poll grep -q "$1" "$LOG"; }

# Edit (the second title) > Scripts (row 9) > hello.txt (the submenu's second row).
choose_row 1 9 2
wait_log "hello from the scripts menu" || fail "Edit > Scripts > hello.txt did not run the script"

# Edit > Script Commands (row 10) > Again (the submenu's second row: the separator is no row).
choose_row 1 10 2
wait_log "again from the appended item" || fail "the item the script appended did not run its entry"

# Ctrl+Shift+X: the typed command.
xdotool windowfocus --sync "$BAR" 2>/dev/null || true
xdotool key ctrl+shift+x
DIALOG=$(wait_window '^Script$') || fail "the window for a typed command did not appear"
xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
wait_idle "$DIALOG"
xdotool type --delay 20 'print on stdout; print 6 * 7;'
xdotool key Return
wait_log "^42$" || fail "the typed command did not run"

# Edit > Scripts > unfinished.txt (the third row): the error's note and no other; the file
# holds the line printed before the error, and nothing is left beside it.
choose_row 1 9 3
answer_alert '^Note$' Return "the script's error was not shown"
expect_no_note "the notes of the stopped script"
[ "$(cat "$WORK/out.txt")" = "A" ] || fail "the stopped script's file does not hold what it printed: $(cat "$WORK/out.txt")"
if ls -A "$WORK" | grep -q '^\.out\.txt\.ormex-'; then fail "a temporary file was left"; fi

xdotool windowfocus --sync "$BAR" 2>/dev/null || true
xdotool key ctrl+q
expect_exit "Quit"
if grep -q "Error:" "$LOG"; then fail "a script error was shown"; fi
echo "ok"
