#!/usr/bin/env bash
# Installs what the build and the tests need, builds everything and runs every test with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/build.sh -DQUENDERLIN_TESTS=ON
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
# The same tests under AddressSanitizer + UBSan, and the concurrency tests under ThreadSanitizer.
scripts/test-sanitizers.sh
