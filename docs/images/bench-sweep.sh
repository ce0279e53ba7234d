#!/usr/bin/env bash
# Server CPU time per GET /time request and requests per second against the number of concurrent
# clients, for the program, the floor server and nginx: runs tools/bench/run once per client
# count, keeps the medians in docs/images/bench-cpu.dat and draws docs/images/bench-cpu.png.
# Usage: docs/images/bench-sweep.sh [client counts...]   (default: 4 8 16 32 64)
# Environment: ROUNDS (default 3), SECONDS_PER_RUN (default 2), extra options for tools/bench/run
# in BENCH_ARGS (for example "--server-cpus 0-1 --client-cpus 2-7").
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(4 8 16 32 64)
command -v gnuplot >/dev/null || {
  sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gnuplot-nox
}
data=$here/bench-cpu.dat
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
echo "# clients  then for quenderlin, floor, nginx, quenderlin signed: requests/s and server CPU us per request (medians)" >"$data.new"
for n in "${counts[@]}"; do
  # shellcheck disable=SC2086
  "$root/tools/bench/run" --rounds "${ROUNDS:-3}" --seconds "${SECONDS_PER_RUN:-2}" --threads "$n" --no-single \
    ${BENCH_ARGS:-} | tee "$logs/$n.txt"
  /usr/bin/python3 - "$n" "$logs/$n.txt" >>"$data.new" <<'PY'
import re, sys
n, path = int(sys.argv[1]), sys.argv[2]
fig = {}
for line in open(path):
    m = re.match(r"(.+?)\s+(\d+)\s+(\d+) \[\d+-\d+\]\s+([\d.]+) \[", line)
    if m and int(m.group(2)) == n:
        fig[m.group(1)] = (m.group(3), m.group(4))
names = ("quenderlin GET /time", "floor GET /time", "nginx GET /time", "quenderlin signed status")
print(" ".join([str(n)] + ["%s %s" % fig[name] for name in names]))
PY
done
mv "$data.new" "$data"
gnuplot -e "data='$data'; out='$here/bench-cpu.png'" "$here/bench-cpu.gp"
echo "wrote $data and $here/bench-cpu.png"
