#!/bin/bash
# The program run headless with replay files: a run whose events and answers all come out
# even ends with status 0; an answer nobody asked for fails it (1) and names itself; a
# broken replay file is refused (2) with its line number.
#
#   headless_replay.sh PATH/TO/ormex
set -uo pipefail
ORMEX=$(readlink -f "${1:?usage: headless_replay.sh PATH/TO/ormex}")
BIN=$(dirname "$ORMEX")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A home of the run's own: the runs save their preferences and recent files at quit, which
# must not land in the build's usrstuff.
ln -s "$BIN/_stuff_" "$WORK/_stuff_"
cp -r "$BIN/usrstuff" "$WORK/usrstuff"
export ORMEX_HOME="$WORK"

run() { # run EXPECTED_STATUS REPLAY_TEXT -> output in $WORK/out
    printf '%s\n' "$2" > "$WORK/replay.txt"
    timeout 60 "$ORMEX" --headless --replay "$WORK/replay.txt" > "$WORK/out" 2>&1
    local rc=$?
    [ "$rc" -eq "$1" ] || { cat "$WORK/out" >&2; fail "expected status $1, got $rc for: $2"; }
}

run 0 $'wait 30\nquit'
run 1 $'answer alert 1 196\nquit'
grep -q 'never asked for answer alert 1' "$WORK/out" || fail "the unused answer is not named"
run 2 $'wait 10\nfly away'
grep -q 'replay line 2' "$WORK/out" || fail "the bad line is not named"

timeout 60 "$ORMEX" --headless --replay "$WORK/missing.txt" > "$WORK/out" 2>&1
[ $? -eq 2 ] || fail "a missing replay file is not refused"
echo ok
