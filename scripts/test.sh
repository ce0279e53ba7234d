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
# sanitizer builds, the Windows build and its setup programs) run in the background at idle
# priority while the earlier tests run, and CTest runs more tests at once than there are
# processors: the tests labelled `cpu` (tests/CMakeLists.txt) each hold one of the processors
# that CTest is told of in a resource file, the waiting ones hold none. Every test still runs, and every log is shown.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/build.sh --no-debug-info -DQUENDERLIN_TESTS=ON
# The tests check the package (lintian and the validators) and install it.
scripts/package-deb.sh --no-check --no-debug-info

cores=$(nproc)
wide=$((cores * 3))
[ "$wide" -gt 12 ] && wide=12
logs=build/ci-logs
rm -rf "$logs" && mkdir -p "$logs"
processors=$PWD/$logs/processors.json
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "all", "slots": %d}]}]}\n' \
  "$cores" >"$processors"
ctest_args=(--output-on-failure -j "$wide" --resource-spec-file "$processors")

# The Windows program, or, when its libraries cannot be built, the syntax check of its sources.
windows_build() {
  if scripts/build-windows.sh --deps; then
    scripts/build-windows.sh
  else
    echo "The Windows libraries could not be built: the Wine tests will be skipped," >&2
    echo "and the Windows sources are only compiled for syntax." >&2
    tests/win32_syntax_check.sh
  fi
}

# The setup program, and the next release's, which the update test offers.
windows_packages() {
  [ -f build-windows/quenderlin.exe ] || { echo "no Windows build: no setup programs"; return 0; }
  scripts/package-windows.sh && scripts/package-windows.sh --next
}

# Runs a background step with its output in $logs/<name>.log; $logs/<name>.status says when it is
# done and how it went.
step() {
  local name=$1
  shift
  "$@" >"$logs/$name.log" 2>&1 && echo 0 >"$logs/$name.status" || { echo 1 >"$logs/$name.status"; return 1; }
}

# The builds behind the tests, one after the other, at idle priority (their children inherit it):
# AddressSanitizer's, the Windows program, its setup programs, ThreadSanitizer's. The tests of
# each start once it is done, while the next one builds. The Wine tests spend much of their time
# waiting, so the builds after them fill the processors meanwhile; the TSan tests, short and busy,
# come last.
(
  chrt --idle -p 0 "$BASHPID" >/dev/null || true
  renice -n 19 -p "$BASHPID" >/dev/null || true
  step asan scripts/test-sanitizers.sh --build-only asan || true
  if [ "${QUENDERLIN_WINDOWS:-on}" != off ]; then
    step windows-build windows_build || true
    step windows-packages windows_packages || true
  fi
  step tsan scripts/test-sanitizers.sh --build-only tsan || true
) &
background=$!

# Waits for a background step and shows its output; false when it failed.
finished() {
  while [ ! -f "$logs/$1.status" ]; do
    kill -0 "$background" 2>/dev/null || { echo "the background builds ended before $1" >&2; return 1; }
    sleep 5
  done
  echo "== $1: the build that ran beside the tests"
  cat "$logs/$1.log"
  [ "$(cat "$logs/$1.status")" = 0 ]
}

# Runs the tests of a sanitizer build once the background has made it.
sanitizer_tests() {
  if finished "$1"; then
    QUENDERLIN_CTEST_ARGS="${ctest_args[*]}" scripts/test-sanitizers.sh --test-only "$1" || status=1
  else
    status=1
  fi
}

status=0
ctest --test-dir build "${ctest_args[@]}" -E '^blackbox\.test_(windows|package_windows)' "$@" || status=1
# The same tests under AddressSanitizer + UBSan.
sanitizer_tests asan
# The Wine tests on the Windows build that came meanwhile (while its setup programs are made),
# then the setup program's test.
if [ "${QUENDERLIN_WINDOWS:-on}" != off ]; then
  finished windows-build || status=1
fi
ctest --test-dir build "${ctest_args[@]}" -R '^blackbox\.test_windows_' "$@" || status=1
if [ "${QUENDERLIN_WINDOWS:-on}" != off ]; then
  finished windows-packages || status=1
fi
ctest --test-dir build "${ctest_args[@]}" -R '^blackbox\.test_package_windows$' "$@" || status=1
# The concurrency tests under ThreadSanitizer.
sanitizer_tests tsan
wait "$background" || true
exit $status
