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
  # With -DORMEX_TESTS_PCH=ON the test sources are compiled with a precompiled header: ccache
  # caches such compiles, and the header itself, only when told to overlook the macros a
  # precompiled header may hold (pch_defines) and the date and time macros (time_macros; no
  # source uses them). The sloppiness set in the environment or ccache's configuration is kept.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-$(ccache -k sloppiness 2>/dev/null || true)}
  case ",$CCACHE_SLOPPINESS," in *,pch_defines,*) ;; *) CCACHE_SLOPPINESS+=,pch_defines ;; esac
  case ",$CCACHE_SLOPPINESS," in *,time_macros,*) ;; *) CCACHE_SLOPPINESS+=,time_macros ;; esac
  CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS#,}
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" "${args[@]}" "$@"
cmake --build "$dir" -j"${ORMEX_JOBS:-$(nproc)}"
