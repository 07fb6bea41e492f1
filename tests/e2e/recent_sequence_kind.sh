#!/bin/bash
# End-to-end run under Xvfb with openbox: a FASTA file of DNA opened with File > Open PDB File
# (Ctrl+O) asks "Treat as DNA?"; answered Yes it is translated, and the recent-files list
# records it as a nucleotide file ('D'). Reopened from the File menu's first recent item it is
# translated again without the question, and the new layer is the raw sequence (the older one
# an ordinary layer). The project saved (Ctrl+Shift+S) holds both layers, each of the seven
# residues of the translation, the second one marked as the raw sequence.
#
#   recent_sequence_kind.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
printf '>cds1\nGCTGCTGCTGCTGCTGCTGCT\n' > "$WORK/cds.fasta"
PROJECT="$WORK/project.pdb"

# Closes the load log's text window (inputlog$1.txt) so that the 3D view is uncovered.
close_log() {
    local id
    id=$(wait_window "/inputlog$1\.txt\$") || fail "the load log did not open in a text window"
    command_key "$id" ctrl+w
    wait_gone "/inputlog$1\.txt\$" "the load log's window did not close"
}

start_wm "$WORK" || exit 1
start_empty
command_key "$BAR" ctrl+o
answer_chooser "Open" "$WORK/cds.fasta"
answer_alert '^Caution$' y "opening the FASTA file of DNA asked nothing"
GRAPHIC=$(wait_window ' x [0-9]+ \)$') || fail "the graphic window did not appear after the FASTA file"
close_log 1
expect_no_note "the FASTA file"
head -c 2 "$WORK/usrstuff/recfiles.ini" | grep -qx 'MD' ||
    fail "the FASTA file read as DNA is not recorded as a nucleotide file: $(head -2 "$WORK/usrstuff/recfiles.ini")"

# File (title 0) > the first recent file (row 18): no question this time.
choose_row 0 18
wait_idle
if window_id '^Caution$' > /dev/null; then fail "reopening the DNA file from the File menu asked again"; fi
close_log 2
expect_no_note "the recent file"

save_project_and_quit "$PROJECT"
NAMES=$(grep '^ORMEXn' "$PROJECT" | cut -c9- | tr '\n' '|')
[ "$NAMES" = "  cds1|r cds1|" ] || fail "the project holds the layers '$NAMES' (the second should be the raw sequence)"
CA=$(grep -c '^ATOM  .\{6\} CA ' "$PROJECT")
[ "$CA" -eq 14 ] || fail "the project holds $CA residues, not the 7 of each translation"
echo "PASS: a DNA FASTA file reopens from the recent files as DNA, without the question"
