#!/bin/bash
# End-to-end run of the way from a sequence to a model under Xvfb, looking at the screen: the
# template cytochrome c d1m60a_ opens from the command line; KeldaModel > Load Raw Sequence
# from Amino Acids... loads the yeast cytochrome c sequence through the chooser; Fit > Fit Raw
# Sequence aligns it onto the template; KeldaModel > Build Preliminary Model for Raw
# Sequence... asks for the loop options and builds the model, which appears in the 3D view;
# KeldaModel > Save Optimize Model Job... saves it, and the file holds the model's residues
# in the sequence's order with coordinates near the template's, each residue of the
# template's type with the template's own side chain.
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
# the model's side chains replace the fitted sequence's bare backbone; where the target's
# residue is the template's, the model shows the template's own side chain over it
changed=$(changed_pixels "$WORK/fitted.png" "$WORK/model.png")
[ "$changed" -ge 1000 ] ||
    fail "the model did not appear in the 3D view ($changed pixels changed, $fitted at the fit)"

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
# every residue copied from a template residue of its own type keeps that residue's observed
# side chain: each of its atoms where the template has it
def residues(lines):
    out = {}
    for l in lines:
        if l.startswith("ATOM"):
            key = (l[21], l[22:27])
            out.setdefault(key, {"name": l[17:20], "atoms": {}})["atoms"][l[12:16]] = tuple(
                float(l[c:c + 8]) for c in (30, 38, 46))
    return list(out.values())
# heavy side-chain atoms; symmetric ones (the rings' CD1/CD2, ASP's OD1/OD2) may be named the
# other way round by the saving's naming convention, so atoms are matched by element
side = lambda r: {a: p for a, p in r["atoms"].items()
                  if a not in (" N  ", " CA ", " C  ", " O  ", " OXT") and "H" not in a[:2]}
byca = {r["atoms"][" CA "]: r for r in residues(gzip.open(sys.argv[3], "rt")) if " CA " in r["atoms"]}
identical = moved = 0
for r in residues(open(sys.argv[1])):
    ca = r["atoms"].get(" CA ")
    t = next((t for p, t in byca.items() if ca and math.dist(p, ca) < 0.01), None)
    if not t or t["name"] != r["name"] or not side(t) or r["name"] in ("GLY", "ALA"):
        continue
    identical += 1
    mine = side(r)
    if any(not any(b[1] == a[1] and math.dist(p, q) < 0.01 for b, q in mine.items())
           for a, p in side(t).items()):
        moved += 1
        print(f"{r['name']} moved from the template's side chain")
assert identical >= 40 and moved == 0, f"{moved} of {identical} identical side chains moved"
print(f"model: {len(model)} residues, {len(model) - len(far)} CA on the template's, "
      f"{identical} identical side chains kept")
PY

kill -0 "$PID" 2>/dev/null || fail "the program ended"
quit_without_saving
expect_exit "Quit"
echo "PASS: a sequence fitted on a template, its model built, shown and saved through the menus"
