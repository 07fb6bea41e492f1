#!/bin/bash
# End-to-end run of the opening heights of text windows and Layers Info under openbox on a
# 1600 x 1200 screen with the factory preferences, four copies of ubiquitin loaded and the
# alignment window open at the screen's bottom. Help > Scripting Language (182 lines) opens
# as tall as the screen lets a text window be (10 pixels a line and 50 more, at most the
# screen's height less 90: 1110 pixels and the horizontal bar) wherever a place has room for
# it, cut only as much as the other windows make it, never to the few lines below where its
# slot last stood: opened, moved by the user to the screen's bottom, closed and opened again,
# it is as tall as the first time. Layers Info (Ctrl+I) opens at the height of its four rows
# and takes the height of the layers there are as they go (Forward delete in the 3D view) and
# come (File > Open).
#
#   windows_open_readable.sh PATH/TO/ormex
set -euo pipefail

export E2E_SCREEN=1600x1200
source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
start_on_four_ubiquitins_aligned
# The load log names the four files by their full paths and opens as wide as they are long: a
# long temporary folder makes it span the screen, and the help then rightly opens below it.
# Closed (File > Close, row 10, with the log in front), it leaves the places to the windows
# this run is about, whatever the folder's name.
LOAD_LOG=$(poll new_load_log) || fail "the load log did not open"
xdotool windowactivate --sync "$LOAD_LOG" 2>/dev/null || true
wait_idle
choose_row 0 10
wait_gone_id "$LOAD_LOG"
wait_idle

# The content height of the window $1.
height_of() { local h; read -r _ _ _ h <<< "$(content_box "$1")"; echo "$h"; }
# The title bar of the window $1: its frame above the content.
title_bar_of() {
    local l t r _b
    read -r l t r _b <<< "$(frame_of "$1")"
    read -r _ Y _ _ <<< "$(content_box "$1")"
    echo "$l $t $r $Y"
}
# Help (the twelfth title) > Scripting Language (row 11): the window is on the screen, tall
# (no place has room for the 1110 pixels of text it asks for and its bar; the tallest lies
# over the 3D view between its title bar and the alignment window's, 939 pixels, and at least
# 900 are asked), and covers neither the tool window nor a title bar; sets HELP.
open_help() {
    choose_row 11 11
    HELP=$(wait_window 'ScriptingLanguage\.hlp$') || fail "Help > Scripting Language showed no text"
    wait_idle
    echo "$1: the help's content $(content_box "$HELP")"
    expect_on_screen "$HELP" "the scripting help ($1)"
    [ "$(height_of "$HELP")" -ge 900 ] ||
        fail "the scripting help ($1) opens $(height_of "$HELP") pixels high, not as tall as the screen lets it be"
    if meet "$(frame_of "$HELP")" "$(frame_of "$TOOL")"; then fail "the scripting help ($1) covers the tool window"; fi
    local other
    for other in "$GRAPHIC" "$ALIGN"; do
        if meet "$(frame_of "$HELP")" "$(title_bar_of "$other")"; then
            fail "the scripting help ($1) covers the title bar of \"$(xdotool getwindowname "$other")\""
        fi
    done
}

# 1. The help, opened with the alignment window at the screen's bottom.
open_help "first"
# 2. The user moves it down to the screen's bottom and closes it (File > Close, row 10, with
# the window in front); opened again in the same slot it is as tall as before.
move_window "$HELP" 700 1076
xdotool windowactivate --sync "$HELP" 2>/dev/null || true
wait_idle
choose_row 0 10
wait_gone 'ScriptingLanguage\.hlp$' "File > Close with the help in front left it open"
wait_idle
open_help "again"

# 3. Layers Info: four rows, then the rows of the layers there are.
command_key "$GRAPHIC" ctrl+i
LAYERS=$(wait_window '^Layers Info$') || fail "Window > Layers Info showed no window"
wait_idle
[ "$(height_of "$LAYERS")" -eq $((4 * 12 + 22)) ] ||
    fail "Layers Info opens $(height_of "$LAYERS") pixels high for four layers, not 70"
layers_height_is() { [ "$(height_of "$LAYERS")" -eq "$1" ]; }
for left in 3 2 1; do
    key_in_view Delete
    wait_for "with $left layers left Layers Info is $(height_of "$LAYERS") pixels high, not $((left * 12 + 22))" \
        layers_height_is $((left * 12 + 22))
done
command_key "$GRAPHIC" ctrl+o
answer_chooser "Open" "$WORK/ubi2.pdb.gz"
wait_idle
dismiss_notes
wait_for "with two layers again Layers Info is $(height_of "$LAYERS") pixels high, not 46" layers_height_is 46
shot_idle "$LAYERS" "$WORK/layers.png"

keep_shots
end_program
echo "PASS: the scripting help opens as tall as the screen lets it, also in a slot moved to the screen's bottom; Layers Info takes the height of the layers there are"
