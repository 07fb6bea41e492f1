#!/bin/bash
# The desktop program asked to quit by SIGTERM while it builds a long loop systematically
# (Build > Build Loop..., two anchors of lysozyme picked twelve residues apart, reached the way
# loop_tool.sh reaches them): once the progress window "Completion" shows, the signal must end
# the run within two seconds by the road of Quit (status 2: the signal stopped its work;
# preferences and recent files saved, the temporary folder with the loop list removed). Nothing
# half-written is kept: the document is unchanged, the working folder holds no new file but the
# recovered copy of the changed layer (the tool added its terminal groups), and that copy is
# whole (it ends with END) and has every atom of the document (how far the atoms moved is said:
# the copy holds the layer as the tool left it, which after a build that ran to its end too
# shows a loop of the list rather than the loop as it was).
#
#   quit_during_loop_build.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
DOC="$WORK/1hel_dry.pdb"
zcat "$HERE/../fixtures/pdb/1hel.pdb.gz" | grep -v ' HOH ' > "$DOC"
DOC_SUM=$(md5sum < "$DOC")
start_on "$DOC"
move_load_log 800

# What the working folder holds before the build (the program's log and the run's own
# screenshots aside).
folder_list() { (cd "$WORK" && ls -A | grep -vx -e ormex.log -e recovered -e temp -e '.*\.png' || true); }
BEFORE=$(folder_list)
rm -f "$WORK/usrstuff/Default.prf" "$WORK/usrstuff/recfiles.ini"

# ---------------------------------------------------------------- the anchors
for _ in $(seq 1 13); do key_in_view Right; done
choose_menu 3 1 # Build > Build Loop...
pick_middle
for _ in $(seq 1 12); do key_in_view Right; done
# The second pick starts the build (a click without waiting for rest: the program works on):
# its progress window shows once the build has run half a second.
eval "$(xdotool getwindowgeometry --shell "$GRAPHIC")"
xdotool mousemove --window "$GRAPHIC" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
wait_window '^Completion$' > /dev/null || fail "the progress window of the loop build did not show"
if window_id '/_loops_[0-9]+$' > /dev/null; then fail "the loop build ended before the signal"; fi

# ---------------------------------------------------------------- the signal
quit_by_term "the loop build" 2
if ls -d "$WORK"/temp/run-* > /dev/null 2>&1; then fail "the temporary folder (the loop list) is left"; fi

# ---------------------------------------------------------------- nothing half-written
[ "$(md5sum < "$DOC")" = "$DOC_SUM" ] || fail "the document was changed"
AFTER=$(folder_list)
[ "$AFTER" = "$BEFORE" ] || fail "the working folder changed: $(diff <(echo "$BEFORE") <(echo "$AFTER") || true)"
shopt -s nullglob
for kept in "$WORK"/recovered/*; do
    python3 - "$DOC" "$kept" <<'EOF' || fail "the recovered copy $(basename "$kept") is cut short or lost atoms"
import sys
def atoms(path):
    out = {}
    for l in open(path):
        if l.startswith(('ATOM  ', 'HETATM')):
            out[(l[21], l[22:27].strip(), l[17:20], l[12:16].strip())] = tuple(
                float(l[c:c + 8]) for c in (30, 38, 46))
    return out
doc, kept = atoms(sys.argv[1]), atoms(sys.argv[2])
lines = open(sys.argv[2]).read().split('\n')
if not [l for l in lines if l.strip()][-1].startswith('END'):
    sys.exit('%s: no END line: the file is cut short' % sys.argv[2])
missing = [k for k in doc if k not in kept]
if missing:
    sys.exit('%d atoms of the document missing, the first %s' % (len(missing), missing[:3]))
shift = {k: max(abs(a - b) for a, b in zip(xyz, kept[k])) for k, xyz in doc.items()}
moved = sorted((k for k in shift if shift[k] > 0.0015), key=lambda k: -shift[k])
print('%d atoms moved, by at most %.3f A' % (len(moved), shift[moved[0]] if moved else 0))
print('%s: every one of the %d atoms of the document' % (sys.argv[2].split('/')[-1], len(doc)))
EOF
done
echo "PASS: SIGTERM ended the loop build in $SIGNAL_CPU_MS ms, nothing half-written kept"
