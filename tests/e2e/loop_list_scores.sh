#!/bin/bash
# End-to-end run under Xvfb of a loop list of the user's own, opened as a person opens a text
# file (Option-click on the tool window's text icon, the list's name typed into the chooser),
# on lysozyme: a database list of three loops of DGNG (residues 101 to 104) whose first loop
# line writes its score fields shorter than the program does
# ("1a3a A    1 KLGA  1.50! 0 0 0 0 16 0.41888", tests/fixtures/loops/database_short_line.txt).
# A click on that line applies and scores the loop; the file on disk then holds its 9 lines:
# the scored line with its three score fields in their full widths and the fields after
# them unchanged, every other line exactly as it was. The program then quits normally.
#
#   loop_list_scores.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install
cp "$HERE/../fixtures/pdb/1hel.pdb.gz" "$WORK/1hel.pdb.gz"
LIST="$WORK/my loops.txt"
cp "$HERE/../fixtures/loops/database_short_line.txt" "$LIST"
cp "$LIST" "$WORK/before.txt"
start_wm "$WORK" || exit 1
start_on "$WORK/1hel.pdb.gz"
move_load_log 700

# --- The list, opened through the text icon.
click_text_icon --option
answer_chooser "Open a text file" "$LIST"
WINDOW=$(wait_window '/my loops\.txt$') || fail "the list did not open in a text window"
move_window "$WINDOW" 0 0
xdotool windowraise "$WINDOW"
wait_idle
expect_no_note "the opening of the list"

# --- A click on its first loop line (the row under the four rows of the score header).
click_in "$WINDOW" 60 45
expect_no_note "the click on the short line"
scored() { [ "$(sed -n 7p "$LIST")" != "$(sed -n 7p "$WORK/before.txt")" ]; }
wait_for "the clicked line got no scores in the file" scored

# --- The file, line by line.
[ "$(wc -l < "$LIST")" -eq 9 ] || fail "the list has $(wc -l < "$LIST") lines, not 9: $(cat "$LIST")"
for n in 1 2 3 4 5 6 8 9; do
    [ "$(sed -n "${n}p" "$LIST")" = "$(sed -n "${n}p" "$WORK/before.txt")" ] ||
        fail "line $n of the list changed: $(sed -n "${n}p" "$LIST")"
done
LINE=$(sed -n 7p "$LIST")
echo "scored line: $LINE"
[[ "$LINE" =~ ^'1a3a A    1 KLGA  1.50!'(.{5})(.{13})(.{9})' 0 16 0.41888'$ ]] ||
    fail "the scored line is not the line with its three fields in full widths: $LINE"
CLASHES=${BASH_REMATCH[1]} FF=${BASH_REMATCH[2]} PP=${BASH_REMATCH[3]}
[[ "$CLASHES" =~ ^\ *[0-9]+$ ]] || fail "no clash count in its field: $LINE"
[[ "$FF" =~ ^\ *-?[0-9]+\.[0-9][0-9]$ ]] || fail "no force-field energy in its field: $LINE"
[[ "$PP" =~ ^\ *-?[0-9]+\.[0-9][0-9]$ ]] || fail "no pair energy in its field: $LINE"
[ "${FF// /}" != 0.00 ] || fail "the loop was not scored with the force field: $LINE"
# nothing of the write is left beside the list
[ "$(find "$WORK" -maxdepth 1 -name '*.ormex-*' | wc -l)" -eq 0 ] || fail "a staging file was left beside the list"

quit_without_saving
expect_exit "Quit"
echo "PASS: a click on a short line of the user's loop list gave that line its scores in its own"
echo "      fields, and the list's other 8 lines are as they were"
