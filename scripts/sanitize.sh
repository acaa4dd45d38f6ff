#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer (Debug, in
# a folder of its own) and runs the whole suite; any sanitizer report fails the run.
#
#   scripts/sanitize.sh [--leaks] [ctest arguments...]
#
# --leaks turns leak checking on, with scripts/lsan.supp hiding the one-time allocations of the
# Firebird client and ICU. ORV_SANITIZE_BUILD_DIR (default build-sanitize) overrides the folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORV_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
leaks=0
args=()
for a in "$@"; do
  case "$a" in
    --leaks) leaks=1 ;;
    *) args+=("$a") ;;
  esac
done

"$root/scripts/install-deps.sh"
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
cmake -S "$root" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# Reports go to files as well as to the test's output, so that a report inside a child process
# or behind a test that still passed is not missed.
reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=$leaks:abort_on_error=1:detect_stack_use_after_return=0:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

cd "$build"
status=0
ctest --output-on-failure --parallel "$(nproc)" --timeout 1800 ${args[@]+"${args[@]}"} || status=$?

if compgen -G "$reports/*" >/dev/null; then
  echo "== sanitizer reports:" >&2
  for f in "$reports"/*; do
    echo "---- $f" >&2
    cat "$f" >&2
  done
  status=1
fi
exit "$status"
