#!/usr/bin/env bash
# Checks that includes between the top-level folders point one way (the #include lines of sources and
# headers, and the headers of promoted widgets in Qt Designer forms):
#   platform <- app <- accounting, import, reports <- shell
# A file includes only from its own folder or from a lower layer, and the three subsystems
# (accounting, import, reports) include nothing of one another, except the pairs listed below.
#
# Within the loading subsystem, a declaration is read, then written:
#   - a reader (import/**/*Reader.h, *Reader.cpp) reaches, through every header of the project it
#     includes, nothing of platform/fb, the data module (app/dm other than its LoadError.h), the
#     load session, the store, the outside-table data module or the widget toolkit: it is plain
#     reading, testable on files alone;
#   - the store (import/framework/DeclarationStore.*) includes no reader and no loader, so a
#     declaration's key goes from the loader to its reader, and the value from there to the store,
#     never back;
#   - no file under import/ but the store writes the declaration tables (ORGANIZ, V_ORGANIZ,
#     DOGOVOR, UCHCARD, GTD, GTD_TOV, GTD_KTS, VIEW_PAY_*, PAY_*).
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
  out="$out$(cd "$root" && check_loading)"
  [ -z "$out" ] && return 0
  echo "$out"
  return 1
}

# The project's headers a file includes, one a line.
includes_of() {
  sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$1" 2>/dev/null || true
}

# Each include a reader reaches that it must not, as "reader: includes X (through Y)"; then each
# include of a reader or loader by the store; then each write of a declaration table outside it.
check_loading() {
  local reader header seen queue current inc via
  while IFS= read -r reader; do
    [ -n "$reader" ] || continue
    seen=" $reader "
    queue=("$reader|")
    while [ "${#queue[@]}" -gt 0 ]; do
      current="${queue[0]%%|*}"
      via="${queue[0]#*|}"
      queue=("${queue[@]:1}")
      while IFS= read -r inc; do
        [ -n "$inc" ] || continue
        if [[ "$inc" == platform/fb/* || ( "$inc" == app/dm/* && "$inc" != app/dm/LoadError.h ) ||
              "$inc" == import/framework/DeclarationStore.h || "$inc" == import/framework/TDM_F.h ||
              "$inc" == */Tf*.h || "$inc" == ui_* || "$inc" == */ui_* ]]; then
          echo "$reader: includes $inc${via:+ (through $via)}"
          continue
        fi
        [ -f "$inc" ] || continue
        case "$seen" in *" $inc "*) continue ;; esac
        seen="$seen$inc "
        queue+=("$inc|${via:-$inc}")
      done < <(includes_of "$current")
      # The widget toolkit's own headers, included by name.
      grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(QtWidgets|Q(Widget|Dialog|MessageBox|Application|MainWindow|Label|PushButton|LineEdit|ComboBox|TableView|TreeView|ProgressBar|AbstractButton|AbstractSpinBox|AbstractItemView|FileDialog|Menu|Action)\b)' \
        "$current" 2>/dev/null | sed -E "s|^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]*)>.*|$reader: includes <\1>${via:+ (through $via)}|" || true
    done
  done < <(find import -type f \( -name '*Reader.h' -o -name '*Reader.cpp' \) 2>/dev/null | sort)

  for header in import/framework/DeclarationStore.h import/framework/DeclarationStore.cpp; do
    [ -f "$header" ] || continue
    includes_of "$header" | grep -nE 'Reader\.h$|Loader\.h$|^import/(ulmex|ulmexold|mirdex|mirdexold|tpo|xml)/' |
      sed -E "s|^[0-9]+:(.*)|$header: includes \1|" || true
  done

  grep -rniE --include='*.cpp' --include='*.h' \
    '(INSERT[[:space:]]+INTO|UPDATE|DELETE[[:space:]]+FROM)[[:space:]]+(V_ORGANIZ|ORGANIZ|DOGOVOR|UCHCARD|GTD|GTD_TOV|GTD_KTS|VIEW_PAY_[A-Z]+|PAY_[A-Z]+)\b' \
    import 2>/dev/null | grep -v '^import/framework/DeclarationStore\.cpp:' |
    sed -E 's|^([^:]+):([0-9]+):.*|\1:\2: writes a declaration table outside the store|' || true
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
  # The loading rules: each case a file and a line that breaks one.
  mkdir -p "$dir"/import/{framework,ulmex} "$dir"/platform/fb "$dir"/app/dm
  printf '#include "import/ulmex/Tables.h"\n' >"$dir/import/ulmex/UlmexNReader.cpp"
  printf '#include "platform/core/Decimal.h"\n#include "app/dm/LoadError.h"\n' >"$dir/import/ulmex/Tables.h"
  printf '#include "import/framework/Declaration.h"\n' >"$dir/import/framework/DeclarationStore.cpp"
  printf 'const char* q = "SELECT ID_GTD FROM GTD";\n' >"$dir/import/ulmex/UlmexNLoader.cpp"
  if ! check "$dir" >/dev/null; then
    echo "self-test: a reader, store and loader that keep the rules were refused"
    failed=1
  fi
  local rules=(
    "import/ulmex/Tables.h|#include \"platform/fb/Value.h\"|import/ulmex/UlmexNReader.cpp: includes platform/fb/Value.h (through import/ulmex/Tables.h)"
    "import/ulmex/Tables.h|#include <QDialog>|import/ulmex/UlmexNReader.cpp: includes <QDialog> (through import/ulmex/Tables.h)"
    "import/ulmex/UlmexNReader.cpp|#include \"app/dm/LoadSession.h\"|import/ulmex/UlmexNReader.cpp: includes app/dm/LoadSession.h"
    "import/framework/DeclarationStore.cpp|#include \"import/ulmex/UlmexNReader.h\"|import/framework/DeclarationStore.cpp: includes import/ulmex/UlmexNReader.h"
    "import/ulmex/UlmexNLoader.cpp|exec(\"update gtd set TPO = 1\");|import/ulmex/UlmexNLoader.cpp:2: writes a declaration table outside the store"
    "import/ulmex/UlmexNLoader.cpp|\"INSERT INTO VIEW_PAY_RUB (ID_GTD)\"|import/ulmex/UlmexNLoader.cpp:2: writes a declaration table outside the store"
  )
  local rule saved
  for rule in "${rules[@]}"; do
    IFS='|' read -r file line target <<<"$rule"
    saved="$(cat "$dir/$file")"
    printf '%s\n' "$line" >>"$dir/$file"
    if out="$(check "$dir")"; then
      echo "self-test: $file with $line passed the check"
      failed=1
    elif [ "$out" != "$target" ]; then
      echo "self-test: $file with $line was reported as: $out"
      failed=1
    fi
    printf '%s\n' "$saved" >"$dir/$file"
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
