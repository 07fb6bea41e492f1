#!/bin/bash
# End-to-end run of the residue tools of the Build menu under Xvfb on ubiquitin (1ubi, its
# OXT left out), with two zinc ions appended to the file as markers at the positions of
# Met 1's N and Gly 76's C (waters are not loaded by default). The left arrow steps the
# centring back from Met 1 to the last groups, the markers; a pick at the middle of the view
# then takes the first atom drawn there, the residue's N or C. Build > Add Residue... with
# that pick and Trp chosen in the pop-up at the pointer draws a new residue before Met 1,
# then after Gly 76; Ctrl+Z takes each away. Build > Add H2O with a pick at the middle draws
# a water, and one Ctrl+Z takes it away (the pick's release recorded the undo step while
# Edit > Undo was disabled). The menu items are clicked at their rows (Build is the fourth title; Add
# Residue... row 7, Add H2O row 11).
#
#   residue_building.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
DOC="$WORK/1ubi_marked.pdb"
zcat "$HERE/../fixtures/pdb/1ubi.pdb.gz" | grep -Ev '^(END|MASTER|CONECT)| OXT ' > "$DOC"
# The markers (waters are not loaded by default): zinc ions on Met 1's N and Gly 76's C.
zcat "$HERE/../fixtures/pdb/1ubi.pdb.gz" |
    awk '/^ATOM/ && substr($0,13,4)==" N  " && substr($0,23,4)+0==1 { n=substr($0,31,24) }
         /^ATOM/ && substr($0,13,4)==" C  " && substr($0,23,4)+0==76 { c=substr($0,31,24) }
         END {
             printf "HETATM  901 ZN    ZN A 901    %s  1.00 20.00          ZN  \n", n
             printf "HETATM  902 ZN    ZN A 902    %s  1.00 20.00          ZN  \n", c
             print "END"
         }' >> "$DOC"
grep -q 'ZN A 902' "$DOC" || fail "the markers were not written"
start_on "$DOC"

move_load_log 800

# A picture of the view in $WORK/$1.png.
graphic_shot() { shot_view "$WORK/$1.png"; }
# Build > Add Residue..., a pick at the middle, Trp (the 18th item of the pop-up that opens
# at the pointer).
add_trp_at_middle() {
    choose_row 3 7
    pick_middle
    choose_popup_row 18
}

# What was just added ($4 says what) changed at least $3 pixels of the view against the
# screenshot $1 (the new one is $2), and one Ctrl+Z gives that view back.
drawn_then_undone() {
    graphic_shot "$2"
    CHANGED=$(differ "$1" "$2")
    echo "$4 changed $CHANGED pixels"
    [ "$CHANGED" -ge "$3" ] || fail "$4: nothing drawn"
    key_in_view ctrl+z
    graphic_shot "undone_$2"
    [ "$(differ "$1" "undone_$2")" -le 10 ] || fail "one Ctrl+Z did not take $4 away"
}

# Left ($3 times) centres the view on a marker, a residue is added at the atom
# picked there and drawn ($1 names the end), Ctrl+Z takes it away.
add_and_undo() {
    for ((k = 0; k < $3; k++)); do key_in_view Left; done
    graphic_shot "before_$1"
    add_trp_at_middle
    expect_no_note "a residue added $2"
    drawn_then_undone "before_$1" "added_$1" 60 "the residue added $2"
}

# ---------------------------------------------------------------- 1. both chain ends
# From Met 1, two steps back reach the marker on Met 1's N; an undo replaces every group of
# the layer and the centring starts again from the first, so one step back reaches the
# marker on Gly 76's C.
add_and_undo n "before Met 1" 2
add_and_undo c "after Gly 76" 1

# ---------------------------------------------------------------- 2. a water
choose_row 3 11
pick_middle
expect_no_note "a water added"
drawn_then_undone before_c watered 3 "the water"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

end_program
echo "PASS: residues added at both chain ends, drawn and undone; a water added, drawn and undone"
