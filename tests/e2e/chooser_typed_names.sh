#!/bin/bash
# End-to-end run under Xvfb of names typed into the file choosers, as a person types them
# (a key at a time, into the name field as the chooser opens it), in a folder where no file
# begins with the first letter typed (where the chooser's completion does not move the
# cursor): the name selected in a save chooser is typed over; after a double click into a
# subfolder the keyboard is back in the name field, and the name typed at once (no click
# into the field) is saved in that subfolder, not in the program's working folder; so after
# a double click on "../" back into the working folder; saving over a file asks first, and
# Cancel keeps the file; an open chooser takes a full path typed into it as it is. Each case
# looks at the file written or at the layer opened.
#
#   chooser_typed_names.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
# The program's working folder, where its choosers open: no name in it begins with "o".
mkdir -p "$WORK/x/sub"
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/x/1ubi.pdb.gz"
start_wm "$WORK" || exit 1
LAUNCH_DIR="$WORK/x" start_on "$WORK/x/1ubi.pdb.gz"
ATOMS=$(zcat "$WORK/x/1ubi.pdb.gz" | grep -c '^ATOM')

# Types $2 into the chooser $1 at a person's pace, each key once the chooser has taken the
# one before; then Return.
type_name() {
    xdotool type --delay 120 "$2"
    wait_idle "$1"
    import -window "$1" "$WORK/typed_$3.png" 2>/dev/null || true
    [ -z "${ORMEX_E2E_SHOTS:-}" ] || cp "$WORK/typed_$3.png" "$ORMEX_E2E_SHOTS"/
    xdotool key Return
}
# What files the run has written where, for the messages.
written() { find "$WORK/x" -newer "$WORK/x/1ubi.pdb.gz" -type f | sed "s|^$WORK/||" | tr '\n' ' '; }

# 1. File > Save > Pov-Ray Scene... (row 15 of the Save submenu, row 15 of File): the chooser
# opens with the layer's name selected, and the name typed takes its place.
choose_row 0 15 15
POV=$(chooser "Save the POV-Ray scene as")
type_name "$POV" "o_1ubi.pov" pov
wait_gone '^Save the POV-Ray scene as$' "the POV-Ray chooser did not close"
wait_file "$WORK/x/o_1ubi.pov" || fail "no scene o_1ubi.pov in the chooser's folder; written: $(written)"
grep -q camera "$WORK/x/o_1ubi.pov" || fail "o_1ubi.pov holds no scene"

# 2. File > Save > Current Layer... (Ctrl+S): a double click on "sub/" (the second row of
# the list: "../" is the first) moves the chooser into the subfolder and leaves the keyboard
# in the name field: the name typed next, without a click into the field, is saved there.
# A double click on the list's row $2 in the chooser $1, the pointer left where it clicked.
double_click_row() {
    xdotool mousemove --window "$1" 60 $((55 + 19 * ($2 - 1))) click --repeat 2 --delay 80 1
    wait_idle "$1"
}
command_key "$GRAPHIC" ctrl+s
SAVE=$(chooser "Save as")
double_click_row "$SAVE" 2
type_name "$SAVE" "o_1ubi.pdb" save
wait_gone '^Save as$' "the save chooser did not close"
wait_file "$WORK/x/sub/o_1ubi.pdb" ||
    fail "no o_1ubi.pdb in the folder the chooser showed (x/sub); written: $(written)"
SAVED=$(grep -c '^ATOM' "$WORK/x/sub/o_1ubi.pdb" || true)
[ "$SAVED" -eq "$ATOMS" ] || fail "o_1ubi.pdb holds $SAVED atoms of the layer's $ATOMS"

# 3. Into "sub/" and back by a double click on "../": the name typed next is saved in the
# working folder.
command_key "$GRAPHIC" ctrl+s
SAVE=$(chooser "Save as")
double_click_row "$SAVE" 2
double_click_row "$SAVE" 1
type_name "$SAVE" "p_1ubi.pdb" parent
wait_gone '^Save as$' "the save chooser did not close after the move back"
wait_file "$WORK/x/p_1ubi.pdb" ||
    fail "no p_1ubi.pdb in the folder the chooser showed (x); written: $(written)"

# 4. The same name as in 2: the chooser asks before replacing the file, and Cancel keeps it.
echo "REMARK   kept" >> "$WORK/x/sub/o_1ubi.pdb"
command_key "$GRAPHIC" ctrl+s
SAVE=$(chooser "Save as")
double_click_row "$SAVE" 2
type_name "$SAVE" "o_1ubi.pdb" again
answer_alert '^Replace File$' Escape "saving over o_1ubi.pdb did not ask first"
wait_idle
grep -q '^REMARK   kept' "$WORK/x/sub/o_1ubi.pdb" || fail "Cancel did not keep the file"

# 5. File > Open PDB File... (Ctrl+O): a full path typed into the cleared field is taken as
# it is; the file opens as a layer named after it.
command_key "$GRAPHIC" ctrl+o
OPEN=$(chooser "Open")
xdotool key ctrl+a
type_name "$OPEN" "$WORK/x/sub/o_1ubi.pdb" open
wait_gone '^Open$' "the open chooser did not close"
wait_window '^o_1ubi  \(' > /dev/null || fail "the file typed was not opened: the 3D view is titled \"$(xdotool getwindowname "$GRAPHIC")\""

kill -0 "$PID" 2>/dev/null || fail "the program ended"
keep_shots
quit_without_saving
expect_exit "Quit"
echo "PASS: names typed into the choosers are taken in the folder the chooser shows, full paths as they are"
