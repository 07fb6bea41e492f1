#!/bin/bash
# End-to-end run under Xvfb, looking at the screen, of a file of several models and of Edit >
# Create Merged Layer from Selection: opening a three-model NMR entry shows the models dialog,
# where a word is refused with a note and 3 is taken; the three models load as layers. With
# every group of every layer selected (Shift with Select > All), Edit > Create Merged Layer
# from Selection (by layer) loads the merged structure as a new, current layer, whose name
# the graphic window's title shows.
#
#   models_and_merge.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/pdb/1s40_models1-3.pdb.gz" "$WORK/1s40.pdb.gz"
launch_models "$WORK/1s40.pdb.gz"
import -window root "$WORK/dialog.png" 2>/dev/null || fail "no screenshot"
type_models "$MODELS" many
NOTE=$(wait_window '^Note$') || fail "a word was taken as a number of models"
wait_idle "$NOTE"
xdotool windowfocus --sync "$NOTE" key Return
wait_gone_id "$NOTE"
wait_idle "$MODELS"
type_models "$MODELS" 3
wait_view
TITLE=$(xdotool getwindowname "$GRAPHIC")
echo "after the load: $TITLE"

# Select (the third title) > All (row 2) chosen with Shift held: every layer.
choose_row --shift 2 2
wait_idle
# Edit (the second title) > Create Merged Layer from Selection (by layer) (row 7).
choose_row 1 7
dismiss_notes
MERGED=$(xdotool getwindowname "$GRAPHIC")
echo "after the merge: $MERGED"
[[ "$MERGED" == _merge_* ]] || fail "the merged layer is not the current layer (title \"$MERGED\")"
[ -s "$(find "$WORK" -name _merge_.pdb | head -n 1)" ] || fail "no merged file was written"
MODELS=$(grep -c '^ATOM' "$(find "$WORK" -name _merge_.pdb | head -n 1)")
ONE=$(zcat "$WORK/1s40.pdb.gz" | awk '/^ENDMDL/ { done = 1 } !done && /^ATOM/ { n++ } END { print n }')
echo "merged file: $MODELS atoms; one model: $ONE"
# Every atom read is in it (the loader may add atoms a model lacks, such as a terminal oxygen).
[ "$MODELS" -ge $((3 * ONE)) ] || fail "the merged file does not hold the three models' atoms"

kill -0 "$PID" 2>/dev/null || fail "the program ended"
quit_without_saving
expect_exit "Quit"
echo "PASS: the models dialog reads three models and Edit merges them into a new layer"
