#!/usr/bin/env bash
# Installs what Ormex needs, builds it with AddressSanitizer and UBSan, and runs every
# test: the GoogleTest programs through CTest, then the end-to-end runs of the real
# desktop program under Xvfb. Exits non-zero on any failure. The build (build-asan/) treats
# compiler warnings as errors. ORMEX_SKIP_INSTALL=1 skips the installation of the Debian
# packages. ORMEX_JOBS=N caps the parallel compile and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${ORMEX_SKIP_INSTALL:-0}" != 1 ]; then bash scripts/install-deps.sh; fi
ORMEX_SANITIZE=1 bash scripts/build.sh build-asan -DORMEX_BUILD_BENCH=OFF -DORMEX_WERROR=ON
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The test programs run without a display and with leak detection (the GL driver's own
# leaks suppressed). The end-to-end runs of the desktop program each start an X server of
# their own (Xvfb) and run without it: the X and toolkit libraries keep memory to the end
# of the process. The leak check does not follow the thread-local blocks of libraries the
# GL driver loads at run time (intercept_tls_get_addr=0): with this C library it can record
# a bogus block for them and then crash in its own scan at exit, after the test passed.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure -j"${ORMEX_JOBS:-$(nproc)}" -LE e2e
if ctest --test-dir build-asan -N -L e2e | grep -q 'Total Tests: [1-9]'; then
  # Each end-to-end run has its own X server, home and temporary folder: they run in parallel.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ctest --test-dir build-asan --output-on-failure -L e2e -j"${ORMEX_JOBS:-$(nproc)}"
fi
