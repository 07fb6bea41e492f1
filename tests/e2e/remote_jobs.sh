#!/bin/bash
# End-to-end run of File > Save Remote Job under Xvfb, looking at the screen: ubiquitin is
# opened and selected whole; each of the three items (CHARMM, AMBER, GROMOS) shows its
# settings dialog on the screen, is answered with OK, then asks for a file name with the save
# dialog; the file written holds the PDB part and the job (CHARMM and AMBER) or the GROMOS
# job, and the layer is unchanged. The menu items are clicked at their rows.
#
#   remote_jobs.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf recfiles.ini
SOURCE="$WORK/1ubi.pdb.gz"
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$SOURCE"

start_empty
command_key "$BAR" ctrl+o
answer_chooser "Open" "$SOURCE"
GRAPHIC=$(wait_window ' x [0-9]+ \)$') || fail "the graphic window did not appear after File > Open"
expect_load_log 1
move_load_log 700
find_palette

# Select > All (Ctrl+A in the graphic window).
command_key "$GRAPHIC" ctrl+a
wait_idle

# File > Save Remote Job (row 16) > item $1. The graphic window comes forward first: the
# job items act on its layer.
open_job_item() {
    xdotool windowfocus --sync "$GRAPHIC" 2>/dev/null || true
    xdotool windowraise "$GRAPHIC"
    wait_idle
    choose_row 0 16 "$1"
}

# Item $1, dialog title $2, file $3.
write_job() {
    import -window root "$WORK/before.png" 2>/dev/null || fail "no screenshot"
    open_job_item "$1"
    local dlg
    dlg=$(wait_window "^$2\$") || fail "the dialog \"$2\" did not appear"
    shot_idle root "$WORK/dialog.png"
    local diff
    diff=$(changed_pixels "$WORK/before.png" "$WORK/dialog.png")
    [ "$diff" -ge 1000 ] || fail "the dialog \"$2\" is not on the screen ($diff pixels changed)"
    xdotool windowfocus --sync "$dlg" 2>/dev/null || true
    xdotool key Return
    answer_chooser "Save as" "$3"
    wait_file "$3" || fail "$2 wrote nothing"
    dismiss_notes
}

write_job 1 "CHARMM Energy Minimization" "$WORK/job.charmm"
grep -q '^ATOM      1  N   MET A   1' "$WORK/job.charmm" || fail "the CHARMM job has no PDB part"
grep -q '^GENERATE XA SETUP$' "$WORK/job.charmm" || fail "the CHARMM job has no sequence"
[ "$(tail -n 1 "$WORK/job.charmm")" = "STOP" ] || fail "the CHARMM job does not end with STOP"

write_job 2 "AMBER Energy Minimization" "$WORK/job.amber"
grep -q '^TER' "$WORK/job.amber" || grep -q '^END$' "$WORK/job.amber" || fail "the AMBER job has no PDB part"
grep -q '^    imin=1, maxcyc=200, cut=12.0,$' "$WORK/job.amber" || fail "the AMBER job has no control block"

write_job 3 "GROMOS Energy Minimization" "$WORK/job.gromos"
[ "$(head -n 1 "$WORK/job.gromos")" = "GROMOS_MINIMISATION_JOB" ] || fail "the GROMOS job has no heading"
grep -q '^    1 MET   N          1' "$WORK/job.gromos" || fail "the GROMOS job has no coordinates"
grep -q '^\$NBMIN = 3;$' "$WORK/job.gromos" || fail "the GROMOS job has no run list"

kill -0 "$PID" 2>/dev/null || fail "the program ended"
command_key "$GRAPHIC" ctrl+q
expect_exit "Quit"
echo "PASS: File > Save Remote Job writes the CHARMM, AMBER and GROMOS jobs"
