#!/usr/bin/env bash
# Checks that includes between the top-level folders point one way (the #include lines of sources and
# headers, and the headers of promoted widgets in Qt Designer forms):
#   platform <- app <- accounting, import, reports <- shell
# A file includes only from its own folder or from a lower layer, and the three subsystems
# (accounting, import, reports) include nothing of one another, except the pairs listed below.
#
# Usage: check-layers.sh [SOURCE_ROOT]    prints each include that runs the wrong way, exits 1 on any
#        check-layers.sh --self-test      runs the check on small trees of its own
set -euo pipefail

# "including files|included header" pairs allowed between subsystems (the first part a pattern): a
# subsystem calls another's procedure through a small header of that one.
allowed=(
  # The loaders convert their amounts at the cross rates of the rate routines.
  "import/*|accounting/rates/CrossRate.h"
)

check() {
  local root="$1" out
  out="$(cd "$root" && {
      grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
        platform app accounting import reports shell 2>/dev/null || true
      # A form's <header> element becomes an include line of the same file and line.
      grep -rnoE --include='*.ui' '<header[^>]*>[^<]*</header>' platform app accounting import reports shell 2>/dev/null |
        sed -E 's|<header[^>]*>[[:space:]]*([^<[:space:]]*)[[:space:]]*</header>$|#include "\1"|' || true
    } |
    awk -v allowed="$(printf '%s\n' ${allowed[@]+"${allowed[@]}"})" '
      function rank(top) {
        if (top == "platform") return 0
        if (top == "app") return 1
        if (top == "accounting" || top == "import" || top == "reports") return 2
        if (top == "shell") return 3
        return -1
      }
      # A shell pattern of the allowed list ("import/*") as a regular expression.
      function pattern(p) { gsub(/[.+?^$(){}|\[\]]/, "\\\\&", p); gsub(/\*/, ".*", p); return "^" p "$" }
      BEGIN {
        n = split(allowed, rows, "\n")
        for (k = 1; k <= n; k++) if (rows[k] != "") { split(rows[k], pair, "|"); from[k] = pattern(pair[1]); to[k] = pair[2] }
      }
      {
        file = $0; sub(/:.*/, "", file)
        rest = substr($0, length(file) + 2)
        line = rest; sub(/:.*/, "", line)
        target = rest; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
        a = file; sub(/\/.*/, "", a)
        b = target; sub(/\/.*/, "", b)
        ra = rank(a); rb = rank(b)
        if (rb < 0 || a == b || rb < ra) next
        ok = 0
        if (rb == ra) for (k in from) if (file ~ from[k] && target == to[k]) ok = 1
        if (!ok) print file ":" line ": includes " target
      }')"
  [ -z "$out" ] && return 0
  echo "$out"
  return 1
}

# A small form whose second line holds a promoted widget ending in the given text.
form() {
  printf '<ui version="4.0">\n <customwidgets><customwidget><class>W</class><extends>QWidget</extends>%s\n</ui>\n' "$1"
}

self_test() {
  local dir failed=0
  dir="$(mktemp -d)"
  trap 'rm -rf "$dir"' RETURN
  mkdir -p "$dir"/{platform/core,app/dm,accounting/rates,import/framework,reports,shell/program}
  printf '#include "platform/core/Decimal.h"\n' >"$dir/app/dm/TDM.cpp"
  printf '#include "app/dm/TDM.h"\n#include "accounting/rates/Kurs.h"\n' >"$dir/accounting/rates/Kurs.cpp"
  printf '#include "app/dm/TDM.h"\n#include "import/framework/Load.h"\n#include "accounting/rates/CrossRate.h"\n' \
    >"$dir/import/framework/Load.cpp"
  printf '#include "accounting/rates/Kurs.h"\n#include "import/framework/Load.h"\n#include "reports/R.h"\n' \
    >"$dir/shell/program/Program.cpp"
  form '<header>platform/data/NullableDateEdit.h</header></customwidget>' >"$dir/accounting/rates/TfKurs.ui"
  if ! check "$dir" >/dev/null; then
    echo "self-test: a tree whose includes point one way was refused"
    failed=1
  fi
  local cases=(
    "platform/core/Bad.cpp|app/dm/TDM.h"
    "app/dm/Bad.cpp|accounting/rates/Kurs.h"
    "app/dm/Bad.h|shell/program/Program.h"
    "import/framework/Bad.cpp|accounting/rates/Kurs.h"
    "accounting/rates/Bad.cpp|import/framework/CrossRate.h"
    "accounting/rates/Bad.cpp|import/framework/Load.h"
    "reports/Bad.cpp|import/framework/Load.h"
    "reports/Bad.cpp|shell/TfSheets.h"
    "app/Bad.ui|shell/TCustomizeDialog.h"
    "accounting/rates/Bad.ui|import/framework/Grid.h"
  )
  local c file target out
  for c in "${cases[@]}"; do
    file="${c%%|*}"
    target="${c#*|}"
    if [[ "$file" == *.ui ]]; then
      form "<header location=\"local\"> $target </header></customwidget>" >"$dir/$file"
    else
      printf '// a file\n  #  include "%s"\n' "$target" >"$dir/$file"
    fi
    if out="$(check "$dir")"; then
      echo "self-test: $file including $target passed the check"
      failed=1
    elif [ "$out" != "$file:2: includes $target" ]; then
      echo "self-test: $file including $target was reported as: $out"
      failed=1
    fi
    rm "$dir/$file"
  done
  [ "$failed" -eq 0 ] && echo "self-test passed"
  return $failed
}

if [ "${1:-}" = "--self-test" ]; then
  self_test
else
  root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
  if check "$root"; then
    echo "includes point one way"
  else
    exit 1
  fi
fi
