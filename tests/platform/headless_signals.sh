#!/bin/bash
# The program run headless on a long list of documents, asked to quit by SIGTERM, SIGINT or
# SIGHUP in the middle of it: it stops loading and ends at once by the road of Quit
# (preferences and recent files saved, its temporary folder removed), without opening the
# documents still to come; it says which were not opened and ends with status 2 (a quit
# signal stopped its work).
#
#   headless_signals.sh PATH/TO/ormex
set -uo pipefail
ORMEX=$(readlink -f "${1:?usage: headless_signals.sh PATH/TO/ormex}")
BIN=$(dirname "$ORMEX")
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
PID=""
trap '[ -n "$PID" ] && kill "$PID" 2>/dev/null; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
TICKS=$(getconf CLK_TCK)
# utime + stime of a process in clock ticks (fields 14 and 15 of its stat line, counted after
# the command name, which may hold spaces); fails once the process is gone.
cpu_ticks() {
    local line
    line=$(cat "/proc/$1/stat" 2> /dev/null) || return 1
    line=${line##*) }
    set -- $line
    echo $(( ${12} + ${13} ))
}

ln -s "$BIN/_stuff_" "$WORK/_stuff_"
cp -r "$BIN/usrstuff" "$WORK/usrstuff"
cp "$HERE/../fixtures/pdb/2hhb.pdb.gz" "$WORK/2hhb.pdb.gz"
docs=()
for i in $(seq 1 120); do
    ln -s "$WORK/2hhb.pdb.gz" "$WORK/copy$i.pdb.gz"
    docs+=("$WORK/copy$i.pdb.gz")
done

for sig in TERM INT HUP; do
    # The last run's output goes first (its temporary folder went at its end).
    rm -f "$WORK/usrstuff/Default.prf" "$WORK/usrstuff/recfiles.ini" "$WORK/out"
    ORMEX_HOME="$WORK" "$ORMEX" --headless "${docs[@]}" > "$WORK/out" 2>&1 &
    PID=$!
    # Wait until the loading is well under way (the log of the 17th load written in the
    # run's temporary folder), then ask it to quit.
    for _ in $(seq 1 200); do
        compgen -G "$WORK/temp/run-*/inputlog17.txt" > /dev/null && break
        kill -0 "$PID" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$PID" 2>/dev/null || fail "$sig: the run ended before the signal (too fast a machine?)"
    # The time is the processor time the run spends after the signal (its utime + stime in
    # clock ticks, read until it ends): on a loaded machine the clock also counts the time it
    # waits for a processor. The clock only bounds the wait.
    before=$(cpu_ticks "$PID")
    last=$before
    kill -s "$sig" "$PID"
    for _ in $(seq 1 200); do
        now=$(cpu_ticks "$PID") && last=$now
        kill -0 "$PID" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$PID" 2>/dev/null && fail "$sig: still running 10 s after the signal"
    rc=0
    wait "$PID" || rc=$?
    PID=""
    [ "$rc" -eq 2 ] || fail "$sig: exit status $rc"
    grep -Eq '^Stopped by a quit signal: .*/copy[0-9]+\.pdb\.gz (was not opened|and the [0-9]+ documents after it were not opened|was not opened, nor the [0-9]+ documents after it)\.$' "$WORK/out" ||
        fail "$sig: the run does not say which documents were not opened: $(tail -3 "$WORK/out")"
    ms=$(( (last - before) * 1000 / TICKS ))
    # "A second or two": the allowance covers sanitizer builds; before, the run went on
    # through every document (or died at once on INT and HUP).
    [ "$ms" -le 3000 ] || fail "$sig: used $ms ms of processor time to quit"
    [ -s "$WORK/usrstuff/Default.prf" ] || fail "$sig: the preferences were not saved"
    [ -s "$WORK/usrstuff/recfiles.ini" ] || fail "$sig: the recent files were not saved"
    # The recent files end with the last documents loaded.
    grep -q 'copy[0-9]*\.pdb\.gz' "$WORK/usrstuff/recfiles.ini" ||
        fail "$sig: the recent files do not hold the documents loaded before the signal"
    if grep -q 'copy120\.pdb\.gz' "$WORK/usrstuff/recfiles.ini"; then
        fail "$sig: every document was loaded all the same"
    fi
    if ls -d "$WORK"/temp/run-* > /dev/null 2>&1; then fail "$sig: the temporary folder is left"; fi
done
echo ok
