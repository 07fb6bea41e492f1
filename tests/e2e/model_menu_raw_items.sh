#!/bin/bash
# End-to-end run under Xvfb with openbox, looking at the screen, of the two modelling-menu
# items that build nothing from the raw sequence: the template cytochrome c d1m60a_ opens
# from the command line, KeldaModel > Load Raw Sequence from Amino Acids... loads the yeast
# cytochrome c sequence through the chooser and Fit > Fit Raw Sequence aligns it onto the
# template. Then KeldaModel > Build Preliminary Model for Raw Sequence... is drawn disabled
# (no black text in its row, where the rows of the enabled items below it have some) and a
# click on it does nothing: no loop-options dialog, no note, the 3D view as it was.
# KeldaModel > Save Optimize Model Job... shows the note "In development" (its text read by
# its picture against the same text drawn by the program's own desktop back end) and asks
# for no file; after OK the view is as it was.
#
#   model_menu_raw_items.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/modelbuild/d1m60a_.pdb.gz" "$WORK/d1m60a_.pdb.gz"
cp "$HERE/../fixtures/sequences/cyc_yeast.fasta" "$WORK/cyc_yeast.fasta"
start_wm "$WORK" || exit 1
start_on --log 1 "$WORK/d1m60a_.pdb.gz"

# KeldaModel (title 9) > Load Raw Sequence from Amino Acids... (row 1): the chooser.
choose_row 9 1
answer_chooser "Open" "$WORK/cyc_yeast.fasta"
wait_gone '^Open$' "the chooser did not close"
dismiss_notes
find_palette
# Fit (title 5) > Fit Raw Sequence (row 1).
choose_row 5 1
dismiss_notes
shot_view "$WORK/fitted.png"

# The KeldaModel menu open: rows 16 (Build Preliminary Model for Raw Sequence...), 17 (Build
# Preliminary Model for Selected Layers...) and 18 (Save Optimize Model Job...).
open_title 9
read -r MW _ MX MY <<< "$MENU"
wait_idle
import -window root "$WORK/menu_open.png" 2>/dev/null || fail "no screenshot of the menu"
# The black pixels (text of an enabled item) of row $1 of the open menu.
row_ink() {
    convert "$WORK/menu_open.png" \
        -crop "$((MW - 8))x$((MENU_ROW_HEIGHT - 4))+$((MX + 4))+$((MY + 3 + MENU_ROW_HEIGHT * ($1 - 1)))" \
        +repage -colorspace Gray -threshold 25% -negate -format '%[fx:int(mean*w*h+0.5)]' info:
}
RAW=$(row_ink 16)
SELECTED=$(row_ink 17)
JOB=$(row_ink 18)
echo "black pixels: row 16 $RAW, row 17 $SELECTED, row 18 $JOB"
[ "$SELECTED" -gt 30 ] && [ "$JOB" -gt 30 ] ||
    fail "the enabled rows 17 and 18 show no black text ($SELECTED, $JOB pixels): the rows are not read"
[ "$RAW" -eq 0 ] ||
    fail "Build Preliminary Model for Raw Sequence... is drawn enabled ($RAW black pixels in its row)"

# A click on it, as a person tries: nothing happens; the menu is closed with Escape when the
# click left it open.
xdotool mousemove $((MX + 30)) $((MY + 1 + MENU_ROW_HEIGHT * 15 + MENU_ROW_HEIGHT / 2))
wait_idle
xdotool click 1
wait_idle
if ! no_menu_open; then
    xdotool key Escape
    wait_for "the menus did not close after Escape" no_menu_open
fi
dismiss_model_building() { window_id '^Model Building$' > /dev/null; }
! dismiss_model_building || fail "the disabled item opened the loop options of the model builder"
expect_no_note "a click on Build Preliminary Model for Raw Sequence..."
shot_view "$WORK/after_raw.png"
[ "$(changed_pixels "$WORK/fitted.png" "$WORK/after_raw.png")" -eq 0 ] ||
    fail "the 3D view changed after a click on the disabled item"

# KeldaModel > Save Optimize Model Job... (row 18): the note "In development", no chooser.
choose_row 9 18
NOTE=$(wait_window '^Note$') || fail "Save Optimize Model Job... showed no note"
shot_idle "$NOTE" "$WORK/note.png"
no_window '^Save as$' || fail "Save Optimize Model Job... asked where to save"
eval "$(xdotool getwindowgeometry --shell "$NOTE")"
NOTE_W=$WIDTH
NOTE_H=$HEIGHT
# The note's text: 16 pixels in from the sides, 12 from the top.
TEXT="$((NOTE_W - 32)) 20 16 12"
crop_band "$WORK/note.png" "$WORK/note_text.png" "$TEXT"
helper_band expected "In development" "$TEXT" "$NOTE_W" "$NOTE_H"
helper_band other "In Development" "$TEXT" "$NOTE_W" "$NOTE_H"
keep_shots
[ "$(changed_pixels "$WORK/expected.png" "$WORK/other.png")" -gt 0 ] ||
    fail "the helper draws both texts alike: the comparison reads nothing"
DIFF=$(changed_pixels "$WORK/note_text.png" "$WORK/expected.png")
[ "$DIFF" -eq 0 ] || fail "the note does not say \"In development\" ($DIFF pixels differ)"
xdotool windowfocus --sync "$NOTE" key Return
wait_gone_id "$NOTE"
expect_no_note "the note of Save Optimize Model Job..."
no_window '^Save as$' || fail "a chooser opened after the note"
shot_view "$WORK/after_job.png"
[ "$(changed_pixels "$WORK/fitted.png" "$WORK/after_job.png")" -eq 0 ] ||
    fail "the 3D view changed after Save Optimize Model Job..."

kill -0 "$PID" 2>/dev/null || fail "the program ended"
quit_without_saving
expect_exit "Quit"
echo "PASS: the raw sequence's preliminary model is never offered and the optimisation job is in development"
