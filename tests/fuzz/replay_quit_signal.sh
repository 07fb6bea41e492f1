#!/bin/bash
# A fuzz replay run stopped by a quit signal removes its scratch folder (fuzz/scratch_folder.h):
# each program runs with a temporary folder of its own (TMPDIR) on a replay long enough to be
# stopped, gets SIGTERM, SIGINT or SIGHUP once its scratch folder holds its input file, and
# must end by that signal and leave its temporary folder empty.
#
#   replay_quit_signal.sh TMP PROGRAM CORPUS [PROGRAM CORPUS ...]
set -euo pipefail
set -m # the programs run in the background with SIGINT at its default action
tmp=$1
shift
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
while [ $# -ge 2 ]; do
    program=$1 corpus=$2
    shift 2
    for signal in TERM INT HUP; do
        rm -rf "$tmp"
        mkdir -p "$tmp"
        TMPDIR="$tmp" "$program" --mutations 1000000000 "$corpus" > /dev/null 2>&1 &
        pid=$!
        for _ in $(seq 1200); do
            if compgen -G "$tmp/*/*" > /dev/null || ! kill -0 "$pid" 2> /dev/null; then break; fi
            sleep 0.1
        done
        kill -0 "$pid" 2> /dev/null || fail "$program ended before it was stopped"
        compgen -G "$tmp/*/*" > /dev/null || fail "$program wrote no input into a scratch folder"
        kill -s "$signal" "$pid"
        rc=0
        wait "$pid" || rc=$?
        [ "$rc" -eq $((128 + $(kill -l "$signal"))) ] || fail "$program stopped by SIG$signal ended with status $rc"
        left=$(ls -A "$tmp")
        [ -z "$left" ] || fail "$program stopped by SIG$signal left $left in its temporary folder"
        echo "$(basename "$program"): SIG$signal removed the scratch folder"
    done
done
rm -rf "$tmp"
