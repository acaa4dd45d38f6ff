#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program (embedded database by default).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${ORV_BUILD_DIR:-$root/build}/orv" "$@"
