#!/bin/bash
# End-to-end run of the alignment window as layers come and go, under openbox on a
# 1600 x 1200 screen (the 3D view made 880 pixels high, so that the window has room for all
# its lines below it): 1ubi, 1hel and 1ejg are opened and Window > Alignment (Ctrl+L) shows
# their three lines, the letters of the last one whole above the scroll bar (the hook of
# the "j" and the tail of the "g" of "1ejg"). The pointer on a residue of each line names it
# in the feedback strip and blinks it in the 3D view. Forward delete in the window removes
# the current layer (1ejg): the window is the one a new window on the two layers left is (no
# third line left behind, its height cut), and File > Close with the alignment window in
# front closes that window and removes no layer. 1ejg opened again (File > Open) gets its
# line back, which answers the pointer as before; File > Close in the 3D view removes it
# again and the window follows.
#
#   alignment_window_layers.sh PATH/TO/ormex
set -euo pipefail

export E2E_SCREEN=1600x1200
source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
set_view_size 1315 880
for entry in 1ubi 1hel 1ejg; do cp "$HERE/../fixtures/pdb/$entry.pdb.gz" "$WORK/$entry.pdb.gz"; done
start_wm "$WORK" || exit 1
start_on "$WORK/1ubi.pdb.gz" "$WORK/1hel.pdb.gz" "$WORK/1ejg.pdb.gz"
command_key "$GRAPHIC" ctrl+l
ALIGN=$(wait_window '^Alignment$') || fail "Window > Alignment showed no window"
wait_idle

LINE=11 # the height of a line; the strip with the scroll bar is the last 15 pixels
height() { align_height; }
height_is() { align_height_is "$1"; }
# A picture of the alignment window, the pointer moved off it.
shot() {
    xdotool mousemove 1590 5 2>/dev/null || true
    shot_idle "$ALIGN" "$WORK/$1.png"
}
LAST_HOVER=""
# Points at the first residue of the line whose top is $1 and waits until the strip names
# something and the 3D view blinks; the window's picture in $WORK/$2.png.
hover_line() {
    local top=$1 name=$2
    xdotool mousemove 1590 5 2>/dev/null || true
    shot_idle "$GRAPHIC" "$WORK/$name.view.png"
    # The window given the focus, as a click on its title bar gives it.
    xdotool windowactivate --sync "$ALIGN" 2>/dev/null || true
    xdotool mousemove --window "$ALIGN" 215 $((top + 5))
    xdotool mousemove --window "$ALIGN" 216 $((top + 5))
    # The strip keeps the last residue named when the pointer leaves the window: it names
    # this line's residue once it shows something else than it did for the line before (every
    # line pointed at names another residue than the one pointed at before it).
    named() {
        import -window "$ALIGN" "$WORK/$name.png" 2>/dev/null && [ "$(strip_text "$name")" -gt 20 ] &&
            { [ -z "$LAST_HOVER" ] ||
                [ "$(changed_pixels "$WORK/$LAST_HOVER.strip.png" "$WORK/$name.strip.png")" -gt 0 ]; }
    }
    wait_for "the pointer on the line at $top named nothing new in the strip" named
    LAST_HOVER=$name
    blinks() {
        import -window "$GRAPHIC" "$WORK/$name.blink.png" 2>/dev/null &&
            [ "$(changed_pixels "$WORK/$name.view.png" "$WORK/$name.blink.png")" -gt 5 ]
    }
    wait_for "the pointer on the line at $top blinked nothing in the 3D view" blinks
}

# Three layers: a blank line and a rule, then 1ubi, 1hel and 1ejg (current, its name red).
shot three
[ "$(height)" -eq $((15 + 5 * LINE + 1)) ] ||
    fail "the window is $(height) pixels high for five lines and the room below the last"
# The hook of the "j" and the tail of the "g" of "1ejg" (x 18 to 50) reach the row below
# the last line, above the strip: red pixels there.
red_below=$(convert "$WORK/three.png" -crop "40x1+15+$((5 * LINE))" +repage -fx "$(hue_fx red)" \
    -format '%[fx:int(mean*w*h+0.5)]' info:)
[ "$red_below" -ge 3 ] || fail "the bottoms of the last line's letters are cut ($red_below red pixels below it)"

# The pointer on each line names its residue.
hover_line 22 ubi
hover_line 33 hel
hover_line 44 ejg
for pair in "ubi hel" "hel ejg"; do
    read -r a b <<< "$pair"
    [ "$(changed_pixels "$WORK/$a.strip.png" "$WORK/$b.strip.png")" -gt 0 ] ||
        fail "the strip says the same for the lines of 1$a and 1$b"
done

# Forward delete in the alignment window removes the current layer, 1ejg.
xdotool windowfocus --sync "$ALIGN" 2>/dev/null || true
xdotool key Delete
wait_for "Forward delete left the window $(height) pixels high" height_is $((15 + 4 * LINE + 1))
shot two
hover_line 22 ubi2
hover_line 33 hel2

# File > Close with the alignment window in front closes that window; no layer goes: the
# window made again shows the same two lines as the one that followed.
reopen_alignment_window
[ "$(height)" -eq $((15 + 4 * LINE + 1)) ] || fail "File > Close removed a layer: the window is $(height) pixels high"
shot fresh
w=$(( $(identify -format '%w' "$WORK/two.png") < $(identify -format '%w' "$WORK/fresh.png") ?
    $(identify -format '%w' "$WORK/two.png") : $(identify -format '%w' "$WORK/fresh.png") ))
for f in two fresh; do convert "$WORK/$f.png" -crop "$((w - 15))x$((4 * LINE + 1))+0+0" +repage "$WORK/$f.lines.png"; done
[ "$(changed_pixels "$WORK/two.lines.png" "$WORK/fresh.lines.png")" -eq 0 ] ||
    fail "the window after Forward delete is not the one a new window on the two layers shows"

# File > Open brings 1ejg back: its line comes back and names its residue as before.
command_key "$GRAPHIC" ctrl+o
answer_chooser "Open" "$WORK/1ejg.pdb.gz"
wait_idle
dismiss_notes
wait_for "the window did not grow for the layer opened" height_is $((15 + 5 * LINE + 1))
# The new load log opens in front, over the left of the view: the view is brought forward,
# as at the start, so that its blink can be seen.
xdotool windowraise "$GRAPHIC"
hover_line 44 ejg2
[ "$(changed_pixels "$WORK/ejg.strip.png" "$WORK/ejg2.strip.png")" -eq 0 ] ||
    fail "the strip does not name the residue of the layer opened again as before"

# File > Close (Ctrl+W) in the 3D view removes the current layer, 1ejg again.
xdotool windowraise "$GRAPHIC"
command_key "$GRAPHIC" ctrl+w
wait_for "File > Close in the 3D view left the window $(height) pixels high" height_is $((15 + 4 * LINE + 1))
keep_shots
end_program
echo "PASS: the alignment window shows the layers there are after Forward delete, File > Close and File > Open, its last line whole; every line answers the pointer"
