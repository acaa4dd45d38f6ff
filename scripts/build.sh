#!/usr/bin/env bash
# Configures and builds the program and the tests in build/ (or $ORV_BUILD_DIR):
#
#   scripts/build.sh [-j N | --jobs N] [CMAKE_ARGS...]
#
# N compile jobs run at once: by default $CMAKE_BUILD_PARALLEL_LEVEL when set, else one per
# processor. CMAKE_ARGS only matter on the first configure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORV_BUILD_DIR:-$root/build}"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-}"
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    -j|--jobs) [ $# -ge 2 ] || { echo "build: $1 needs a number" >&2; exit 2; }; jobs="$2"; shift ;;
    -j*) jobs="${1#-j}" ;;
    --jobs=*) jobs="${1#--jobs=}" ;;
    *) args+=("$1") ;;
  esac
  shift
done
[ -n "$jobs" ] || jobs="$(nproc)"
case "$jobs" in
  ''|*[!0-9]*|0) echo "build: the job count must be a positive number, not '$jobs'" >&2; exit 2 ;;
esac
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${args[@]+"${args[@]}"}
fi
cmake --build "$build" --parallel "$jobs"
