#!/usr/bin/env bash
# Requests per second of GET /time against the number of concurrent clients, for the program,
# Python's ThreadingHTTPServer and nginx: runs tools/bench/run once per client count, keeps the
# figures in docs/images/bench-rps.dat and draws docs/images/bench-rps.png with gnuplot.
# Usage: docs/images/bench-sweep.sh [client counts...]   (default: 1 2 4 8 16 32 64)
# Environment: ROUNDS (default 3), SECONDS_PER_RUN (default 2), extra options for tools/bench/run
# in BENCH_ARGS (for example "--server-cpus 0-3 --client-cpus 4-7").
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 2 4 8 16 32 64)
command -v gnuplot >/dev/null || {
  sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gnuplot-nox
}
data=$here/bench-rps.dat
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
echo "# clients  quenderlin  python  nginx   (GET /time requests per second, median of rounds)" >"$data.new"
for n in "${counts[@]}"; do
  # shellcheck disable=SC2086
  "$root/tools/bench/run" --rounds "${ROUNDS:-3}" --seconds "${SECONDS_PER_RUN:-2}" --threads "$n" \
    ${BENCH_ARGS:-} | tee "$logs/$n.txt"
  /usr/bin/python3 - "$n" "$logs/$n.txt" >>"$data.new" <<'PY'
import re, sys
n, path = int(sys.argv[1]), sys.argv[2]
rps = {}
for line in open(path):
    m = re.match(r"(quenderlin GET /time|python ThreadingHTTPServer|nginx)\s+(\d+)\s+\d+\s+\d+\s+(\d+)", line)
    if m and int(m.group(2)) == n:
        rps[m.group(1)] = int(m.group(3))
print("%d %d %d %d" % (n, rps["quenderlin GET /time"], rps["python ThreadingHTTPServer"], rps["nginx"]))
PY
done
mv "$data.new" "$data"
gnuplot -e "data='$data'; out='$here/bench-rps.png'" "$here/bench-rps.gp"
echo "wrote $data and $here/bench-rps.png"
