#!/bin/bash
# End-to-end run of structure editing under Xvfb, looking at the screen, on HIV protease
# with its inhibitor (1hpv; the inhibitor's lines first, so that it is group 0 and wins the
# pick where its atoms and the protein's lie on one pixel): the
# right arrow centres the view on a residue and selects it; Build > Remove Selected
# Residues takes it out of the view and Ctrl+Z brings it back; Build > Add Bond refuses a
# protein atom as first pick, then a bond from an atom of the inhibitor to the alpha carbon
# of the first residue, each picked in the middle of the view after the arrows centred it,
# is drawn across the view and Ctrl+Z takes it away. The menu items are clicked at their
# rows.
#
#   structure_editing.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
DOC="$WORK/1hpv_dry.pdb"
{
    zcat "$HERE/../fixtures/pdb/1hpv.pdb.gz" | grep '^HETATM' | grep -v ' HOH '
    zcat "$HERE/../fixtures/pdb/1hpv.pdb.gz" | grep -v '^HETATM'
} > "$DOC"
start_on "$DOC"

move_load_log 800

# A picture of the view in $WORK/$1.png.
graphic_shot() { shot_view "$WORK/$1.png"; }
tool_shot() { shot_idle "$TOOL" "$WORK/$1.png"; }
# The width of the red text of the tool window's strip (its rows 39 to 51).
strip_width() {
    convert "$WORK/$1.png" -crop "x12+0+39" +repage -fuzz 25% -fill black +opaque red \
        -fill white -opaque red -trim -format '%w' info: 2>/dev/null || echo 0
}
# ---------------------------------------------------------------- 1. remove, undo
for _ in 1 2 3 4 5; do key_in_view Right; done # residue 6, centred and selected
graphic_shot before_remove
# Build (the fourth title) > Remove Selected Residues (row 12).
choose_row 3 12
graphic_shot removed
CHANGED=$(differ before_remove removed)
echo "removing the residue changed $CHANGED pixels"
[ "$CHANGED" -ge 40 ] || fail "Remove Selected Residues did not take the residue out of the view"
key_in_view ctrl+z
graphic_shot remove_undone
[ "$(differ before_remove remove_undone)" -le 10 ] || fail "Ctrl+Z did not bring the residue back"

# ---------------------------------------------------------------- 2. add a bond, undo
# Build > Add Bond (row 8) refuses a protein atom as its first pick (the H-bond tool would
# take it and ask for a 2nd).
choose_row 3 8
pick_middle # the CA the view is centred on
tool_shot strip
W=$(strip_width strip)
echo "strip text $W pixels wide after a protein atom"
# "Pick one atom (or hit 'esc')" and the refusal: far wider than "Pick 2nd atom".
[ "$W" -ge 200 ] || fail "Add Bond did not refuse a protein atom as its first pick"
# The removal left the centring on the first group, the inhibitor: Right then Left centre
# the view on its second atom (the Add Bond tool still waits for its first atom); then
# Right centres the view on the first residue's CA, the second atom. (Centring is a step of
# its own for Ctrl+Z, so the view is not moved after the bond.)
key_in_view Right
key_in_view Left
pick_middle                                 # an atom of the inhibitor
key_in_view Right
graphic_shot before_bond
pick_middle                                 # the second atom: the bond is added
graphic_shot bonded
CHANGED=$(differ before_bond bonded)
echo "the new bond changed $CHANGED pixels"
[ "$CHANGED" -ge 40 ] || fail "the new bond is not drawn"
key_in_view ctrl+z
graphic_shot bond_undone
[ "$(differ before_bond bond_undone)" -le 10 ] || fail "Ctrl+Z did not take the bond away"
kill -0 "$PID" 2>/dev/null || fail "the program ended"

end_program
echo "PASS: a residue removed and a bond added from the Build menu, both undone"
