#!/bin/bash
# End-to-end run of a script run twice from Edit > Scripts under openbox, as a person does:
# the script's text window shows its text while the note the script ends with ("Thank you
# for using ormex.") holds the program, not a blank or what was on the screen before; the
# window is moved aside, the script is edited and run again: it is shown again in the same
# window, at the place it was moved to and with the new text, not in a second window of the
# same file.
#
#   script_window_again.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

mkdir -p "$WORK/scripts"
SCRIPT="$WORK/scripts/shown.txt"
write_script() {
    {
        echo "please do"
        for i in $(seq 1 12); do echo "# $1 line $i of the script shown while its note is up"; done
        echo "thank you"
    } > "$SCRIPT"
}
write_script first
start_wm_on_entries 1ubi

# The script windows: the ids of the windows titled by the script's path.
script_windows() { find_windows "^$SCRIPT\$"; }

# Runs the script from Edit (the second title) > Scripts (row 9) > shown.txt (the submenu's
# second row, after "Update Scripts List"); waits for the note that ends the run ("Thank you for using ormex."), which stays up.
# Prints the note's id.
run_script() {
    choose_row 1 9 2
    wait_window '^Note$' || fail "the note that ends the script did not come"
}

NOTE=$(run_script)
WIN=$(wait_window "^$SCRIPT\$") || fail "the script did not open in a text window"
wait_idle "$NOTE"
NOTE_FRAME=$(frame_of "$NOTE")
window_outside "$WIN" "$WORK/under_note.png" "$NOTE_FRAME"
xdotool windowfocus --sync "$NOTE" key Return
wait_gone_id "$NOTE"
wait_idle "$WIN"
window_outside "$WIN" "$WORK/at_rest.png" "$NOTE_FRAME"
import -window "$WIN" "$WORK/first.png" 2>/dev/null || fail "no picture of the script window"
keep_shots
DIFF=$(changed_pixels "$WORK/under_note.png" "$WORK/at_rest.png")
[ "$DIFF" -eq 0 ] ||
    fail "while the script's note was up its text window did not show its text ($DIFF pixels differ from the window at rest)"
# Text on the left of the window at rest (the scroll bar left out): dark pixels.
MEAN=$(convert "$WORK/first.png" -crop 200x100+0+0 +repage -colorspace gray -format '%[fx:mean]' info:)
awk -v m="$MEAN" 'BEGIN { exit !(m < 0.97) }' ||
    fail "the script's text window shows no text at rest (mean brightness $MEAN)"

# The window moved aside, the script edited and run again from the menu.
move_window "$WIN" 900 300
write_script again
NOTE=$(run_script)
xdotool windowfocus --sync "$NOTE" key Return
wait_gone_id "$NOTE"
wait_idle
script_windows
set -- $WINDOW_IDS
[ $# -eq 1 ] || fail "running the script again left $# text windows of it"
read -r X Y _ <<< "$(content_box "$1")"
[ "$X $Y" = "900 300" ] ||
    fail "the script run again is shown at $X, $Y, not where its window was moved (900, 300)"
# The window shows the script's new text ("again" in place of "first" on each line).
import -window "$1" "$WORK/second.png" 2>/dev/null || fail "no picture of the script window"
keep_shots
[ "$(changed_pixels "$WORK/first.png" "$WORK/second.png")" -gt 0 ] ||
    fail "the script's window shows its old text after the script was edited and run again"

quit_without_saving
expect_exit "Quit"
echo "PASS: a script's window shows its text under its note and is reused when run again"
