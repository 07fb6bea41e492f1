#!/bin/bash
# End-to-end run of the ligand superposition under Xvfb, looking at the screen: one compound
# of ligs3d.sdf and a copy of it turned about its middle are opened as two layers (File > Open
# MOL (SDF) File), every group of
# both is selected (Select > All with Shift, over the marked layers), and Fit > Fit Molecules
# (from selection) hands the two hetero groups to the triplet
# superposition: the "#MATCHHET" list opens in a text window, its first line puts the copy
# onto the compound (the picture changes), and a click on its second line moves the copy
# again (the picture changes again).
#
#   ligand_superpose.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"
source "$(dirname "$0")/fit_lib.bash"

private_install recfiles.ini

# The first compound of the library, and a copy turned by 90 degrees about z.
awk '{ print } /^\$\$\$\$/ { exit }' "$HERE/../fixtures/compounds/ligs3d.sdf" > "$WORK/ref.sdf"
awk 'NR == 4 { n = substr($0, 1, 3) + 0 }
     NR >= 5 && NR < 5 + n {
         x = substr($0, 1, 10) + 0; y = substr($0, 11, 10) + 0; z = substr($0, 21, 10) + 0
         printf "%10.4f%10.4f%10.4f%s\n", -y + 83, x - 21, z, substr($0, 31)
         next
     }
     { print }' "$WORK/ref.sdf" > "$WORK/copy.sdf"
# Both as PDB entries: HETATM records and CONECT records for the bonds. With $3 = 1 the
# atoms are written in reverse order under other numbers, so that nothing pairs them by name
# or by order.
to_pdb() {
    awk -v rev="$3" 'NR == 4 { n = substr($0, 1, 3) + 0; b = substr($0, 4, 3) + 0 }
         function idx(i) { return rev ? n + 1 - i : i }
         NR >= 5 && NR < 5 + n {
             i = idx(NR - 4); e = $4; name = e (rev ? i + 50 : i)
             line[i] = sprintf("HETATM%5d  %-3s LIG A   1    %8.3f%8.3f%8.3f  1.00  0.00          %2s", i, name, substr($0, 1, 10), substr($0, 11, 10), substr($0, 21, 10), e)
         }
         NR >= 5 + n && NR < 5 + n + b { bond[NR] = sprintf("CONECT%5d%5d", idx(substr($0, 1, 3) + 0), idx(substr($0, 4, 3) + 0)) }
         END {
             for (i = 1; i <= n; i++) print line[i]
             for (k = 5 + n; k < 5 + n + b; k++) print bond[k]
             print "END"
         }' "$1" > "$2"
}
to_pdb "$WORK/ref.sdf" "$WORK/ref.pdb" 0
to_pdb "$WORK/copy.sdf" "$WORK/copy.pdb" 1
start_on "$WORK/ref.pdb" "$WORK/copy.pdb"

FIT_MOLECULES=9

select_all_marked
shot() {
    xdotool mousemove 5 1000 2>/dev/null || true
    shot_idle "$GRAPHIC" "$1"
}
shot "$WORK/before.png"

# Fit > Fit Molecules (from selection): with two layers the first is the reference.
choose_fit $FIT_MOLECULES
accept_layer_choice
LIST=$(wait_window '/match[0-9]+\.txt$') || fail "no #MATCHHET list opened"
move_window "$LIST" 1100 650
kill -0 "$PID" 2>/dev/null || fail "the program ended during the ligand superposition"
shot "$WORK/first.png"
FIRST=$(changed_pixels "$WORK/before.png" "$WORK/first.png")
[ "$FIRST" -ge 50 ] || fail "the first solution of the list did not move the ligand ($FIRST pixels)"

# The second solution of the list (its third text line, 10 pixels a line).
click_in "$LIST" 150 25
shot "$WORK/second.png"
DIFF=$(changed_pixels "$WORK/first.png" "$WORK/second.png")
[ "$DIFF" -ge 50 ] || fail "a click on the second line of the list did not move the ligand ($DIFF pixels)"
kill -0 "$PID" 2>/dev/null || fail "the program ended after the click on the list"

# The fit moved a layer: Quit asks about it, answered Don't Save.
quit_without_saving
wait_notes
expect_exit "Quit"
echo "PASS: Fit Molecules on two ligands lists the solutions, applies the first ($FIRST pixels changed) and a click on the second moves the ligand ($DIFF pixels)"
