#!/bin/bash
# End-to-end run of the settings dialogs of the Prefs menu opened with the mouse under
# openbox, as a person does it: each dialog is chosen in the menu with a click, and the
# first Return typed then (the pointer and the keyboard left where the click left them)
# presses the dialog's default button and closes it, as it does when the dialog was opened
# with Ctrl+Y; it does not move the keyboard from one number field to the next.
#
#   prefs_return_from_menu.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

start_wm_on_entries 1ubi
move_load_log 800

# Rows of the Prefs menu (the ninth title; separators are no rows): Loading Protein (6),
# Real Time Display (7), Rock and Roll (8), Labels (9), Ribbons (11), Surfaces (12),
# H-Bond Detection Parameters (16), 3D Rendering (21) and Display (23).
failed=""
has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
for row in 6 7 8 9 11 12 16 21 23; do
    find_windows '.'
    before=" $WINDOW_IDS "
    choose_row 8 "$row"
    new_window() {
        local id
        find_windows '.'
        for id in $WINDOW_IDS; do
            case "$before" in *" $id "*) ;; *) echo "$id"; return 0 ;; esac
        done
        return 1
    }
    DIALOG=$(poll new_window) || fail "row $row of the Prefs menu opened no dialog"
    TITLE=$(xdotool getwindowname "$DIALOG")
    wait_idle "$DIALOG"
    # A person sees the dialog come up active (it takes the keyboard once shown; on a busy
    # machine openbox may pass the focus a moment later) and then types Return.
    poll has_keyboard "$DIALOG" || fail "\"$TITLE\" (row $row) never took the keyboard"
    nap 0.3
    xdotool key Return
    wait_idle
    # The close may be drawn a moment after the program comes to rest on a loaded machine: a
    # dialog the Return pressed nothing in stays open whatever the wait.
    if poll window_closed "$DIALOG"; then
        echo "\"$TITLE\" (row $row): one Return closed it"
    else
        echo "\"$TITLE\" (row $row): still open after one Return"
        failed="$failed \"$TITLE\""
        xdotool windowfocus --sync "$DIALOG" key Escape 2>/dev/null || true
        wait_gone_id "$DIALOG"
    fi
    dismiss_notes
done
[ -z "$failed" ] || fail "one Return did not press the default button of:$failed"

quit_without_saving
expect_exit "Quit"
echo "PASS: one Return presses the default button of each settings dialog opened with the mouse"
