#!/bin/bash
# End-to-end run of menu choices made while the splash window ("About Ormex") shows, under
# openbox, as a person makes them: the program starts without a document, the start chooser
# is cancelled with Esc, and with the splash up File > the first recent file (1ubi) is chosen
# with the pointer: the splash closes and the file opens. Then Help > About Ormex shows the
# splash again over the document, and Ctrl+O typed into it closes it and opens the open
# chooser. A choice is never lost because the splash was in front when it was made.
#
#   splash_menu_choice.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
# The list of recent files holds 1ubi (a structure file, 'P'): the File menu's first recent
# item (row 18).
printf 'MP%s\n0 0\n' "$WORK/1ubi.pdb.gz" > "$WORK/usrstuff/recfiles.ini"
start_wm "$WORK" || exit 1
start_empty

# The pointer rests on the File title from the start: the press that opens the menu does not
# move it, so the splash (which closes when the pointer moves) stays up until the choice.
eval "$(xdotool getwindowgeometry --shell "$BAR" | grep -E '^(X|Y)=')"
xdotool mousemove $((X + 18)) $((Y + 14))
chooser Open > /dev/null
xdotool key Escape
SPLASH=$(wait_window '^About Ormex$') || fail "no splash window after the start chooser was cancelled"
wait_idle

# 1. File > the first recent file, chosen with the pointer while the splash shows.
open_file_menu
window_id '^About Ormex$' > /dev/null || fail "the splash closed before the choice: the run chose nothing over it"
read -r _ _ MX MY <<< "$MENU"
xdotool mousemove $((MX + 30)) $((MY + 1 + MENU_ROW_HEIGHT * 17 + MENU_ROW_HEIGHT / 2))
wait_idle
import -window root "$WORK/menu.png" 2>/dev/null || true
xdotool click 1
wait_for "the menu did not close after the click on the recent file" no_menu_open
GRAPHIC=$(wait_window ' x [0-9]+ \)$') ||
    fail "File > the recent file chosen while the splash showed opened nothing"
wait_gone '^About Ormex$' "the splash stayed up after the menu choice"
expect_load_log 1
[[ "$(xdotool getwindowname "$GRAPHIC")" == 1ubi* ]] ||
    fail "the window that opened is \"$(xdotool getwindowname "$GRAPHIC")\", not 1ubi's view"
find_palette

# 2. Help (the twelfth title) > About Ormex (row 1): the splash over the document; the
# pointer stays where the menu was, and Ctrl+O typed into the splash opens the open chooser.
choose_row 11 1
SPLASH=$(wait_window '^About Ormex$') || fail "Help > About Ormex showed no splash window"
wait_idle
command_key "$SPLASH" ctrl+o
answer_alert '^Open$' Escape "Ctrl+O typed into the splash opened no chooser"
wait_gone '^About Ormex$' "the splash stayed up after Ctrl+O"

keep_shots
quit_without_saving
expect_exit "Quit"
echo "PASS: a menu choice made while the splash shows, by the pointer or by a command key, closes the splash and is carried out"
