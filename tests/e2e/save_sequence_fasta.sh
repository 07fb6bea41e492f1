#!/bin/bash
# End-to-end run of File > Save > Sequence (FASTA)... under Xvfb: ubiquitin is opened, the
# item's save chooser is answered with a file name, and the file holds one FASTA record
# named after the layer whose sequence, read without its line ends, is the chain of alpha
# carbons of the PDB file (turned to one-letter codes here).
#
#   save_sequence_fasta.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"
OUT="$WORK/ubiquitin.fasta"
start_on "$WORK/1ubi.pdb.gz"

# File (the first title) > Save (row 15) > Sequence (FASTA)... (row 7).
choose_row 0 15 7
answer_chooser "Save as" "$OUT"
wait_file "$OUT" || fail "Save > Sequence (FASTA) wrote nothing"
expect_no_note "Save > Sequence (FASTA)"

# The residues of the file's alpha carbons, in order.
EXPECTED=$(zcat "$WORK/1ubi.pdb.gz" | awk '
    BEGIN { n = split("ALA A ARG R ASN N ASP D CYS C GLN Q GLU E GLY G HIS H ILE I LEU L LYS K MET M PHE F PRO P SER S THR T TRP W TYR Y VAL V", t, " ")
            for (i = 1; i < n; i += 2) one[t[i]] = t[i + 1] }
    /^ATOM/ && substr($0, 13, 4) == " CA " { printf "%s", one[substr($0, 18, 3)] }')
[ "${#EXPECTED}" -eq 76 ] || fail "the fixture's chain is not the 76 residues of ubiquitin"
head -n 1 "$OUT" | grep -q '^>1ubi' || fail "the record is not named after the layer: $(head -n 1 "$OUT")"
[ "$(grep -c '^>' "$OUT")" -eq 1 ] || fail "the file holds more than one record"
SAVED=$(tail -n +2 "$OUT" | tr -d '\n')
[ "$SAVED" = "$EXPECTED" ] || fail "the saved sequence differs: $SAVED"

quit_without_saving
expect_exit "Quit"
echo "PASS: File > Save > Sequence (FASTA) writes the layer's sequence"
