#!/usr/bin/env bash
# Measures what one 30-second run of `voltrix-sim run` costs as a whole process: wall time from
# start to exit (content loading, level composition, building the road, the run, the report)
# and peak resident memory. The car shuttles forward and back on the first road of the first pack
# for 30 s of simulated time (1,500 fixed steps), never reaching the finish zone, so every run
# is a full 30 s timeout. With --references it instead plays the reference solution of every
# road of every pack, one whole process after another, and times the whole row.
#
# Usage: scripts/measure-run.sh [-n RUNS] [-b BUILD_DIR] [--check] [--references]
#   -n RUNS       number of runs, or of rows with --references (default 15); medians are printed
#   -b BUILD_DIR  build folder holding app/voltrix-sim (default: build)
#   --check       exit 2 when a figure is over its target (0.2 s wall, 100 MB peak)
#   --references  the row of every reference run instead (each must complete its road)
# Build a RelWithDebInfo tree first: cmake --build build --target voltrix-sim
set -euo pipefail
cd "$(dirname "$0")/.."

runs=15
build=build
check=0
references=0
while (($#)); do
  case "$1" in
    -n) runs="${2:-}"; shift $(($# > 1 ? 2 : 1)) ;;
    -b) build="${2:-}"; shift $(($# > 1 ? 2 : 1)) ;;
    --check) check=1; shift ;;
    --references) references=1; shift ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "measure-run: unknown argument $1" >&2; exit 1 ;;
  esac
done
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "measure-run: -n needs a whole number above 0" >&2
  exit 1
fi
sim="$build/app/voltrix-sim"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
work_row="$work/row.json"
if [[ ! -x "$sim" ]]; then
  echo "measure-run: no $sim; build it with: cmake --build $build --target voltrix-sim" >&2
  exit 1
fi
if [[ ! -x /usr/bin/time ]]; then
  echo "measure-run: /usr/bin/time is missing; run scripts/install-deps.sh" >&2
  exit 1
fi

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

if ((references)); then
  # One line per road from the catalogue: pack number, road number, vehicle, program. Packs
  # list their roads in order, so a road's number is its place after its pack's header.
  mapfile -t row < <("$sim" list | grep -oE '"index":[0-9]+,"name":"[^"]*","packName"|"reference":\{"program":"[^"]*","vehicle":"[^"]*"\}' |
    awk -F'"' '/packName/ { split($3, a, /[:,]/); pack = a[2]; road = 0; next }
               { print pack, road++, $10, $6 }')
  if ((${#row[@]} == 0)); then
    echo "measure-run: $sim list named no reference runs" >&2
    exit 1
  fi
  totals=()
  loops=()
  for ((i = 1; i <= runs; i++)); do
    loop=0
    start=$(date +%s%N)
    for line in "${row[@]}"; do
      read -r pack road vehicle program <<<"$line"
      if ! "$sim" run --pack "$pack" --road "$road" --vehicle "$vehicle" --program "$program" \
          >"$work_row" 2>&1 || ! grep -q '"outcome": "complete"' "$work_row"; then
        echo "measure-run: the reference run of pack $pack road $road did not complete:" >&2
        cat "$work_row" >&2
        exit 1
      fi
      loop=$(awk -v a="$loop" -v b="$(sed -n 's/.*"simSeconds": \([0-9.]*\).*/\1/p' "$work_row")" 'BEGIN { printf "%.6f", a + b }')
    done
    end=$(date +%s%N)
    totals+=("$(awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }')")
    loops+=("$loop")
  done
  echo "rows: $runs of ${#row[@]} reference runs, one process each, $sim"
  echo "wall time of a row: median $(median "${totals[@]}") s (fastest $(printf '%s\n' "${totals[@]}" | sort -g | head -n 1) s)"
  echo "simulation loops alone: median $(median "${loops[@]}") s"
  exit 0
fi

# Forward 2 s, back 2.1 s, eight times: 32.8 s of commands, cut at 30 s.
program=""
for _ in 1 2 3 4 5 6 7 8; do program+="0,1,2,0:0,-1,2.1,4:"; done
walls=()
peaks=()
loops=()
for ((i = 1; i <= runs; i++)); do
  start=$(date +%s%N)
  if ! /usr/bin/time -f '%M' -o "$work/rss" "$sim" run --pack 0 --road 0 --vehicle Cruiser \
      --program "$program" --max-seconds 30 >"$work/report.json" 2>"$work/stderr"; then
    echo "measure-run: run $i failed:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  end=$(date +%s%N)
  # The run must have driven its whole 30 s; anything else measures another workload.
  if ! grep -q '"outcome": "timeout"' "$work/report.json" || ! grep -q '"time": 30\.0' "$work/report.json"; then
    echo "measure-run: run $i did not drive 30 s to a timeout:" >&2
    cat "$work/report.json" >&2
    exit 1
  fi
  walls+=("$(awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }')")
  peaks+=("$(tail -n 1 "$work/rss")")
  loops+=("$(sed -n 's/.*"simSeconds": \([0-9.]*\).*/\1/p' "$work/report.json")")
done

wall=$(median "${walls[@]}")
loop=$(median "${loops[@]}")
peak_kb=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -n 1)
median_kb=$(median "${peaks[@]}")
peak_mb=$(awk -v kb="$peak_kb" 'BEGIN { printf "%.1f", kb / 1024 }')
median_mb=$(awk -v kb="$median_kb" 'BEGIN { printf "%.1f", kb / 1024 }')

fastest=$(printf '%s\n' "${walls[@]}" | sort -g | head -n 1)
steps=$(sed -n 's/.*"steps": \([0-9]*\).*/\1/p' "$work/report.json")
echo "runs: $runs of 30 s simulated ($steps fixed steps each), $sim"
echo "wall time: median $(awk -v s="$wall" 'BEGIN { printf "%.3f", s }') s (fastest $fastest s, target 0.2 s)"
echo "simulation loop alone: median $(awk -v s="$loop" 'BEGIN { printf "%.3f", s }') s"
echo "peak RSS: $peak_mb MB at most, median $median_mb MB (target 100 MB)"

over=0
awk -v s="$wall" 'BEGIN { exit !(s > 0.2) }' && { echo "over target: wall time"; over=1; }
awk -v kb="$peak_kb" 'BEGIN { exit !(kb > 100 * 1024) }' && { echo "over target: peak RSS"; over=1; }
if ((check && over)); then exit 2; fi
exit 0
