#!/usr/bin/env bash
# Installs what Ormex needs, builds it and opens it on the bundled example structure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
ORMEX_BUILD_TESTS=OFF bash scripts/build.sh build -DORMEX_BUILD_TESTS=OFF -DORMEX_BUILD_BENCH=OFF
example=build/bin/examples/1ubi.pdb.gz
if [ -f "$example" ]; then exec build/bin/ormex "$example" "$@"; else exec build/bin/ormex "$@"; fi
