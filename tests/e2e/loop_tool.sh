#!/bin/bash
# End-to-end run of the loop tool under Xvfb, looking at the screen, on lysozyme (1hel
# without its waters): Build > Scan Loop Database... asks for the first anchor; the right
# arrow centres the view on a residue and the click in the middle of the view picks it,
# then the second anchor five residues on; the list of the loops found opens in a text
# window ("_loops_1"); a click on one of its lines applies that loop, and the view changes
# where the loop is. The Build menu is walked with the keyboard from its first item (Build
# Loop..., then Scan Loop Database...).
#
#   loop_tool.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
DOC="$WORK/1hel_dry.pdb"
zcat "$HERE/../fixtures/pdb/1hel.pdb.gz" | grep -v ' HOH ' > "$DOC"
start_on "$DOC"

move_load_log 800

tool_shot() { shot_idle "$TOOL" "$WORK/$1.png"; }
# The width of the red text of the tool window's strip (its rows 39 to 51).
strip_width() {
    convert "$WORK/$1.png" -crop "x12+0+39" +repage -fuzz 25% -fill black +opaque red \
        -fill white -opaque red -trim -format '%w' info: 2>/dev/null || echo 0
}

# ---------------------------------------------------------------- the anchors
for _ in $(seq 1 13); do key_in_view Right; done
choose_menu 3 2 # Build > Scan Loop Database...
tool_shot prompt1
[ "$(strip_width prompt1)" -ge 100 ] || fail "the loop tool did not ask for the first anchor"
pick_middle
tool_shot prompt2
[ "$(strip_width prompt2)" -ge 100 ] || fail "the loop tool did not ask for the second anchor"
for _ in 1 2 3 4 5; do key_in_view Right; done
pick_middle

# ---------------------------------------------------------------- the list and a click
LIST=$(wait_window '/_loops_1$') || fail "the list of loops did not open in a text window"
expect_no_note "the database search"
move_window "$LIST" 0 0
xdotool windowraise "$LIST"
shot_idle "$LIST" "$WORK/list.png"
[ "$(convert "$WORK/list.png" -threshold 50% -negate -format '%[fx:int(mean*w*h+0.5)]' info:)" -ge 200 ] ||
    fail "the list window shows no text"
# The view is brought forward for its pictures, the list for the click.
view_shot() {
    xdotool windowraise "$GRAPHIC"
    shot_view "$WORK/$1.png"
}
view_shot before
xdotool windowraise "$LIST"
# The header takes the first four rows of ten pixels; the third line of loops below it.
click_in "$LIST" 60 65
view_shot after
CHANGED=$(differ before after)
echo "applying a loop changed $CHANGED pixels"
[ "$CHANGED" -ge 40 ] || fail "clicking a line of the list did not move the loop"
expect_no_note "applying a loop"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

end_program
echo "PASS: a loop found between two picked anchors and applied from its list"
