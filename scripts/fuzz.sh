#!/bin/sh
# Builds the fuzz targets of the outside-file readers with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a bounded time.
#   scripts/fuzz.sh [seconds per target, default 60] [build folder, default build-fuzz]
# Findings (crash-*, leak-*, timeout-*) are left in <build folder>/findings/<target>/.
# The real tables of other programs in shared/testdata/outside-files (beside the checkout, or
# beside a folder above it) join the seeds when that folder is there.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-"$root/build-fuzz"}
jobs=${FUZZ_BUILD_JOBS:-3}

cmake -S "$root/tests/fuzz" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"

outside=""
dir="$root"
while [ "$dir" != "/" ]; do
  dir=$(dirname "$dir")
  if [ -d "$dir/shared/testdata/outside-files" ]; then outside="$dir/shared/testdata/outside-files"; break; fi
done
if [ -n "$outside" ]; then
  "$build/fuzz_seed_writer" "$build/seeds/dbf_reader_fuzz" "$build/seeds/paradox_reader_fuzz" "$outside"
else
  "$build/fuzz_seed_writer" "$build/seeds/dbf_reader_fuzz" "$build/seeds/paradox_reader_fuzz"
fi

status=0
for target in dbf_reader_fuzz paradox_reader_fuzz; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "== $target: $seconds s"
  if ! "$build/$target" -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=512 \
       -timeout=10 -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" \
       "$corpus" "$build/seeds/$target"; then
    echo "== $target found a fault; see $findings" >&2
    status=1
  fi
done
exit $status
