#!/bin/bash
# Runs a command (a test program of the desktop back end) on an X server of its own:
#   with_display.bash PROGRAM [ARGS...]
# Listing the tests needs no display.
set -uo pipefail
for arg in "$@"; do
    [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done
source "$(dirname "$0")/display.bash"
DIR=$(mktemp -d)
trap 'stop_display; rm -rf "$DIR"' EXIT
# Runs in parallel share nothing: each has its own home and temporary folder (the test
# program's scratch files go there) besides its own server.
mkdir -p "$DIR/home" "$DIR/tmp"
export HOME="$DIR/home" TMPDIR="$DIR/tmp" XDG_CACHE_HOME="$DIR/home/.cache" XDG_CONFIG_HOME="$DIR/home/.config"
start_display "$DIR" || exit 1
"$@"
