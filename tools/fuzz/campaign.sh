#!/usr/bin/env bash
# The long fuzzing campaign, for a maintainer to run (CI keeps the short run of run-short.sh).
# For every libFuzzer target in tests/fuzz/ (or the ones named):
#   1. runs it from its committed corpus (and the working corpus of an earlier campaign, kept in
#      build-fuzz/campaign/<name>/work) for RUNS executions (default ten million) or MAX_TIME
#      seconds, whichever comes first; a crash is kept in build-fuzz/campaign/<name>/crashes and
#      the target restarted for what is left, up to MAX_CRASHES times;
#   2. merges what it found into tests/fuzz/corpus/<name>/: only inputs that add coverage are
#      added (libFuzzer -merge=1), the seeds already there are kept;
#   3. copies every crashing input into the corpus as crash-<sha1>, so that the short run in CI
#      replays it from then on: it stays red until the fault is fixed at its root (write a unit
#      test for the fix beside the module's other tests);
#   4. measures line coverage of src/ over the corpus with a coverage build (llvm-cov-14).
# The summary goes to build-fuzz/campaign/summary.txt. Commit the corpus afterwards.
# Usage: tools/fuzz/campaign.sh [target names...]
# Environment: RUNS (executions per target), MAX_TIME (seconds per target, default none),
#              PARALLEL (targets at once, default 4), MAX_CRASHES (restarts per target, default 10).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${RUNS:-10000000}
max_time=${MAX_TIME:-0}
parallel=${PARALLEL:-4}
max_crashes=${MAX_CRASHES:-10}
out=build-fuzz/campaign

cmake --preset fuzz >/dev/null && cmake --build --preset fuzz >/dev/null
cmake --preset fuzz-coverage >/dev/null && cmake --build --preset fuzz-coverage >/dev/null

if [ $# -gt 0 ]; then names=("$@"); else
  names=()
  for src in tests/fuzz/fuzz_*.cpp; do names+=("$(basename "$src" .cpp | sed 's/^fuzz_//')"); done
fi

executed() {  # executions that a libFuzzer log reports, 0 when it reports none
  grep -o '^stat::number_of_executed_units: [0-9]*' "$1" | awk '{s += $2} END {print s + 0}'
}

fuzz_one() {
  local name=$1 dir=$out/$1 bin=build-fuzz/tests/fuzz/fuzz_$1
  rm -rf "$dir/crashes" "$dir"/round*.log && mkdir -p "$dir/work" "$dir/crashes"
  mkdir -p "tests/fuzz/corpus/$name"
  local done_runs=0 crashes=0 round=0 started=$SECONDS time_left=0
  while [ "$done_runs" -lt "$runs" ] && [ "$crashes" -le "$max_crashes" ]; do
    if [ "$max_time" -gt 0 ]; then
      time_left=$((max_time - (SECONDS - started)))
      [ "$time_left" -gt 0 ] || break
    fi
    round=$((round + 1))
    local log=$dir/round$round.log before
    before=$(find "$dir/crashes" -type f | wc -l)
    "$bin" -runs=$((runs - done_runs)) -max_total_time="$time_left" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$dir/crashes/" "$dir/work" "tests/fuzz/corpus/$name" \
      >"$log" 2>&1 || true
    if [ "$(find "$dir/crashes" -type f | wc -l)" -eq "$before" ]; then
      done_runs=$((done_runs + $(executed "$log")))
      break
    fi
    crashes=$((crashes + 1))
    local ran
    ran=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
    done_runs=$((done_runs + ${ran:-0} + 1))
  done
  # Keep what adds coverage, and every crashing input as a regression.
  "$bin" -merge=1 "tests/fuzz/corpus/$name" "$dir/work" >"$dir/merge.log" 2>&1
  local crash
  for crash in "$dir"/crashes/*; do
    [ -e "$crash" ] || continue
    cp "$crash" "tests/fuzz/corpus/$name/crash-$(sha1sum "$crash" | cut -c1-40)"
  done
  # Line coverage of the program's own sources over the whole corpus.
  LLVM_PROFILE_FILE="$dir/cov.profraw" build-fuzz-cov/tests/fuzz/"fuzz_$name" -runs=0 \
    "tests/fuzz/corpus/$name" >"$dir/coverage-run.log" 2>&1 || true
  llvm-profdata-14 merge -sparse "$dir/cov.profraw" -o "$dir/cov.profdata"
  llvm-cov-14 report build-fuzz-cov/tests/fuzz/"fuzz_$name" -instr-profile="$dir/cov.profdata" \
    -ignore-filename-regex='^/usr/|/tests/' >"$dir/coverage.txt"
  local lines
  lines=$(awk '/^TOTAL/ {print $10}' "$dir/coverage.txt")
  printf '%-18s %12d executions  %3d crashes  %5d corpus files  lines %s\n' "$name" "$done_runs" "$crashes" \
    "$(find "tests/fuzz/corpus/$name" -type f | wc -l)" "$lines" >"$dir/summary"
}

pids=()
for name in "${names[@]}"; do
  fuzz_one "$name" &
  pids+=($!)
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

{
  echo "fuzz campaign $(date -u '+%Y-%m-%d %H:%M UTC'), $runs executions per target" \
    "$([ "$max_time" -gt 0 ] && echo "or $max_time s")"
  for name in "${names[@]}"; do cat "$out/$name/summary" 2>/dev/null || echo "$name: no summary (see $out/$name/)"; done
} | tee "$out/summary.txt"
