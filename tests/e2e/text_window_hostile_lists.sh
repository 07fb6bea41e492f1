#!/bin/bash
# End-to-end run under Xvfb of hostile lists opened as a person opens a text file (Option-click
# on the tool window's text icon, the list's name typed into the chooser), on ubiquitin:
# - a fragment list whose first line is "#FRAGMENTS -1 5" (a start before the first group;
#   cast round to 2^32 - 1 it would make a click read the group table far past its end): a
#   note refuses it, no text window opens, and the program goes on;
# - a domain list whose line names groups 0 to 65537 (cut to 16 bits it would select groups 0
#   to 1): its window opens, a click on that line shows a note, and once the note is answered
#   the 3D view is as before (nothing selected);
# then the program quits normally.
#
#   text_window_hostile_lists.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
printf '#FRAGMENTS -1 5 \nMQIFV mismatch: 0 In:   10 Out:    5 Score:    5.00     0     1     2     0     1\n' \
    > "$WORK/fragments.txt"
printf '#DOMAIN\n    0 65537     100.0     200.0  0.500000\n' > "$WORK/domains.txt"
start_wm "$WORK" || exit 1
start_on "$WORK/1ubi.pdb.gz"
move_load_log 700

# Option-click on the text icon of the tool window, the file $1 chosen.
open_text() {
    click_text_icon --option
    answer_chooser "Open a text file" "$1"
}
# The note on screen is answered; the program must still be running.
answer_note() {
    answer_alert '^Note$' Return "no note $1"
    kill -0 "$PID" 2>/dev/null || fail "the program ended after the note $1"
}

# --- The fragment list is refused when it opens.
open_text "$WORK/fragments.txt"
answer_note "refused the fragment list"
wait_idle
no_window 'fragments\.txt$' || fail "the refused fragment list opened in a text window"

# --- A click on the domain list's line is refused; the view does not change.
xdotool windowraise "$GRAPHIC"
shot_view "$WORK/before.png"
open_text "$WORK/domains.txt"
LIST=$(wait_window '/domains\.txt$') || fail "the domain list did not open in a text window"
xdotool windowraise "$LIST"
wait_idle
click_in "$LIST" 60 15
answer_note "refused the domain line"
xdotool windowraise "$GRAPHIC"
shot_view "$WORK/after.png"
[ "$(differ before after)" -lt 50 ] || fail "the refused domain line changed the view"
expect_no_note "the refusals"

quit_without_saving
expect_exit "Quit"
echo "PASS: a fragment list starting at -1 is refused when it opens and a domain line beyond the"
echo "      layer's groups when it is clicked, each with a note; the program goes on"
