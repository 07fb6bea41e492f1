#!/bin/bash
# End-to-end run of the way from a sequence to a model under Xvfb, looking at the screen: the
# template cytochrome c d1m60a_ opens from the command line; KeldaModel > Load Raw Sequence
# from Amino Acids... loads the yeast cytochrome c sequence through the chooser; Fit > Fit Raw
# Sequence aligns it onto the template; KeldaModel > Build Preliminary Model for Raw
# Sequence... asks for the loop options and builds the model, which appears in the 3D view;
# KeldaModel > Save Optimize Model Job... saves it, and the file holds the model's residues
# in the sequence's order with coordinates near the template's.
#
#   raw_sequence_model.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
cp "$HERE/../fixtures/modelbuild/d1m60a_.pdb.gz" "$WORK/d1m60a_.pdb.gz"
cp "$HERE/../fixtures/sequences/cyc_yeast.fasta" "$WORK/cyc_yeast.fasta"
SEQUENCE=$(grep -v '^>' "$WORK/cyc_yeast.fasta" | tr -d '\n')

start_on --log 1 "$WORK/d1m60a_.pdb.gz"
shot_view "$WORK/template.png"

# KeldaModel (title 9) > Load Raw Sequence from Amino Acids... (row 1): the chooser.
choose_row 9 1
answer_chooser "Open" "$WORK/cyc_yeast.fasta"
wait_gone '^Open$' "the chooser did not close"
dismiss_notes
find_palette

# Fit (title 5) > Fit Raw Sequence (row 1).
choose_row 5 1
dismiss_notes
shot_view "$WORK/fitted.png"
# the fit gives the sequence the template's backbone
fitted=$(changed_pixels "$WORK/template.png" "$WORK/fitted.png")

# KeldaModel > Build Preliminary Model for Raw Sequence... (row 16): the loop options, OK.
choose_row 9 16
DLG=$(wait_window '^Model Building$') || fail "the loop options of the model builder did not open"
shot_idle root "$WORK/options.png"
xdotool windowfocus --sync "$DLG" 2>/dev/null || true
xdotool key Return
wait_gone '^Model Building$' "the loop options stayed open after OK"
# the note that lists the model's chain breaks
dismiss_notes
find_palette
shot_view "$WORK/model.png"
changed=$(changed_pixels "$WORK/fitted.png" "$WORK/model.png")
model=$(changed_pixels "$WORK/template.png" "$WORK/model.png")
[ "$changed" -ge 3000 ] && [ "$model" -ge $((2 * fitted)) ] ||
    fail "the model did not appear in the 3D view ($changed pixels changed, $model against $fitted)"

# KeldaModel > Save Optimize Model Job... (row 18): the model written where the user says.
choose_row 9 18
answer_chooser "Save as" "$WORK/model.pdb"
wait_file "$WORK/model.pdb" || fail "Save Optimize Model Job wrote nothing"
expect_no_note "the save"
python3 - "$WORK/model.pdb" "$SEQUENCE" "$WORK/d1m60a_.pdb.gz" <<'PY' || fail "the saved model is not the model of the sequence"
import gzip, math, sys
three = dict(ALA='A', ARG='R', ASN='N', ASP='D', CYS='C', GLN='Q', GLU='E', GLY='G', HIS='H',
             ILE='I', LEU='L', LYS='K', MET='M', PHE='F', PRO='P', SER='S', THR='T', TRP='W',
             TYR='Y', VAL='V')
def cas(lines):
    return [(l[17:20], tuple(float(l[c:c + 8]) for c in (30, 38, 46)))
            for l in lines if l.startswith("ATOM") and l[12:16] == " CA "]
model = cas(open(sys.argv[1]))
letters = "".join(three[n] for n, _ in model)
assert len(model) >= 100, f"{len(model)} residues"
assert letters in sys.argv[2], f"{letters} is not part of the sequence"
# every CA of the model lies on a CA of the template it was copied from (the view's frame)
template = [p for _, p in cas(gzip.open(sys.argv[3], "rt"))]
far = [n for n, p in model if min(math.dist(p, q) for q in template) > 0.01]
assert len(far) <= 5, f"{len(far)} CA away from the template"
print(f"model: {len(model)} residues, {len(model) - len(far)} CA on the template's")
PY

kill -0 "$PID" 2>/dev/null || fail "the program ended"
quit_without_saving
expect_exit "Quit"
echo "PASS: a sequence fitted on a template, its model built, shown and saved through the menus"
