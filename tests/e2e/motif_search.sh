#!/bin/bash
# End-to-end run of the 3D motif items of the Tools menu under Xvfb, looking at the screen:
# on ubiquitin (1ubi) the distance tool labels the alpha carbons of two residues; Tools >
# "Generate 3D Motif from Current Selection...." writes the motif of those two residues (the
# save chooser, then the tolerance dialog answered with OK); the label is taken away again;
# Tools > "Search 3D Motif in Current Layer..." reads the motif back and opens the hit list
# in a text window; stepping onto the hit line with the keyboard selects the hit's residues
# and labels its distance in the 3D view again.
#
#   motif_search.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
DOC="$WORK/1ubi.pdb.gz"
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$DOC"
start_on "$DOC"
LOGWIN=$(wait_window '/inputlog1\.txt$') || fail "the load log did not open"
move_window "$LOGWIN" 1000 800
find_palette

graphic_shot() {
    xdotool mousemove --window "$GRAPHIC" 5 5
    shot_idle "$GRAPHIC" "$WORK/$1.png"
}
# The distance tool labels the alpha carbons of the residue the view is centred on and of
# the next one (or takes their label away when they have one); Esc leaves the tool.
label_pair() {
    click_in "$TOOL" 160 19
    pick_middle
    key_in_view Right
    pick_middle
    key_in_view Left
    xdotool mousemove --window "$TOOL" 600 50
    key_in_view Escape
}
# Tools (the fifth title) > the item on row $1.
GENERATE_ITEM=15
SEARCH_ITEM=16
choose_tools() {
    choose_row 4 "$1"
}

key_in_view Right
graphic_shot plain
label_pair
graphic_shot labelled
[ "$(differ plain labelled)" -ge 20 ] || fail "the distance tool made no label"

# Generate: the save chooser, then the tolerance dialog (OK keeps 1.0 A).
choose_tools "$GENERATE_ITEM"
answer_chooser "Save as" "$WORK/pair.motif" ||
    fail "Tools item $GENERATE_ITEM is not the motif generation (has an item above it been added?)"
# The tolerance dialog: the program's number-entry dialog ("Enter a Number").
DLG=$(poll entry_dialog) || fail "the tolerance dialog did not appear"
shot_idle root "$WORK/tolerance.png"
xdotool windowfocus --sync "$DLG" 2>/dev/null || true
xdotool key Return
wait_file "$WORK/pair.motif" || fail "no motif file was written"
grep -q '^#SEARCH3D$' "$WORK/pair.motif" || fail "the motif file has no header"
[ "$(grep -c '^GROUP' "$WORK/pair.motif")" -eq 2 ] || fail "the motif has not two residues"
grep -q '^DIST     0  CA      1  CA ' "$WORK/pair.motif" || fail "the motif has no CA-CA distance"
grep -q '^DELTA     1     0     1     1$' "$WORK/pair.motif" || fail "the motif has no separation"

# The label goes again, so that the hit's own label can be seen.
label_pair
graphic_shot cleared
[ "$(differ plain cleared)" -le 10 ] || fail "the label stayed"

# Search: the open chooser, then the hit list in a text window.
choose_tools "$SEARCH_ITEM"
answer_chooser "Open" "$WORK/pair.motif"
HITS=$(wait_window '/search[0-9]+\.txt$') || fail "the hit list did not open in a text window"
RESULT=$(find "$WORK" -name 'search[0-9]*.txt' | head -n 1)
[ -n "$RESULT" ] || fail "no result file"
FIRST_HIT=$(grep -n '^@1ubi;' "$RESULT" | head -n 1 | cut -d: -f1)
[ -n "$FIRST_HIT" ] || fail "the search found no hit: $(cat "$RESULT")"
import -window "$HITS" "$WORK/hits.png" 2>/dev/null || fail "no screenshot of the hit list"

# Down steps through the list and applies each line reached: stop on the first hit.
xdotool windowfocus --sync "$HITS" 2>/dev/null || true
for ((i = 1; i < FIRST_HIT; i++)); do xdotool key Down; done
graphic_shot hit
[ "$(differ cleared hit)" -ge 20 ] || fail "the hit was not shown in the view"
kill -0 "$PID" 2>/dev/null || fail "the program ended"
end_program
echo "PASS: a motif generated from a label, searched, and its hit shown"
