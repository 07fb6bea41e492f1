#!/bin/bash
# The reference comparisons that take minutes at full size: the test suite runs each on small
# fixtures, this script runs the same test code on the full-size entries (ORMEX_FULL_SIZE=1,
# tests/full_size.h) and prints the comparisons. Each line below names a test program and
# the tests of it that grow with the size.
#
#   bench/full_size_checks.sh BUILD_DIR   (a build with the tests and no sanitizer, e.g.
#                                          bash scripts/build.sh build-rel)
#
# Exits non-zero when a comparison fails, as the test suite would.
set -euo pipefail
BUILD=$(readlink -f "${1:?usage: $0 BUILD_DIR}")
checks=(
    # Molecular surfaces of six entries against EDTSurf, FreeSASA and a second method.
    "test_maps Entries/SurfaceEntries.*"
    # Secondary structure against DSSP on the 482 structures of the shared data set.
    "test_align SSTest.AgreesWithDsspOnTheSharedStructures"
    # Both structural searches on two whole dehydrogenases (300 residues) against TM-align.
    "test_align SSMatch.*LikeTmAlign*"
    # Forty loops of 4 to 12 residues rebuilt both ways.
    "test_modelling LoopBenchmarkTest.*"
    # Every mutation of the scripts' damaged-script run.
    "test_script FuzzTest.*"
    # Every entry of the shared data set loads with its counts.
    "test_model FullDataTest.*"
    # Side chains repacked on the twenty best-resolved shared entries.
    "test_ui_modelling RepackingTest.*"
)
status=0
for c in "${checks[@]}"; do
    read -r program filter <<<"$c"
    echo "== $program $filter"
    SECONDS=0
    (cd "$BUILD/bin" && ORMEX_HOME="$BUILD/bin" ORMEX_FULL_SIZE=1 "./$program" \
        --gtest_filter="$filter") || status=1
    echo "   $SECONDS s"
done
exit $status
