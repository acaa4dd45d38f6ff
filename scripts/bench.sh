#!/usr/bin/env bash
# Builds the benchmarks, makes the test database when it is missing, runs every measure in a
# process of its own (so that each peak is that measure's) and prints one line per measure:
#
#   BENCH name=<measure> rows=<n> program_ms=<t> baseline_ms=<t> ratio=<program/baseline> peak_mib=<m>
#
#   scripts/bench.sh                 full size: 100 000 declarations, 1 000 000 goods rows
#   scripts/bench.sh --quick         a few minutes at a smaller size (same lines)
#   scripts/bench.sh --regen         make the database again even when it exists
#   scripts/bench.sh --only grid_goods_1m,dbf --repeat 3
#
# ORV_BUILD_DIR names an existing build to use as it is configured (as scripts/test.sh does): only
# the two benchmark programs are brought up to date in it. Otherwise ORV_BENCH_BUILD_DIR (default
# build-bench) is configured for an optimised build with debug information and built. ORV_BENCH_DB
# (default /tmp/orv-bench-<size>.fdb) names the database.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORV_BUILD_DIR:-${ORV_BENCH_BUILD_DIR:-$root/build-bench}}"

size=full
regen=0
only=""
args=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --full) size=full ;;
    --quick) size=small ;;
    --regen) regen=1 ;;
    --only) only="$2"; shift ;;
    --only=*) only="${1#--only=}" ;;
    *) args+=("$1") ;;
  esac
  shift
done
db="${ORV_BENCH_DB:-/tmp/orv-bench-$size.fdb}"
[[ $size == small ]] && args+=(--quick)

if [[ -z ${ORV_BUILD_DIR:-} ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
elif [[ ! -f $build/CMakeCache.txt ]]; then
  echo "bench: ORV_BUILD_DIR=$build is not a configured build" >&2
  exit 2
fi
cmake --build "$build" -j"${ORV_JOBS:-2}" --target orv_bench_gen orv_bench

if [[ $regen -eq 1 || ! -f "$db" ]]; then
  gen_args=(--out "$db")
  [[ $size == full ]] && gen_args+=(--full)
  "$build/bench/orv_bench_gen" "${gen_args[@]}"
  echo
fi

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(date -u '+%Y-%m-%d %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "database: $db ($(du -h "$db" | cut -f1))"
export QT_QPA_PLATFORM=offscreen
status=0
for name in $("$build/bench/orv_bench" --list); do
  # report-pdf-large and report_pdf_large name the same measure.
  if [[ -n $only && ",${only//-/_}," != *",${name//-/_},"* ]]; then continue; fi
  "$build/bench/orv_bench" --db "$db" --only "$name" ${args[@]+"${args[@]}"} || status=1
done
exit $status
