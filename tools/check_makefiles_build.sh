#!/usr/bin/env bash
# Configures the sources with the Makefiles generator (CMake's default) in a fresh folder and
# builds the script grammar there: the generated files' folder must exist before bison runs,
# which Ninja (the generator of scripts/build.sh) hides by creating it on its own.
# Usage: check_makefiles_build.sh SOURCE_DIR [COMPILER_LAUNCHER]
set -euo pipefail
src=$1
launcher=${2:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/ormex-makefiles-XXXXXX")
trap 'rm -rf "$work"' EXIT
# Only the grammar is built: the module sources are not formed into groups (a configure-time
# listing of every module that the grammar does not need).
args=(-G "Unix Makefiles" -DORMEX_BUILD_TESTS=OFF -DORMEX_BUILD_BENCH=OFF -DORMEX_MODULES_UNITY_BATCH=0)
if [ -n "$launcher" ]; then
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_C_COMPILER_LAUNCHER="$launcher")
fi
# The configure step's output is shown only when it fails (the trap removes it with the rest).
cmake -S "$src" -B "$work" "${args[@]}" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work" --target ormex_script_grammar
test -s "$work/generated/script/parser.cpp"
