# Sourced by the headless benchmarks: the program of the build folder $1 and a private
# installation in a temporary folder removed at exit, as a user's first run has it.
BUILD=$(readlink -f "${1:?usage: $0 BUILD_DIR}")
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ORMEX="$BUILD/bin/ormex"
[ -x "$ORMEX" ] || { echo "no program at $ORMEX"; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
mkdir "$WORK/home"
ln -s "$BUILD/bin/_stuff_" "$WORK/home/_stuff_"
export ORMEX_HOME="$WORK/home"
