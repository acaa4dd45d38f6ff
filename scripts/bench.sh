#!/usr/bin/env bash
# Builds the benchmarks, makes the test database when it is missing, runs them and prints the
# table (time and peak memory of each step).
#
#   scripts/bench.sh                 small database (quick)
#   scripts/bench.sh --full          brokerage-sized database (5 000 organisations, 150 000 declarations)
#   scripts/bench.sh --regen         make the database again even when it exists
#   scripts/bench.sh --only dm-create,dbf --repeat 3
#
# ORV_BENCH_BUILD_DIR (default build-bench) and ORV_BENCH_DB (default /tmp/orv-bench-<size>.fdb)
# override the folders.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORV_BENCH_BUILD_DIR:-$root/build-bench}"

size=small
regen=0
args=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --full) size=full ;;
    --regen) regen=1 ;;
    *) args+=("$1") ;;
  esac
  shift
done
db="${ORV_BENCH_DB:-/tmp/orv-bench-$size.fdb}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target orv_bench_gen orv_bench

if [[ $regen -eq 1 || ! -f "$db" ]]; then
  gen_args=(--out "$db")
  [[ $size == full ]] && gen_args+=(--full)
  "$build/bench/orv_bench_gen" "${gen_args[@]}"
  echo
fi

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "database: $db ($(du -h "$db" | cut -f1))"
export QT_QPA_PLATFORM=offscreen
"$build/bench/orv_bench" --db "$db" ${args[@]+"${args[@]}"}
