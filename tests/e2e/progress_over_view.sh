#!/bin/bash
# End-to-end run of the 3D view and the control panel under the progress window of a long
# job, with a window manager that does not composite (openbox on a 1600 x 1200 Xvfb screen):
# four copies of 1ojx are opened, Tools > Surface > Compute covers them with surfaces, and
# Tools > Compute Electrostatic Potential runs the Poisson-Boltzmann solver. While its
# progress window ("Completion", "Computing Electrostatic Potential...") is up, it is moved
# into the view, over the control panel and back into the view, then 250 pixels down and
# back, up to four times: right after each move (once the window stands at its new place)
# the place it left shows the window it uncovered, not a copy of the progress window, and
# the place it came to shows the progress window itself, not what was there before. The job
# is then left to finish.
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
# The progress window (its id), or "ended" after the job has shown one, when an alert is
# up (the job's last note or question) or the program has come to rest without a progress
# window (the job ended without a note). The note before the job (charged atoms without
# coordinates) is answered.
progress_window() {
    local note
    if [ -n "$seen" ] && { alert_up > /dev/null || { no_window '^Completion$' && at_rest "$GRAPHIC"; }; }; then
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
# of the pixels of its title bar as they were before the move: the title bar's colours are
# the window manager's, found neither in the view nor in the white control panel, where the
# window's own white would match), and the rectangle it came to must (the window shows
# itself there, not the pixels of its old place or of what it covered). Status 2 when the
# window closed meanwhile (a phase of the job ended), 3 when the picture before the move
# did not show the window (not looked at), 1 with a copy left or a window not drawn at its
# new place.
LEFT_COPIES=0
STALE_ARRIVALS=0
UNSEEN=0
move_and_look() {
    local id=$1 x=$2 y=$3 l t r b X Y W H nl nt nX nY bar same total look rc=0
    # The window as it stands before the move: a window just shown or moved (the job's next
    # phase, or the move that placed it) may not have been drawn yet on a loaded machine,
    # neither its content (a black content would match nothing after) nor its frame by the
    # window manager. Its place is read with each picture: the program puts a window shown
    # again back where it asked to be.
    for _ in $(seq 1 40); do
        read -r l t r b <<< "$(frame_of "$id")"
        read -r X Y W H <<< "$(content_box "$id")"
        import -window root "$WORK/before.png" 2>/dev/null || return 2
        window_closed "$id" && return 2
        [ -n "$W" ] && [ "$((Y - t))" -gt 0 ] && [ "$(convert "$WORK/before.png" \
            -crop "${W}x$H+$X+$Y" +repage -colorspace gray -format '%[fx:mean > 0.5]' info:)" = 1 ] &&
            break
        sleep 0.25
    done
    bar="$((r - l))x$((Y - t))"
    total=$(((r - l) * (Y - t)))
    move_progress "$id" "$x" "$y" || return 2
    read -r nl nt _ _ <<< "$(frame_of "$id")"
    read -r nX nY _ <<< "$(content_box "$id")"
    import -window root "$WORK/screen.png" 2>/dev/null || return 2
    window_closed "$id" && return 2
    convert "$WORK/before.png" -crop "$bar+$l+$t" +repage "$WORK/title.png"
    # The picture before is looked at only where it showed the window's title bar: the one the
    # window manager draws at the place reached (within a few seconds: it may be slow to draw
    # on a loaded machine), which the place reached did not show before the move.
    convert "$WORK/before.png" -crop "$bar+$nl+$nt" +repage "$WORK/covered.png"
    if [ "$(changed_pixels "$WORK/title.png" "$WORK/covered.png")" -lt $((total / 2)) ]; then
        echo "the place reached at $nl,$nt showed the title bar before the move: not looked at"
        UNSEEN=$((UNSEEN + 1))
        return 3
    fi
    convert "$WORK/screen.png" -crop "$bar+$nl+$nt" +repage "$WORK/drawn.png"
    for look in $(seq 1 20); do
        [ "$(changed_pixels "$WORK/title.png" "$WORK/drawn.png")" -lt $((total / 2)) ] && break
        if [ "$look" = 20 ]; then
            echo "the picture before the move did not show the title bar at $l,$t: not looked at"
            UNSEEN=$((UNSEEN + 1))
            return 3
        fi
        sleep 0.25
        import -window root -crop "$bar+$nl+$nt" +repage "$WORK/drawn.png" 2>/dev/null || return 2
    done
    # The title bar, before and at the place left.
    convert "$WORK/screen.png" -crop "$bar+$l+$t" +repage "$WORK/left.png"
    same=$((total - $(changed_pixels "$WORK/title.png" "$WORK/left.png")))
    echo "the place left at $l,$t keeps $same of the $total pixels of the title bar"
    if [ "$same" -ge $((total / 2)) ]; then
        cp "$WORK/screen.png" "$WORK/copy_$LEFT_COPIES.png"
        LEFT_COPIES=$((LEFT_COPIES + 1))
        rc=1
    fi
    # The content, before and at the place reached.
    convert "$WORK/before.png" -crop "${W}x$H+$X+$Y" +repage "$WORK/content.png"
    convert "$WORK/screen.png" -crop "${W}x$H+$nX+$nY" +repage "$WORK/arrived.png"
    total=$((W * H))
    same=$((total - $(changed_pixels "$WORK/content.png" "$WORK/arrived.png")))
    echo "the place reached at $nX,$nY shows $same of the $total pixels of the window's content"
    if [ "$same" -lt $((total / 2)) ]; then
        cp "$WORK/screen.png" "$WORK/stale_$STALE_ARRIVALS.png"
        STALE_ARRIVALS=$((STALE_ARRIVALS + 1))
        rc=1
    fi
    return $rc
}

# A move over the control panel (at the screen's right edge), one back into the view, then
# up to four moves in the view, between two places well inside it, 250 pixels apart. A
# progress window first shows over the tool window and the view's title bar, which the
# program paints itself: it is first moved into the view (that move is not looked at), as
# is the window of the next phase of the job when one ends.
window_id '^Control Panel$' > /dev/null || fail "the control panel is not open"
SCREEN_W=${E2E_SCREEN%x*}
TARGETS=(panel "600 400" "600 650" "600 400" "600 650" "600 400")
done_moves=0
placed=""
seen=""
for attempt in $(seq 1 40); do
    [ "$done_moves" -lt "${#TARGETS[@]}" ] || break
    P=$(poll progress_window) || fail "no progress window of the computation"
    [ "$P" != ended ] || break
    seen=1
    if [ "$P" != "$placed" ]; then
        move_progress "$P" 600 400 || continue
        placed=$P
        continue
    fi
    rc=0
    if [ "${TARGETS[$done_moves]}" = panel ]; then
        # Over the control panel at the screen's right edge, the whole window on the screen.
        read -r _ _ W _ <<< "$(content_box "$P")"
        tx=$((SCREEN_W - W - 8))
        ty=300
    else
        read -r tx ty <<< "${TARGETS[$done_moves]}"
        # A progress window of the job may come back to the place it was first put at (a
        # phase shows it again there): a move to where it stands is no move, it goes to the
        # other place in the view.
        read -r cx cy _ <<< "$(content_box "$P")"
        [ "$cx $cy" != "$tx $ty" ] || ty=$((1050 - ty))
    fi
    move_and_look "$P" "$tx" "$ty" || rc=$?
    # A move not looked at is made again from the place in the view the window is put at.
    [ "$rc" = 3 ] && placed=""
    [ "$rc" -ge 2 ] && continue
    done_moves=$((done_moves + 1))
done
keep_shots
[ "$LEFT_COPIES" = 0 ] ||
    fail "a moved progress window left $LEFT_COPIES copies of itself on the view or the control panel"
[ "$STALE_ARRIVALS" = 0 ] ||
    fail "a moved progress window did not show itself at its new place $STALE_ARRIVALS times"
# The job may end before the last moves on a fast machine: four are enough. (A copy left at a
# place the window goes to makes that move one not looked at.)
[ "$done_moves" -ge 4 ] ||
    fail "the progress window did not stay up for four moves ($done_moves done, $UNSEEN not looked at)"

# The job ends, its notes and questions (whether to keep a map that did not converge)
# answered with Return as they come.
job_over() {
    local note
    if note=$(alert_up); then
        xdotool windowfocus --sync "$note" key Return 2>/dev/null || true
        return 1
    fi
    no_window '^Completion$' && at_rest "$GRAPHIC"
}
wait_for "the computation did not end" job_over
dismiss_notes
quit_without_saving
expect_exit "Quit"
echo "PASS: a progress window moved over the view and the control panel during a long job leaves no copy of itself and shows itself where it goes"
