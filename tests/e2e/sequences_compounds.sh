#!/bin/bash
# End-to-end run of the desktop program under Xvfb: a FASTA file of two sequences opened with
# File > Open PDB File (Ctrl+O); a FASTA file of four sequences whose letters look like DNA, the
# second one empty, opened the same way: the DNA question comes once and is answered No, a
# note names the empty sequence, and the three others load as protein; an SD file of three
# compounds with File > Open MOL (SDF) File (Ctrl+Shift+O), both looked at on the screen, the
# same SD file packed with gzip opened the same way (it is expanded first and read as the SD
# file it holds), the project saved (Ctrl+Shift+S) and Quit. The project must hold the five
# sequence layers and the two compound layers with their bond orders.
#
#   sequences_compounds.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/sequences/two_entries.fasta" "$WORK/globins.fasta"
printf '>n1\nGAATGCTAAAGTGAGCCTAAGGT\n>e2\n>n3\nGCCGTCTAGAGTAGATTAACAGAT\n>n4\nATGGCTAAA\n' > "$WORK/several.fasta"
cp "$HERE/../fixtures/compounds/three.sdf" "$WORK/three.sdf"
gzip -c "$WORK/three.sdf" > "$WORK/packed.sdf.gz"
PROJECT="$WORK/project.pdb"

shot() { shot_idle "$1" "$2"; }
# Share of the picture that is not the background (the colour of its bottom-right corner),
# in per thousand.
coverage() {
    local bg
    bg=$(convert "$1" -format '%[pixel:p{w-3,h-3}]' info:)
    convert "$1" -fuzz 3% -fill black -opaque "$bg" -fill white +opaque black -format '%[fx:int(1000*mean+0.5)]' info:
}
# Closes the load log's text window so that the 3D view is uncovered.
close_log() {
    local id
    id=$(wait_window "/inputlog$1\.txt\$") || fail "the load log did not open in a text window"
    command_key "$id" ctrl+w
    wait_gone "/inputlog$1\.txt\$" "the load log's window did not close"
}

start_empty
command_key "$BAR" ctrl+o
answer_chooser "Open" "$WORK/globins.fasta"
GRAPHIC=$(wait_window ' x [0-9]+ \)$') || fail "the graphic window did not appear after opening the FASTA file"
close_log 1
expect_no_note "the FASTA file"
shot "$GRAPHIC" "$WORK/sequences.png"
SEQ=$(coverage "$WORK/sequences.png")
[ "$SEQ" -ge 1 ] || fail "the sequence layer draws nothing ($SEQ per thousand)"

# One answer for the file; the empty sequence is named in a note and the load goes on (the
# question came again for each sequence, and the empty one stopped the load).
command_key "$GRAPHIC" ctrl+o
answer_chooser "Open" "$WORK/several.fasta"
answer_alert '^Caution$' n "opening the FASTA file of DNA letters asked nothing"
answer_alert '^Note$' Return "no note named the empty sequence"
close_log 2
expect_no_note "the FASTA file with an empty sequence (the DNA question came again?)"
shot "$GRAPHIC" "$WORK/several.png"

command_key "$GRAPHIC" ctrl+shift+o
answer_chooser "Open" "$WORK/three.sdf"
wait_window '^three  \(' > /dev/null || fail "the graphic window does not name the compound layer"
expect_no_note "the SD file"
shot "$GRAPHIC" "$WORK/compounds.png"
DIFF=$(changed_pixels "$WORK/several.png" "$WORK/compounds.png")
[ "$DIFF" -ge 50 ] || fail "the compounds did not change the picture ($DIFF pixels)"

command_key "$GRAPHIC" ctrl+shift+o
answer_chooser "Open" "$WORK/packed.sdf.gz"
wait_window '^packed  \(' > /dev/null || fail "the graphic window does not name the layer of the gzip file"
expect_no_note "the gzip SD file"

save_project_and_quit "$PROJECT"

NAMES=$(grep '^ORMEXn' "$PROJECT" | cut -c11- | tr '\n' ' ')
[ "$NAMES" = "globin_h globin_m n1 n3 n4 three packed " ] || fail "the project holds the layers '$NAMES'"
[ "$(grep -c '^HETATM' "$PROJECT")" -eq 28 ] || fail "the project does not hold the 28 atoms of the compounds"
ORDERS=$(grep '^ORMEXo ' "$PROJECT" | awk 'NF == 4 { print $4 }' | tr '\n' ' ')
[ "$ORDERS" = "2 2 3 2 2 3 " ] || fail "the bond orders saved are '$ORDERS', not '2 2 3 2 2 3 '"
grep -qx "m$WORK/three.sdf" "$WORK/usrstuff/recfiles.ini" || fail "the SD file is not among the recent files as a MOL/SDF file"
grep -qx "m$WORK/packed.sdf.gz" "$WORK/usrstuff/recfiles.ini" || fail "the gzip SD file is not among the recent files"
if ls "$WORK"/temp/run-* > /dev/null 2>&1; then fail "the temporary folder is left"; fi
echo "PASS: sequences and compounds opened from the File menu, drawn and saved"
