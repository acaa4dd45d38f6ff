#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "${ORV_BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 "$@"
# The fuzz targets of the outside-file readers, a minute each, when clang is there; a finding
# fails the run.
if command -v clang++ >/dev/null 2>&1; then
  "$root/scripts/fuzz.sh" "${ORV_FUZZ_SECONDS:-60}"
fi
