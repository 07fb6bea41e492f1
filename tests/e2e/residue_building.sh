#!/bin/bash
# End-to-end run of the residue tools of the Build menu under Xvfb on ubiquitin (1ubi), with
# two waters appended to the file at the positions of Met 1's N and Gly 76's C: the left
# arrow centres the view on the last group (the water on Gly 76's C), and a pick at the
# middle of the view then takes the first atom drawn there, Gly 76's C. Build > Add
# Residue... with that pick and Trp chosen in the pop-up at the pointer draws a new residue
# at the chain end; Ctrl+Z takes it away. The same at Met 1's N (the second arrow press).
# Build > Add H2O with a pick at the middle draws a water; Ctrl+Z takes it away. The menu
# items are clicked at their rows (Build is the fourth title; Add Residue... row 7, Add H2O
# row 11).
#
#   residue_building.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
DOC="$WORK/1ubi_marked.pdb"
zcat "$HERE/../fixtures/pdb/1ubi.pdb.gz" | grep -v '^END' > "$DOC"
# The water markers: HOH 901 on Met 1's N, HOH 902 on Gly 76's C.
zcat "$HERE/../fixtures/pdb/1ubi.pdb.gz" |
    awk '/^ATOM/ && substr($0,13,4)==" N  " && substr($0,23,4)+0==1 { n=substr($0,31,24) }
         /^ATOM/ && substr($0,13,4)==" C  " && substr($0,23,4)+0==76 { c=substr($0,31,24) }
         END {
             printf "HETATM  901  O   HOH A 901    %s  1.00 20.00           O  \n", n
             printf "HETATM  902  O   HOH A 902    %s  1.00 20.00           O  \n", c
             print "END"
         }' >> "$DOC"
grep -q 'HOH A 902' "$DOC" || fail "the marker waters were not written"
start_on "$DOC"

LOGWIN=$(wait_window '/inputlog[0-9]+\.txt$') || fail "the load log did not open"
xdotool windowmove "$LOGWIN" 1200 800 2>/dev/null || true
sleep 0.5

eval "$(xdotool getwindowgeometry --shell "$BAR")"
BX=$X
BY=$Y

graphic_shot() {
    xdotool mousemove $((BX + 5)) $((BY + 700)) 2>/dev/null || true
    sleep 0.5
    import -window "$GRAPHIC" "$WORK/$1.png" 2>/dev/null || fail "no screenshot of the view"
}
# Build > Add Residue..., a pick at the middle, Trp (the 18th item of the pop-up: it opens at
# the pointer with its first item just below, items 21 pixels apart).
add_trp_at_middle() {
    choose_row 3 7
    pick_middle
    xdotool mousemove_relative -- 20 367
    sleep 0.3
    xdotool click 1
    sleep 1.5
}

# ---------------------------------------------------------------- 1. after Gly 76
key_in_view Left # the last group: the water on Gly 76's C
graphic_shot before_c
add_trp_at_middle
expect_no_note "a residue added after Gly 76"
graphic_shot added_c
CHANGED=$(differ before_c added_c)
echo "the residue added after Gly 76 changed $CHANGED pixels"
[ "$CHANGED" -ge 60 ] || fail "no residue drawn after Gly 76"
key_in_view ctrl+z
graphic_shot undone_c
[ "$(differ before_c undone_c)" -le 10 ] || fail "Ctrl+Z did not take the residue after Gly 76 away"

# ---------------------------------------------------------------- 2. before Met 1
key_in_view Left # the water on Met 1's N
graphic_shot before_n
add_trp_at_middle
expect_no_note "a residue added before Met 1"
graphic_shot added_n
CHANGED=$(differ before_n added_n)
echo "the residue added before Met 1 changed $CHANGED pixels"
[ "$CHANGED" -ge 60 ] || fail "no residue drawn before Met 1"
key_in_view ctrl+z
graphic_shot undone_n
[ "$(differ before_n undone_n)" -le 10 ] || fail "Ctrl+Z did not take the residue before Met 1 away"

# ---------------------------------------------------------------- 3. a water
choose_row 3 11
pick_middle
expect_no_note "a water added"
graphic_shot watered
CHANGED=$(differ before_n watered)
echo "the water changed $CHANGED pixels"
[ "$CHANGED" -ge 3 ] || fail "no water drawn"
key_in_view ctrl+z
graphic_shot water_undone
[ "$(differ before_n water_undone)" -le 2 ] || fail "Ctrl+Z did not take the water away"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

kill "$PID" 2>/dev/null || true
wait "$PID" 2>/dev/null || true
PID=""
echo "PASS: residues added at both chain ends and a water, each drawn and undone"
