#!/bin/bash
# End-to-end run of the front window under openbox, as a person works: the Ramachandran
# plot, moved over the 3D view, is clicked to bring it to the front; a save chooser (File >
# Save > Sequence (FASTA)...) is answered, and a settings dialog (Prefs > Labels...) is
# cancelled with Esc. After each closes the plot is in front again, as it was: it has the
# keyboard and the screen shows it over the view (the view is not raised above it).
#
#   front_after_chooser.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

start_wm_on_entries 1ubi
move_load_log 800

command_key "$GRAPHIC" ctrl+r
PLOT=$(wait_window '^Ramachandran Plot$') || fail "Window > Ramachandran Plot opened no window"
# The plot over the middle of the view, clicked (on its frame's title bar) to the front.
read -r GX GY _ <<< "$(content_box "$GRAPHIC")"
move_window "$PLOT" $((GX + 60)) $((GY + 60))
read -r l t r _ <<< "$(frame_of "$PLOT")"
xdotool mousemove $(((l + r) / 2)) $((t + 5)) click 1
wait_idle
read -r X Y W H <<< "$(content_box "$PLOT")"
plot_on_screen() { import -window root -crop "${W}x$H+$X+$Y" +repage "$1" 2>/dev/null || fail "no screenshot"; }
plot_on_screen "$WORK/plot_front.png"
[ "$(xdotool getactivewindow)" = "$PLOT" ] || fail "the plot clicked did not come to the front"

# Whether the plot is in front, as it was before $1 (a name for the message).
expect_plot_in_front() {
    wait_idle
    plot_on_screen "$WORK/plot_after.png"
    local active diff
    active=$(xdotool getactivewindow 2>/dev/null || true)
    diff=$(changed_pixels "$WORK/plot_front.png" "$WORK/plot_after.png")
    cp "$WORK/plot_after.png" "$WORK/plot_after_$2.png"
    keep_shots
    [ "$diff" -eq 0 ] ||
        fail "after $1 the plot's place on the screen shows another window ($diff pixels differ): the front window changed"
    [ "$active" = "$PLOT" ] ||
        fail "after $1 the window in front is \"$(xdotool getwindowname "$active" 2>/dev/null)\" ($active; bar $BAR, tool $TOOL), not the plot"
}

# File (the first title) > Save (row 15) > Sequence (FASTA)... (row 7), answered.
choose_row 0 15 7
answer_chooser "Save as" "$WORK/ubiquitin.fasta"
wait_file "$WORK/ubiquitin.fasta" || fail "Save > Sequence (FASTA) wrote nothing"
expect_plot_in_front "the save chooser closed" chooser

# Prefs (the ninth title) > Labels... (row 9), cancelled with Esc.
choose_row 8 9
DIALOG=$(wait_window '^Labels') || fail "Prefs > Labels... opened no dialog"
wait_idle "$DIALOG"
xdotool key Escape
wait_gone_id "$DIALOG"
expect_plot_in_front "the settings dialog was cancelled" dialog

quit_without_saving
expect_exit "Quit"
echo "PASS: the window in front before a chooser or a dialog is in front after it"
