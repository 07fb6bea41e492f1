#!/usr/bin/env bash
# The side-chain check (docs/sidechains.md): on the twenty best-resolved shared entries
# (../shared/data/structures, by resolution.txt), every side chain removed and rebuilt from
# its own backbone by the quick fix, by the simulated annealing with the default schedule,
# and by the same annealing with the force-field energy installed; prints per entry and over
# all the fraction of chi1, and of chi1 and chi2, within 40 degrees of the crystal's. Runs
# the test RepackingTest of test_ui_modelling (ORMEX_FULL_SIZE=1 for all twenty, else every
# fourth; ORMEX_SIDECHAIN_FF=1 for the force-field column, minutes per entry under the
# sanitizers, seconds in a RelWithDebInfo build). ORMEX_SIDECHAIN_ENTRIES="1f94 2dko" in the
# environment takes only those entries.
#
#   tools/sidechain_check.sh [BUILD_DIR] [all]      (default build-asan, every fourth entry)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(readlink -f "${1:-build-asan}")
full=0
[ "${2:-}" = all ] && full=1
(cd "$build/bin" && ORMEX_HOME="$build/bin" ORMEX_FULL_SIZE=$full ORMEX_SIDECHAIN_FF=1 \
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} ./test_ui_modelling \
    --gtest_filter='RepackingTest.*') 2>/dev/null | awk '
    /quick chi1/ {
        n = $17
        gsub(/[()]/, "", n)
        printf "| %s | %s | %s | %s | %s | %s | %s | %s |\n", $1, $4, $6, $9, $11, $14, $16, n
    }
    BEGIN {
        print "| entry | quick chi1 | quick chi1+2 | anneal chi1 | anneal chi1+2 | anneal+ff chi1 | anneal+ff chi1+2 | residues |"
        print "|---|---|---|---|---|---|---|---|"
    }'
