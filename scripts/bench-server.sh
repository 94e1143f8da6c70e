#!/usr/bin/env bash
# Benchmarks of voltrix-server on loopback: wrk against /daily and /opponent with a database of
# 100,000 runs, and upload verification throughput per worker. Prints the median of each figure
# over the repeats.
#
# Usage: scripts/bench-server.sh [--postgres] [-n REPEATS] [-d WRK_SECONDS] [-v VERIFY_SECONDS]
#                               [--threads N] [--connections N]
#   Needs a build with the benchmarks: voltrix-server and server_bench in build/ (or $BUILD).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
repeats=5
duration=10
threads=64
connections=16
postgres=false
verify_seconds=30
while [[ $# -gt 0 ]]; do
  case "$1" in
    --postgres) postgres=true ;;
    -n) repeats=$2; shift ;;
    -d) duration=$2; shift ;;
    -v) verify_seconds=$2; shift ;;
    --threads) threads=$2; shift ;;
    --connections) connections=$2; shift ;;
    *) echo "bench-server.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
server=$build/server/voltrix-server
bench=$build/bench/server_bench
for tool in "$server" "$bench"; do
  [[ -x $tool ]] || { echo "bench-server.sh: build $tool first" >&2; exit 2; }
done
command -v wrk >/dev/null || { echo "bench-server.sh: wrk is not installed (scripts/install-deps.sh)" >&2; exit 2; }

work=$(mktemp -d /tmp/voltrix-bench-server-XXXXXX)
pg_user=()
pg_bin=""
server_pid=""
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  if [[ -n $pg_bin ]]; then "${pg_user[@]}" "$pg_bin/pg_ctl" -D "$work/pg" -m fast stop >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

if $postgres; then
  pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
  # PostgreSQL refuses to run as root: the cluster belongs to the postgres system user then.
  if [[ $(id -u) == 0 ]]; then pg_user=(runuser -u postgres --); chown postgres "$work"; fi
  "${pg_user[@]}" "$pg_bin/initdb" -D "$work/pg" -U voltrix -A trust -E UTF8 --locale=C >/dev/null
  "${pg_user[@]}" "$pg_bin/pg_ctl" -D "$work/pg" -l "$work/pg.log" -o "-k $work -c listen_addresses= -c max_connections=200" -w start >/dev/null
  "${pg_user[@]}" "$pg_bin/createdb" -h "$work" -U voltrix runs
  database="postgresql:///runs?host=$work&user=voltrix"
else
  database="sqlite:$work/runs.db"
fi

"$bench" fill "$database" 100000 >/dev/null
"$server" --listen 127.0.0.1:0 --database "$database" --no-house-runs --threads "$threads" >"$work/out" 2>"$work/err" &
server_pid=$!
for _ in $(seq 100); do grep -q '^listening on' "$work/out" && break; sleep 0.1; done
url=$(sed -n 's/^listening on //p' "$work/out")
[[ -n $url ]] || { echo "bench-server.sh: the server did not start: $(cat "$work/err")" >&2; exit 1; }

cat >"$work/daily.lua" <<'LUA'
wrk.method = "POST"
wrk.body = ""
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
LUA
{
  echo 'local roads = {'
  "$bench" roads | sed 's/ /+/g; s/.*/  "&",/'
  echo '}'
  cat <<'LUA'
local headers = {["Content-Type"] = "application/x-www-form-urlencoded"}
local n = 0
request = function()
  n = n + 1
  local body = "road=" .. roads[(n % #roads) + 1] .. "&vehicleType=" .. (n % 6)
  return wrk.format("POST", "/opponent", headers, body)
end
LUA
} >"$work/opponent.lua"

# Requests per second and the 99th percentile in milliseconds of one wrk run.
measure() {
  local out
  out=$(wrk -t4 -c"$connections" -d"${duration}s" --latency -s "$work/$1.lua" "$url/$1")
  local rate p99
  rate=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {v = $2; if (v ~ /us$/) {sub(/us$/, "", v); v /= 1000} else if (v ~ /ms$/) {sub(/ms$/, "", v)} else if (v ~ /s$/) {sub(/s$/, "", v); v *= 1000}; print v}' <<<"$out")
  local errors
  errors=$(awk '/Non-2xx|Socket errors/ {print}' <<<"$out")
  [[ -z $errors ]] || echo "  ($1: $errors)" >&2
  echo "$rate $p99"
}
median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

echo "voltrix-server on $(${postgres} && echo PostgreSQL || echo SQLite), 100,000 runs, $threads threads, wrk -t4 -c$connections -d${duration}s, medians of $repeats"
for service in daily opponent; do
  : >"$work/$service.figures"
  for _ in $(seq "$repeats"); do measure "$service" >>"$work/$service.figures"; done
  rate=$(awk '{print $1}' "$work/$service.figures" | median)
  p99=$(awk '{print $2}' "$work/$service.figures" | median)
  printf '  /%-9s %10.0f requests/s   p99 %6.2f ms\n' "$service" "$rate" "$p99"
done
kill "$server_pid"; wait "$server_pid" || true; server_pid=""

echo "verification of the roads' reference runs ($verify_seconds s per figure), medians of $repeats"
for workers in 1 4; do
  : >"$work/verify.figures"
  : >"$work/roads.figures"
  for _ in $(seq "$repeats"); do
    "$bench" verify "$workers" "$verify_seconds" >"$work/verify.out"
    awk '/^per worker/ {print $3, $8}' "$work/verify.out" >>"$work/verify.figures"
    # What a 30 s run costs: on the median road, and on every road in turn.
    awk '/median road/ {m = $9} /every road in turn/ {e = $5} END {print m, e}' "$work/verify.out" >>"$work/roads.figures"
  done
  runs=$(awk '{print $1}' "$work/verify.figures" | median)
  thirty=$(awk '{print $2}' "$work/verify.figures" | median)
  printf '  %d worker(s): %6.1f runs/s per worker (mean run 10 s), %5.1f runs/s per worker of a 30 s run\n' "$workers" "$runs" "$thirty"
done
# The road by road costs come from one thread after the timed runs, whatever the workers.
road=$(awk '{print $1}' "$work/roads.figures" | median)
turn=$(awk '{print $2}' "$work/roads.figures" | median)
printf '  a 30 s run, one worker: %5.1f runs/s on the median road, %5.1f runs/s with every road in turn\n' "$road" "$turn"
