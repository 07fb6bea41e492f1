#!/usr/bin/env bash
# Installs what Ormex needs, builds it with AddressSanitizer and UBSan, and runs every
# test: the GoogleTest programs through CTest, then the end-to-end runs of the real
# desktop program under Xvfb. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${ORMEX_SKIP_INSTALL:-0}" != 1 ]; then bash scripts/install-deps.sh; fi
ORMEX_SANITIZE=1 bash scripts/build.sh build-asan -DORMEX_BUILD_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every test program runs without a display except the ones that ask for it (e2e).
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -LE e2e
if ctest --test-dir build-asan -N -L e2e | grep -q 'Total Tests: [1-9]'; then
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build-asan --output-on-failure -L e2e
fi
