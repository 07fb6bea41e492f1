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
# The programs run in a home of their own, as the end-to-end runs do (a working folder, the
# program's home with the build's _stuff_ and a copy of its usrstuff, HOME, the XDG folders
# and TMPDIR inside it), removed at the end: nothing a check writes (preferences, recent
# files, staged copies, reports) lands in the build. The build's installed data are then
# compared with the sources' (tools/check_install_data.py), as the test suite does.
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ln -s "$BUILD/bin/_stuff_" "$WORK/_stuff_"
cp -r "$BUILD/bin/usrstuff" "$WORK/usrstuff"
mkdir -p "$WORK/home" "$WORK/tmp"
status=0
for c in "${checks[@]}"; do
    read -r program filter <<<"$c"
    echo "== $program $filter"
    SECONDS=0
    (cd "$WORK" && env -u XDG_RUNTIME_DIR HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" \
        XDG_CACHE_HOME="$WORK/home/.cache" XDG_DATA_HOME="$WORK/home/.local/share" \
        TMPDIR="$WORK/tmp" ORMEX_HOME="$WORK" ORMEX_FULL_SIZE=1 "$BUILD/bin/$program" \
        --gtest_filter="$filter") || status=1
    echo "   $SECONDS s"
done
python3 "$ROOT/tools/check_install_data.py" "$ROOT/data" "$BUILD/bin" || status=1
exit $status
