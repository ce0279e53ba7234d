#!/usr/bin/env bash
# Installs what the build and the tests need, builds everything and runs every test with CTest.
# The Windows build (build-windows/, for the Wine tests) comes too; its third-party libraries are
# cached in ~/.cache/quenderlin-win. QUENDERLIN_WINDOWS=off leaves it out, and the Wine tests are
# then reported as skipped. The packages are made too, for their tests: the Windows setup program
# (with a second one of the next version, which the update test offers) and the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/build.sh -DQUENDERLIN_TESTS=ON
if [ "${QUENDERLIN_WINDOWS:-on}" != off ]; then
  if scripts/build-windows.sh --deps; then
    scripts/build-windows.sh
    scripts/package-windows.sh
    scripts/package-windows.sh --next
  else
    echo "The Windows libraries could not be built: the Wine tests will be skipped," >&2
    echo "and the Windows sources are only compiled for syntax." >&2
    tests/win32_syntax_check.sh
  fi
fi
# The tests check the package (lintian and the validators) and install it.
scripts/package-deb.sh --no-check
# At most 8 at once: the display, Wine and load tests are heavy, and a starved one only times out.
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
ctest --test-dir build --output-on-failure -j "$jobs" "$@"
# The same tests under AddressSanitizer + UBSan, and the concurrency tests under ThreadSanitizer.
scripts/test-sanitizers.sh
