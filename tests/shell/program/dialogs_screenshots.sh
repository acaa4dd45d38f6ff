#!/usr/bin/env bash
# Pictures of every window at the two screen sizes a clerk's office uses:
#   dialogs_screenshots.sh <dialogs_screenshot program> <folder> [name-filter]
# writes <folder>/1280 (1280x1024) and <folder>/1920 (1920x1080), each with a list of the
# windows and their sizes (windows.txt).
set -euo pipefail
program="$1"; folder="$2"; filter="${3:-.}"
for size in 1280x1024 1920x1080; do
  out="$folder/${size%%x*}"
  mkdir -p "$out"
  xvfb-run -a -s "-screen 0 ${size}x24" "$program" "$out" "$filter" > "$out/windows.txt"
done
