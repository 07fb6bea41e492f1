#!/bin/bash
# End-to-end run of the 3D view under the progress window of a long job, with a window
# manager that does not composite (openbox on a 1600 x 1200 Xvfb screen): four copies of
# 1ojx are opened, Tools > Surface > Compute covers them with surfaces, and Tools > Compute
# Electrostatic Potential runs the Poisson-Boltzmann solver. While its progress window
# ("Completion", "Computing Electrostatic Potential...") is up, it is moved into the view and
# then 250 pixels down and back, four times: right after each move (once the window stands
# at its new place) the place it left shows the view, not a copy of the progress window.
# The job is then left to finish.
#
#   progress_over_view.sh PATH/TO/ormex
set -euo pipefail

export E2E_SCREEN=${E2E_SCREEN:-1600x1200}
source "$(dirname "$0")/e2e_lib.bash"

start_on_heavy_scene
wait_idle

# Tools (the fifth title) > Surface > Compute.
choose_row 4 1 1
dismiss_notes
# Tools > Compute Electrostatic Potential (row 5): dialog 164, Poisson-Boltzmann (item 13),
# OK. The note about charged atoms without coordinates is answered as it comes.
choose_row 4 5
ELEC=$(wait_window '^Electrostatic Potential$') ||
    fail "Tools > Compute Electrostatic Potential did not open its dialog"
wait_idle "$ELEC"
xdotool mousemove --window "$ELEC" 190 232 click 1
wait_idle "$ELEC"
xdotool mousemove --window "$ELEC" 405 395 click 1
wait_gone_id "$ELEC"

# Moves the window $1 to ($2, $3), waiting until it stands there (the move asked again
# while it does not) or has closed: status 2 when it closed (a phase of the job ended; a
# window gone never arrives, and the job keeps the program busy, so a wait for the place
# alone would last to the job's end).
move_progress() {
    arrived_or_closed() { window_closed "$1" || moved_to "$@"; }
    MOVE_ASKED=0
    poll arrived_or_closed "$@" || return 2
    ! window_closed "$1" || return 2
}
# The progress window (its id), or "ended" when an alert is up after the job has shown
# one: the job's last note or question (the job has ended). The note before the job (charged
# atoms without coordinates) is answered.
progress_window() {
    local note
    if [ -n "$seen" ] && alert_up > /dev/null; then
        echo ended
        return 0
    fi
    if note=$(window_id '^Note$'); then
        xdotool windowfocus --sync "$note" key Return 2>/dev/null || true
        return 1
    fi
    window_id '^Completion$'
}

# One move of the progress window $1 from where it stands to ($2, $3): right after it, the
# rectangle it left (its frame) in a picture of the screen must not hold a copy of it (most
# of the pixels of its own picture before the move). Status 2 when the window closed
# meanwhile (a phase of the job ended), 1 with a copy left.
LEFT_COPIES=0
move_and_look() {
    local id=$1 x=$2 y=$3 l t r b w h same total
    read -r l t r b <<< "$(frame_of "$id")"
    w=$((r - l))
    h=$((b - t))
    import -window root -crop "${w}x$h+$l+$t" +repage "$WORK/progress.png" 2>/dev/null || return 2
    move_progress "$id" "$x" "$y" || return 2
    import -window root -crop "${w}x$h+$l+$t" +repage "$WORK/left.png" 2>/dev/null || return 2
    window_closed "$id" && return 2
    total=$((w * h))
    same=$((total - $(changed_pixels "$WORK/progress.png" "$WORK/left.png")))
    echo "the place left at $l,$t ($w x $h) keeps $same of its $total pixels"
    if [ "$same" -ge $((total / 2)) ]; then
        cp "$WORK/left.png" "$WORK/copy_$LEFT_COPIES.png"
        LEFT_COPIES=$((LEFT_COPIES + 1))
        return 1
    fi
    return 0
}

# Four moves over the view, between two places well inside it, 250 pixels apart. A progress
# window first shows over the tool window and the view's title bar, which the program
# paints itself: it is first moved into the view (that move is not looked at), as is the
# window of the next phase of the job when one ends.
done_moves=0
placed=""
seen=""
for attempt in $(seq 1 40); do
    [ "$done_moves" -lt 4 ] || break
    P=$(poll progress_window) || fail "no progress window of the computation"
    [ "$P" != ended ] || break
    seen=1
    if [ "$P" != "$placed" ]; then
        move_progress "$P" 600 400 || continue
        placed=$P
        next=650
        continue
    fi
    rc=0
    move_and_look "$P" 600 "$next" || rc=$?
    [ "$rc" = 2 ] && continue
    next=$((1050 - next))
    done_moves=$((done_moves + 1))
done
[ "$done_moves" -ge 4 ] ||
    fail "the progress window did not stay up for four moves ($done_moves done)"
keep_shots
[ "$LEFT_COPIES" = 0 ] ||
    fail "a moved progress window left $LEFT_COPIES copies of itself on the view"

# The job ends with its note (converged, or the question whether to keep a map that did
# not converge), answered with Return.
ended() { no_window '^Completion$' && alert_up > /dev/null; }
wait_for "the computation did not end" ended
dismiss_notes
quit_without_saving
expect_exit "Quit"
echo "PASS: a progress window moved over the view during a long job leaves no copy of itself"
