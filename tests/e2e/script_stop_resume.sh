#!/bin/bash
# End-to-end run of a script that stops inside a loop written on one line, resumed by clicks
# on the lines of its text window under Xvfb, as a person goes on after a stop: a click on
# the stop's own line runs the stop again (the loop does not start again from its first
# statement); each click on the line after it goes on right after the stop, so the loop runs
# its next turn, and the third ends the loop and the script without an error. The script
# prints on standard output, where the program's output shows what ran.
#
#   script_stop_resume.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install
mkdir -p "$WORK/scripts"
SCRIPT="$WORK/scripts/turns.txt"
cat > "$SCRIPT" <<'SCRIPT'
please do
print on stdout;
$i = 0; while ($i < 3) { $i++; print "turn " + (string) $i; stop; } print "after loop " + (string) $i;
thank you
SCRIPT
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"

start_on "$WORK/1ubi.pdb.gz"

# How many lines of the program's output are exactly $1.
count() { grep -c -x "$1" "$LOG" || true; }
has_count() { [ "$(count "$1")" -eq "$2" ]; }
# Waits until the output holds $2 lines "$1".
wait_count() { poll has_count "$1" "$2" > /dev/null || fail "$3 (the output holds $(count "$1") lines \"$1\")"; }
STOPPED="script stopped at line 3"

# Edit (the second title) > Scripts (row 9) > turns.txt (the submenu's second row).
choose_row 1 9 2
wait_count "$STOPPED" 1 "the script did not stop in its loop's first turn"
[ "$(count "turn 1")" -eq 1 ] || fail "the first turn did not print once"
WIN=$(wait_window "^$SCRIPT\$") || fail "the script did not open in a text window"
wait_idle "$WIN"

# A click on line N of the script window (its lines are 10 pixels high, the first at the
# top of the window).
click_line() { xdotool mousemove --window "$WIN" 30 $((10 * ($1 - 1) + 5)) click 1; }

# The stop's own line: the stop runs again, and nothing else.
click_line 3
wait_count "$STOPPED" 2 "a click on the stop's line did not stop there again"
wait_idle "$WIN"
[ "$(count "turn 1")" -eq 1 ] && [ "$(count "turn 2")" -eq 0 ] ||
    fail "a click on the stop's line started the loop again from its first statement"

# The line after the stop's line, three times: turns 2 and 3, then the end of the loop.
click_line 4
wait_count "turn 2" 1 "a click on the line after the stop did not go on with the loop"
wait_count "$STOPPED" 3 "the loop's second turn did not stop"
click_line 4
wait_count "turn 3" 1 "the second click on the line after the stop did not go on with the loop"
wait_count "$STOPPED" 4 "the loop's third turn did not stop"
click_line 4
wait_count "after loop 3" 1 "the third click on the line after the stop did not end the loop"
wait_count "Thank you for using ormex." 1 "the resumed script did not run to its end"
if grep -q "Error:" "$LOG"; then fail "the resumed script stopped on an error"; fi
expect_no_note "the resumed script"

xdotool windowfocus --sync "$BAR" 2>/dev/null || true
xdotool key ctrl+q
expect_exit "Quit"
echo "PASS: a stop in a loop written on one line is resumed by clicks on the script's lines"
