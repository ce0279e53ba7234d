#!/usr/bin/env bash
# Builds the libFuzzer targets with the "fuzz" preset (clang, ASan, UBSan) and runs each one for a
# bounded time, starting from its seed corpus in tests/fuzz/corpus/<name>/. The seeds are read but
# never written: new inputs go to a scratch directory, crashes to build-fuzz/artifacts/.
# Usage: tools/fuzz/run-short.sh [seconds per target, default 20] [target names...]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}
shift || true
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
artifacts=build-fuzz/artifacts
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ $# -gt 0 ]; then names=("$@"); else
  names=()
  for bin in build-fuzz/tests/fuzz/fuzz_*; do names+=("$(basename "$bin" | sed 's/^fuzz_//')"); done
fi
status=0
for name in "${names[@]}"; do
  mkdir -p "$scratch/$name"
  echo "== fuzz_$name for ${seconds}s"
  if ! build-fuzz/tests/fuzz/"fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/${name}-" "$scratch/$name" "tests/fuzz/corpus/$name" \
      2>"$scratch/$name.log"; then
    tail -n 60 "$scratch/$name.log"
    echo "FAILED: fuzz_$name (inputs in $artifacts)"
    status=1
  else
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$scratch/$name.log" | tail -n 2 || true
  fi
done
exit $status
