#!/usr/bin/env bash
# Configures and builds Ormex. Usage: scripts/build.sh [BUILD_DIR] [extra cmake args...]
# ORMEX_SANITIZE=1 in the environment builds with AddressSanitizer and UBSan; ORMEX_JOBS=N
# caps the parallel compile jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}; shift || true
args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${ORMEX_SANITIZE:-0}" = 1 ]; then args+=(-DORMEX_SANITIZE=ON); fi
if command -v ccache >/dev/null; then
  # ccache hashes the paths below the source root relative to the build folder and leaves the
  # build folder's own path out, so that a clone in another folder reuses the cached objects.
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" "${args[@]}" "$@"
cmake --build "$dir" -j"${ORMEX_JOBS:-$(nproc)}"
