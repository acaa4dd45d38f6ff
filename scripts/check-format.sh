#!/usr/bin/env bash
# Checks that every C++ source and header in the repository is formatted as `.clang-format` says
# (clang-format of the Debian release the project builds on). Prints each file that is not and
# exits 1; `--fix` formats them in place instead.
#
# Usage: check-format.sh [--fix]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
if ! command -v clang-format >/dev/null 2>&1; then
  echo "clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format -i
  exit 0
fi
bad="$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format --dry-run 2>&1 |
  sed -nE 's/^([^:]+):[0-9]+:[0-9]+: (warning|error): code should be clang-formatted.*/\1/p' | sort -u)"
if [ -n "$bad" ]; then
  echo "$bad"
  echo "these files are not formatted as .clang-format says (scripts/check-format.sh --fix)" >&2
  exit 1
fi
echo "every source is formatted"
