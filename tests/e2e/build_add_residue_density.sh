#!/bin/bash
# End-to-end run of Build > Add Residue... into a density map under Xvfb: ubiquitin (1ubi)
# without Met 1 and its OXT, with a zinc marker on Gln 2's N (waters are not loaded by
# default), and the 2 A map gemmi computed from the whole protein (File > Load Electron
# Density Map > CCP4). The left arrow centres the view on the marker; Add Residue... with a
# pick at the middle of the view (Gln 2's N) and Ala, the first item of the pop-up at the
# pointer, draws the new residue, which the map turned into the density: in the saved
# layer its N, CA and C lie near the crystal's Met 1 (Build is the fourth title; Add
# Residue... row 7).
#
#   build_add_residue_density.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
DOC="$WORK/1ubi_less_met1.pdb"
zcat "$HERE/../fixtures/pdb/1ubi.pdb.gz" |
    awk '/^(END|MASTER|CONECT)/ { next }
         /^ATOM/ && (substr($0,23,4)+0 == 1 || substr($0,13,4) == " OXT") { next }
         /^ATOM/ && substr($0,13,4)==" N  " && substr($0,23,4)+0==2 { n=substr($0,31,24) }
         { print }
         END {
             printf "HETATM  901 ZN    ZN A 901    %s  1.00 20.00          ZN  \n", n
             print "END"
         }' > "$DOC"
grep -q 'ZN A 901' "$DOC" || fail "the marker was not written"
cp "$HERE/../fixtures/maps/1ubi_2A.ccp4.gz" "$WORK/1ubi_2A.ccp4.gz"
start_on "$DOC"
move_load_log 800
find_palette

load_ccp4_map "$WORK/1ubi_2A.ccp4.gz"

# From Gln 2 one step back reaches the marker, the last group.
key_in_view Left
shot_view "$WORK/before.png"
choose_row 3 7
pick_middle
# The pop-up of residues opens at the pointer: its first item, Ala.
choose_popup_row 1
expect_no_note "the residue added"
shot_view "$WORK/added.png"
# The new residue lies inside the map's contour lines, which hide much of it.
CHANGED=$(differ before added)
echo "the residue added changed $CHANGED pixels"
[ "$CHANGED" -ge 20 ] || fail "no residue drawn"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

SAVED="$WORK/refined.pdb"
# File > Save (row 15) > Current Layer... (row 1), then Quit.
choose_row 0 15 1
answer_chooser "Save as" "$SAVED"
wait_file "$SAVED" || fail "Save > Current Layer wrote nothing"
quit_without_saving
expect_exit "Quit"
# The new Ala is the first residue of the saved layer; its backbone against Met 1's.
RMSD=$( (zcat "$HERE/../fixtures/pdb/1ubi.pdb.gz" | awk '/^ATOM/ && substr($0,23,4)+0 == 1' |
         sed 's/^/X /'; grep '^ATOM' "$SAVED" | awk 'substr($0,18,3) == "ALA"' |
         awk '!seen[substr($0,13,4)]++' | sed 's/^/Y /') |
    awk '{ tag = $1; line = substr($0, 3); a = substr(line, 13, 4)
           if (a != " N  " && a != " CA " && a != " C  ") next
           x = substr(line, 31, 8); y = substr(line, 39, 8); z = substr(line, 47, 8)
           if (tag == "X") { cx[a] = x; cy[a] = y; cz[a] = z }
           else if (!(a in nx)) { nx[a] = x; ny[a] = y; nz[a] = z } }
         END { s = 0; k = 0
               for (a in nx) if (a in cx) {
                   s += (nx[a]-cx[a])^2 + (ny[a]-cy[a])^2 + (nz[a]-cz[a])^2; k++ }
               if (k != 3) { print "none"; exit }
               printf "%.3f\n", sqrt(s / 3) }')
echo "the added Ala's backbone RMSD from the crystal's Met 1: $RMSD A"
[ "$RMSD" != none ] || fail "the saved layer holds no added Ala with N, CA and C"
awk -v r="$RMSD" 'BEGIN { exit !(r < 0.5) }' || fail "the added Ala lies $RMSD A from Met 1"
echo "PASS: an Ala added before Gln 2 with the map loaded is drawn and lies in Met 1's density"
