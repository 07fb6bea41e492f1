#!/usr/bin/env bash
# Installs what Ormex needs, builds it with AddressSanitizer and UBSan, and runs every
# test: the GoogleTest programs, the script checks and the end-to-end runs of the real
# desktop program under Xvfb, in one CTest run. Exits non-zero on any failure. The build
# (build-asan/) treats compiler warnings as errors. ORMEX_SKIP_INSTALL=1 skips the
# installation of the Debian packages. ORMEX_JOBS=N caps the parallel compile jobs at N and
# the test jobs at 2N (default: N is every core).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${ORMEX_SKIP_INSTALL:-0}" != 1 ]; then bash scripts/install-deps.sh; fi
ORMEX_SANITIZE=1 bash scripts/build.sh build-asan -DORMEX_BUILD_BENCH=OFF -DORMEX_WERROR=ON
jobs=${ORMEX_JOBS:-$(nproc)}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The test programs run without a display and with leak detection (the GL driver's own
# leaks suppressed). The leak check does not follow the thread-local blocks of libraries the
# GL driver loads at run time (intercept_tls_get_addr=0): with this C library it can record
# a bogus block for them and then crash in its own scan at exit, after the test passed. The
# end-to-end runs each start an X server of their own (Xvfb) and run without the leak check
# (their tests add detect_leaks=0: the X and toolkit libraries keep memory to the end of the
# process). Twice as many test jobs as cores: an end-to-end run spends most of its time
# waiting for the program and its X server, and the unit tests, which keep a processor busy,
# fill those waits (docs/performance.md).
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure -j"$((2 * jobs))"
