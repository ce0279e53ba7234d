#!/usr/bin/env bash
# Installs what the build and the tests need, builds everything and runs every test with CTest.
# The Windows build (build-windows/, for the Wine tests) comes too; its third-party libraries are
# cached in ~/.cache/quenderlin-win. QUENDERLIN_WINDOWS=off leaves it out, and the Wine tests are
# then reported as skipped. The packages are made too, for their tests: the Windows setup program
# (with a second one of the next version, which the update test offers) and the Debian package
# (from build/ itself). Then the same tests under the sanitizers (scripts/test-sanitizers.sh).
#
# On a small machine the builds take the processors, while most black-box tests spend their time
# waiting (real-clock waits, Wine, displays). So the builds that only later tests need (the
# Windows build and its setup programs, the sanitizer builds) run in the background at idle
# priority while the native tests run, and CTest runs more tests at once than there are
# processors: the tests labelled `cpu` (tests/CMakeLists.txt) each hold one processor of the
# resource spec, the waiting ones hold none. Every test still runs, and every log is shown.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/build.sh -DQUENDERLIN_TESTS=ON
# The tests check the package (lintian and the validators) and install it.
scripts/package-deb.sh --no-check

cores=$(nproc)
wide=$((cores * 3))
[ "$wide" -gt 12 ] && wide=12
logs=build/ci-logs
rm -rf "$logs" && mkdir -p "$logs"
spec=$PWD/$logs/resources.json
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "all", "slots": %d}]}]}\n' \
  "$cores" >"$spec"
ctest_args=(--output-on-failure -j "$wide" --resource-spec-file "$spec")

windows() {
  if scripts/build-windows.sh --deps; then
    scripts/build-windows.sh && scripts/package-windows.sh && scripts/package-windows.sh --next
  else
    echo "The Windows libraries could not be built: the Wine tests will be skipped," >&2
    echo "and the Windows sources are only compiled for syntax." >&2
    tests/win32_syntax_check.sh
  fi
}

# The builds behind the native tests, one after the other, at idle priority (their children
# inherit it); their output is shown when they are done.
(
  chrt --idle -p 0 "$BASHPID" >/dev/null
  renice -n 19 -p "$BASHPID" >/dev/null
  status=0
  if [ "${QUENDERLIN_WINDOWS:-on}" != off ]; then
    windows || status=1
  fi
  scripts/test-sanitizers.sh --build-only || status=1
  exit $status
) >"$logs/background.log" 2>&1 &
background_pid=$!

status=0
ctest --test-dir build "${ctest_args[@]}" -E '^blackbox\.test_(windows|package_windows)' "$@" || status=1

wait "$background_pid" || status=1
echo "== the builds that ran beside the tests"
cat "$logs/background.log"
# The Wine tests and the setup program's test, on the Windows build that came meanwhile.
ctest --test-dir build "${ctest_args[@]}" -R '^blackbox\.test_(windows|package_windows)' "$@" || status=1
# The same tests under AddressSanitizer + UBSan, and the concurrency tests under ThreadSanitizer.
QUENDERLIN_CTEST_ARGS="${ctest_args[*]}" scripts/test-sanitizers.sh --test-only || status=1
exit $status
