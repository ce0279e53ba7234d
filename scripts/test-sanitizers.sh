#!/usr/bin/env bash
# Builds the sanitizer presets (CMakePresets.json) and runs the tests under them:
#   asan  every unit and black-box test under AddressSanitizer + UndefinedBehaviorSanitizer
#         (build-asan/), the tests of the Windows build (syntax check, Wine) and of the packages aside;
#   tsan  the concurrency tests under ThreadSanitizer (build-tsan/, no Qt desktop): unit tests
#         whose name holds Thread, Race, Concurrent, Parallel, AtOnce or UpdateSlot
#         (the nonce and pairing races, typing serialisation, the update slot, worker threads),
#         and the black-box tests that drive many connections at once (test_framing,
#         test_signed, test_pairing, test_load_*). Name a new concurrency test so that it
#         matches, and it runs here too.
# Every sanitizer writes its reports to build-<preset>/sanitizer-logs/; a report fails the run
# even when the test that caused it passed (the program ends with _Exit, which skips the exit
# checks, and a connection thread's report would otherwise go unseen).
# TSan's build is only what its tests run: the program and the unit test binaries (no receiver
# windows, no packaging).
# Usage: scripts/test-sanitizers.sh [--build-only|--test-only] [asan] [tsan]   (default: both)
#   --build-only  builds the presets and stops; --test-only runs the tests of presets built before.
# Extra CTest options (scripts/test.sh gives its file of processors and a wider -j) come in
# QUENDERLIN_CTEST_ARGS.
set -euo pipefail
cd "$(dirname "$0")/.."
steps=build+test
case "${1:-}" in
  --build-only) steps=build; shift ;;
  --test-only) steps=test; shift ;;
esac
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(asan tsan)
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
read -r -a ctest_args <<<"${QUENDERLIN_CTEST_ARGS:--j $jobs}"

build() {
  local preset=$1 targets=()
  cmake --preset "$preset" >/dev/null
  if [ "$preset" = tsan ]; then
    targets=(--target quenderlin $(cmake --build "build-$preset" --target help | sed -n 's/^\.\.\. \([a-z0-9_]*_tests\)$/\1/p'))
  fi
  cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"
}

status=0
for preset in "${presets[@]}"; do
  logs="build-$preset/sanitizer-logs"
  [ "$steps" = test ] || build "$preset"
  [ "$steps" = build ] && continue
  rm -rf "$logs" && mkdir -p "$logs"
  echo "== $preset: tests"
  ctest --preset "$preset" "${ctest_args[@]}" || status=1
  if compgen -G "$logs/*" >/dev/null; then
    echo "== $preset: sanitizer reports"
    cat "$logs"/*
    status=1
  fi
done
exit $status
