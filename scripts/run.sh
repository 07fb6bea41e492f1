#!/usr/bin/env bash
# Installs what Ormex needs, builds it in build/ and opens it on the bundled example
# structure. ORMEX_SKIP_INSTALL=1 skips the installation of the Debian packages.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${ORMEX_SKIP_INSTALL:-0}" != 1 ]; then bash scripts/install-deps.sh; fi
bash scripts/build.sh build -DORMEX_BUILD_TESTS=OFF -DORMEX_BUILD_BENCH=OFF
example=build/bin/examples/1ubi.pdb.gz
if [ -f "$example" ]; then exec build/bin/ormex "$example" "$@"; else exec build/bin/ormex "$@"; fi
