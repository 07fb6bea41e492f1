#!/bin/bash
# End-to-end run of the alignment window given the focus the way a person gives it, under
# openbox on a 1600 x 1200 screen, with the preference that opens the alignment window after
# a load (gAutoShowAlignWind). 1ubi opened at start brings the alignment window up by
# itself, beside its load log. 1hel and 1ejg are opened from it as a person does: a click on
# its title bar, Ctrl+O, the file's name typed into the chooser; each load brings its load
# log to front. Then, from the alignment window (a click on its title bar), Window > Toolbar
# (Ctrl+') brings the tool window to front, and later Window > Control Panel (Ctrl+,) the
# control panel; each time a click on the alignment window's title bar makes it the focused
# window again, and the pointer on a residue of the 1ejg line names it in the feedback
# strip, compared with its reference residue ("rms:"), and blinks it in the 3D view. (The
# window brought to front did not get the focus, which stayed with the alignment window: the
# click on its title bar gave it nothing new, and the pointer over it was answered as over a
# window behind: no name, no blink.)
#
#   alignment_window_focus.sh PATH/TO/ormex
set -euo pipefail

export E2E_SCREEN=1600x1200
source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
# The 3D view 880 pixels high: the alignment window has room below it for the three layers.
set_view_size 1315 880
set_pref 3.1 19 1 # gAutoShowAlignWind: the alignment window after a load
for entry in 1ubi 1hel 1ejg; do cp "$HERE/../fixtures/pdb/$entry.pdb.gz" "$WORK/$entry.pdb.gz"; done
start_wm "$WORK" || exit 1
start_on "$WORK/1ubi.pdb.gz"
ALIGN=$(wait_window '^Alignment$') || fail "loading with gAutoShowAlignWind set opened no alignment window"
wait_idle

active() { xdotool getwindowname "$(xdotool getactivewindow)"; }
# A click on the title bar of the alignment window (200 pixels left of its right end, clear
# of its buttons and of the load log over its left part, above its content), as a person
# gives a window the focus.
click_title() {
    local x y w h
    read -r x y w h <<< "$(content_box "$ALIGN")"
    xdotool mousemove $((x + w - 200)) $((y - 8)) click 1
    wait_idle
    [ "$(active)" = Alignment ] || fail "a click on its title bar did not give the alignment window the focus"
}
for entry in 1hel 1ejg; do
    click_title
    xdotool key ctrl+o
    answer_chooser "Open" "$WORK/$entry.pdb.gz"
    wait_idle
    dismiss_notes
done
[[ "$(active)" == */inputlog3.txt ]] || fail "the load log of the third load is not the focused window"
# The load log is moved off the 3D view, as a person moves it to see the structures.
move_load_log 300

# From the alignment window (a click on its title bar), Window > Toolbar (Ctrl+') and then
# Window > Control Panel (Ctrl+,) bring the tool window and the control panel to front; each
# time a click on the alignment window's title bar gives it the focus back, and the pointer
# on a residue of the 1ejg line names it and blinks it.
n=0
for key in ctrl+apostrophe ctrl+comma; do
    n=$((n + 1))
    # The fifth residue of 1ejg (the third line, top 44), then its fourth.
    x=$((265 - 10 * n))
    click_title
    xdotool key "$key"
    wait_idle
    xdotool mousemove 1590 5
    shot_idle "$GRAPHIC" "$WORK/view$n.png"
    shot_idle "$ALIGN" "$WORK/before$n.png"
    # Empty at first; later it still names the residue pointed at before.
    strip_text "before$n" > /dev/null
    click_title
    xdotool mousemove --window "$ALIGN" "$x" 49
    xdotool mousemove --window "$ALIGN" $((x + 1)) 49
    named() {
        import -window "$ALIGN" "$WORK/hover$n.png" 2>/dev/null && [ "$(strip_text "hover$n")" -gt 20 ] &&
            [ "$(changed_pixels "$WORK/before$n.strip.png" "$WORK/hover$n.strip.png")" -gt 0 ]
    }
    wait_for "after $key, the pointer on a residue of the focused alignment window named nothing in the strip" named
    blinks() {
        import -window "$GRAPHIC" "$WORK/blink$n.png" 2>/dev/null &&
            [ "$(changed_pixels "$WORK/view$n.png" "$WORK/blink$n.png")" -gt 5 ]
    }
    wait_for "after $key, the pointer on a residue of the focused alignment window blinked nothing in the 3D view" blinks
    # The residue is compared with its reference one: right of its name ("1ejg(A): PRO5", up
    # to x 100) the strip gives the rms against the residue of 1ubi in its column.
    compared=$(convert "$WORK/hover$n.strip.png" -crop "150x14+100+0" +repage -threshold 40% -negate \
        -format '%[fx:int(mean*w*h+0.5)]' info:)
    [ "$compared" -gt 20 ] || fail "after $key, the strip gives no comparison with the reference residue"
    # The pointer leaves the residue: its blink ends before the next key.
    xdotool mousemove 1590 5
    wait_idle
done
keep_shots
end_program
echo "PASS: the alignment window opened by the load answers the pointer once a click on its title bar has given it the focus back"
