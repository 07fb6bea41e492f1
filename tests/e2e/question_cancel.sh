#!/bin/bash
# End-to-end runs of the desktop program asked whether to run a script opened from outside
# ("The file "job.txt" is a script. Run it?"), under a window manager: Esc, Return (the
# default button, No), the close box and a quit signal all leave the script unrun; only a
# click on Yes runs it.
#
#   question_cancel.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
start_wm "$WORK" || exit 1
cat > "$WORK/job.txt" <<SCRIPT
please do
\$f = open file "$WORK/ran" for writing;
thank you
SCRIPT

# Starts the program on the script and waits for its question; sets PID and QUESTION.
ask() {
    rm -f "$WORK/ran"
    launch "$WORK/job.txt"
    QUESTION=$(wait_window '^Caution$') || fail "$1: the question was not asked"
    xdotool windowfocus --sync "$QUESTION" 2>/dev/null || true
    wait_idle "$QUESTION"
}

# The question closes after the answer $1; the script then runs ($2 yes) or not ($2 no),
# and the program quits on SIGTERM.
expect_script() {
    wait_gone '^Caution$' "$1: the question is still up"
    if [ "$2" = yes ]; then
        # The script makes its file when it opens it; its last alert ("thank you") is
        # answered, so that the run has ended before the signal.
        dismiss_notes
        wait_for "$1: the script did not run" test -e "$WORK/ran"
    else
        # The answer is handled once the program is at rest: a script it ran would be done.
        wait_idle
        [ ! -e "$WORK/ran" ] || fail "$1: the script ran"
    fi
    kill -TERM "$PID"
    expect_exit "$1"
}

ask "Esc"
xdotool key Escape
expect_script "Esc" no

ask "Return"
xdotool key Return
expect_script "Return" no

# The window manager's close (its binding Alt+F4) asks the alert's window to close.
ask "the close box"
xdotool key alt+F4
expect_script "the close box" no

ask "a quit signal"
kill -TERM "$PID"
expect_exit "a quit signal while the question is up"
[ ! -e "$WORK/ran" ] || fail "a quit signal: the script ran"

# Yes is the second button from the right (92 pixels a button, 12 from the edges).
ask "Yes"
eval "$(xdotool getwindowgeometry --shell "$QUESTION")"
xdotool mousemove --window "$QUESTION" $((WIDTH - 12 - 92 - 42)) $((HEIGHT - 24)) click 1
expect_script "Yes" yes

echo "question_cancel: Esc, Return, the close box and a quit signal leave the script; Yes runs it"
