#!/bin/bash
# End-to-end runs of the desktop program asked to quit by a signal, whatever it shows: its
# open chooser (started without a document), the splash window, an alert, an open menu, a
# long load, the wait for the lock of usrstuff that another program holds. Each time it must
# end within a second or two by the road of Quit: the preferences and recent files saved (none
# written without the lock), its temporary folder removed; status 0 when it was at rest
# (waiting for the user), 2 when the signal stopped its work (the long load, the save that
# waited for the lock).
# SIGTERM, SIGINT and SIGHUP alike (a closed terminal sends SIGHUP).
#
#   quit_on_signal.sh PATH/TO/ormex
set -euo pipefail

source "$(dirname "$0")/e2e_lib.bash"

private_install Default.prf
cp "$HERE/../fixtures/pdb/1ubi.pdb.gz" "$WORK/1ubi.pdb.gz"

# Starts the program with the arguments given; sets PID.
start() {
    rm -f "$WORK/usrstuff/Default.prf" "$WORK/usrstuff/recfiles.ini"
    launch "$@"
}

# Sends the signal $1 and checks that the program ends with the exit status $3 (0 by
# default); $2 says what was on screen. Sets SIGNAL_CPU_MS, SIGNAL_WALL_MS and SIGNAL_ASLEEP_MS
# (signal_and_wait).
signal_ends() {
    local sig=$1 what=$2 want=${3:-0} rc=0
    kill -0 "$PID" 2>/dev/null || fail "$what: the program ended before the signal"
    signal_and_wait "$sig"
    if kill -0 "$PID" 2>/dev/null; then fail "$what: still running ${E2E_TIMEOUT} s after $sig"; fi
    wait "$PID" || rc=$?
    PID=""
    [ "$rc" -eq "$want" ] || fail "$what: exit status $rc after $sig (not $want)"
    echo "$what: $sig ended the program after $SIGNAL_CPU_MS ms of processor time ($SIGNAL_WALL_MS ms on the clock)"
}

# Sends the signal $1 and checks that the program quits at once by the road of Quit; $2
# says what was on screen, $3 the exit status (0 by default). "At once" is measured in the
# processor time the program spends after the signal (its threads' CPU time, read until it
# ends): the wall clock of a loaded machine also counts the time the program waits for a
# processor.
signal_quits() {
    local sig=$1 what=$2
    signal_ends "$@"
    local cpu_ms=$SIGNAL_CPU_MS
    # "A second or two": the allowance covers sanitizer builds.
    [ "$cpu_ms" -le 3000 ] || fail "$what: $sig took $cpu_ms ms of processor time"
    [ -s "$WORK/usrstuff/Default.prf" ] || fail "$what: the preferences were not saved after $sig"
    [ -s "$WORK/usrstuff/recfiles.ini" ] || fail "$what: the recent files were not saved after $sig"
    if ls -d "$WORK"/temp/run-* > /dev/null 2>&1; then fail "$what: the temporary folder is left after $sig"; fi
}

# 1. No document: the program waits in its open chooser.
start
wait_window '^Open$' > /dev/null || fail "no open chooser"
wait_idle
signal_quits TERM "the open chooser"

# 2. The chooser cancelled: the splash window (it carries a title of its own).
start
CHOOSER=$(wait_window '^Open$') || fail "no open chooser"
wait_idle
xdotool windowfocus --sync "$CHOOSER" key Escape
wait_window '^About Ormex$' > /dev/null || fail "no splash window titled About Ormex"
wait_idle
signal_quits HUP "the splash window"

# 3. An alert: a file without atoms asks whether to open it as text.
printf 'HEADER    NO ATOMS\nEND\n' > "$WORK/empty.pdb"
start "$WORK/empty.pdb"
wait_window '^(Note|Caution)$' > /dev/null || fail "no alert about the file without atoms"
wait_idle
signal_quits INT "an alert"

# 4. An open menu.
rm -f "$WORK/usrstuff/Default.prf" "$WORK/usrstuff/recfiles.ini"
start_on "$WORK/1ubi.pdb.gz"
open_file_menu
wait_idle
signal_quits TERM "an open menu"

# 5. A long load: many documents at once.
docs=()
for i in $(seq 1 100); do
    ln -s "$WORK/1ubi.pdb.gz" "$WORK/copy$i.pdb.gz"
    docs+=("$WORK/copy$i.pdb.gz")
done
start "${docs[@]}"
# The signal comes while the documents are being opened: once the first graphic window is up.
wait_window ' x [0-9]+ \)$' > /dev/null || fail "no graphic window during the long load"
signal_quits TERM "a long load" 2

# 6. The wait for the lock of usrstuff, which another program holds, to save the recent files
# after a load: the signal ends the wait, nothing is written without the lock, and the status
# says that the signal stopped work (the program would otherwise wait five seconds for each of
# the saves of its recent files and preferences, then write without the lock).
rm -f "$WORK/usrstuff/Default.prf" "$WORK/usrstuff/recfiles.ini"
# This shell holds the lock, on a descriptor of the folder that the program does not inherit.
exec {HOLDER}< "$WORK/usrstuff"
flock -x -n "$HOLDER" || fail "the lock of usrstuff cannot be taken"
# Whether the program holds usrstuff open as a folder to lock (open for reading, not as a mere
# path: the start looks at its folders through such paths, and opens it so for a moment). The
# look uses no other process (the shell's own tests and reads): it must see the wait within
# its five seconds on the clock, also on a loaded machine, where each process started takes
# its time.
waits_for_lock() {
    local fd key value flags
    for fd in /proc/"$PID"/fd/*; do
        [[ $fd -ef $WORK/usrstuff ]] || continue
        flags=""
        { while read -r key value; do
            [ "$key" = flags: ] && flags=$value && break
        done < "/proc/$PID/fdinfo/${fd##*/}"; } 2>/dev/null
        [ -n "$flags" ] && [ $((8#$flags & 8#10000000)) -eq 0 ] && return 0
    done
    return 1
}
waits_for_lock_still() { waits_for_lock && sleep 0.2 && waits_for_lock; }
start "$WORK/1ubi.pdb.gz" {HOLDER}<&-
# The menu bar shows once the program has set its signals' handlers up, before the load.
wait_window '^Ormex$' > /dev/null || fail "the menu bar did not appear"
poll waits_for_lock_still || fail "the program never waited for the lock of usrstuff"
signal_ends TERM "the lock wait" 2
# Two seconds is the program's target; what is asserted is that it did not wait out the lock
# (five seconds): its main thread slept less than half of that after the signal. The clock
# alone also counts the waits for a processor of a loaded machine (5 s on the clock for
# 1.8 s of processor time at load 16 on 8 cores).
echo "the lock wait: the main thread slept $SIGNAL_ASLEEP_MS ms after TERM"
[ "$SIGNAL_ASLEEP_MS" -lt 2500 ] ||
    fail "the lock wait: the program slept $SIGNAL_ASLEEP_MS ms after TERM (it waited for the lock)"
[ -e "$WORK/usrstuff/recfiles.ini" ] && fail "the lock wait: the recent files were written without the lock"
if ls -d "$WORK"/temp/run-* > /dev/null 2>&1; then fail "the lock wait: the temporary folder is left"; fi
exec {HOLDER}<&-
echo "PASS: every signal quits the program by the road of Quit"
