#!/bin/bash
# End-to-end run of where the windows open, under openbox on a 1600 x 1200 screen with the
# factory settings, reading every window's place and frame from the X server:
# - three entries opened at once; their load log closed; Window > Alignment (Ctrl+L) opens
#   wholly on the screen at the height of its five lines, clear of the control panel and of
#   the 3D view's title bar (the room below the view holds three lines: it goes over the
#   view's bottom edge rather than open there cut to a line and a half); Forward delete in
#   the view removes a layer; File > Open of an entry again: its load log opens wholly on the
#   screen (it opened at y 1121, 100 pixels high, its frame ending at y 1226);
# - the view moved partly off the screen and the program quit; at the next start the view
#   comes back on the screen, and the control panel and the alignment window open where and
#   as large as they were (the panel moved across the screen, the alignment window was cut
#   to 374 pixels wide).
#
#   windows_stay_on_screen.sh PATH/TO/ormex
set -euo pipefail

export E2E_SCREEN=1600x1200
source "$(dirname "$0")/e2e_lib.bash"

start_wm_on_entries 1ubi 1hel 1ejg
PANEL=$(wait_window '^Control Panel$') || fail "the control panel did not open after the load"
LOGWIN=$(wait_window '/inputlog[0-9]+\.txt$') || fail "the load log did not open"
# Read once the window stands where it asked to be (a window just shown may first stand
# where the window manager put it).
wait_idle
expect_on_screen "$LOGWIN" "the load log of the three entries"
command_key "$LOGWIN" ctrl+w
wait_gone_id "$LOGWIN"
wait_idle

command_key "$GRAPHIC" ctrl+l
ALIGN=$(wait_window '^Alignment$') || fail "Window > Alignment showed no window"
wait_idle
expect_on_screen "$ALIGN" "the alignment window"
read -r _ _ _ align_h <<< "$(content_box "$ALIGN")"
[ "$align_h" -eq $((15 + 5 * 11 + 1)) ] ||
    fail "the alignment window opened $align_h pixels high, not the height of its five lines"
# Clear of the control panel with its frame, and of the view's title bar.
if meet "$(frame_of "$ALIGN")" "$(frame_of "$PANEL")"; then
    fail "the alignment window ($(frame_of "$ALIGN")) opened over the control panel ($(frame_of "$PANEL"))"
fi
read -r l t r _ <<< "$(frame_of "$GRAPHIC")"
read -r _ view_top _ _ <<< "$(content_box "$GRAPHIC")"
if meet "$(frame_of "$ALIGN")" "$l $t $r $view_top"; then
    fail "the alignment window ($(frame_of "$ALIGN")) covers the 3D view's title bar"
fi

# Forward delete in the view removes the current layer; then File > Open of 1ubi again.
key_in_view Delete
command_key "$GRAPHIC" ctrl+o
answer_chooser "Open" "$WORK/1ubi.pdb.gz"
wait_idle
dismiss_notes
LOGWIN=$(wait_window '/inputlog[0-9]+\.txt$') || fail "the second load's log did not open"
wait_idle
expect_on_screen "$LOGWIN" "the load log of the entry opened again"
for win in "$ALIGN" "$PANEL"; do
    expect_on_screen "$win" "$(xdotool getwindowname "$win")"
done

# The view moved partly off the screen (its right part), then Quit: the preferences keep the
# windows' places.
panel_before=$(content_box "$PANEL")
align_before=$(content_box "$ALIGN")
read -r _ _ align_width _ <<< "$align_before"
read -r _ view_y _ _ <<< "$(content_box "$GRAPHIC")"
xdotool windowmove "$GRAPHIC" 700 "$view_y"
moved_off() { local x; read -r x _ <<< "$(content_box "$GRAPHIC")"; [ "$x" -gt 300 ]; }
wait_for "the view did not move" moved_off
wait_idle
quit_without_saving
expect_exit "Quit"

# The next start on the same entry: the view is on the screen again, the side windows are
# where and as large as they were.
start_on "$WORK/1ubi.pdb.gz"
wait_idle
expect_on_screen "$GRAPHIC" "the 3D view moved back"
PANEL=$(wait_window '^Control Panel$') || fail "the control panel did not open at the next start"
ALIGN=$(wait_window '^Alignment$') || fail "the alignment window did not open at the next start"
wait_idle
panel_after=$(content_box "$PANEL")
read -r _ _ width_after _ <<< "$(content_box "$ALIGN")"
echo "control panel: $panel_before before, $panel_after after; alignment window $align_width then $width_after wide"
[ "$panel_after" = "$panel_before" ] ||
    fail "the control panel opened at $panel_after, not where it was ($panel_before)"
[ "$width_after" -eq "$align_width" ] ||
    fail "the alignment window opened $width_after pixels wide, not the $align_width it was"
expect_on_screen "$ALIGN" "the alignment window at the next start"
expect_on_screen "$PANEL" "the control panel at the next start"

keep_shots
quit_without_saving
expect_exit "Quit"
echo "PASS: the load log, the alignment window (at the height of its lines) and the control panel open wholly on the screen; after the view came back on the screen the side windows kept their places and sizes"
