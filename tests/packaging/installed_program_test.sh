#!/usr/bin/env bash
# Installs the built program into a temporary prefix and starts it from there, offscreen, on a
# fresh home. As root the source and build folders are hidden from it by empty folders mounted
# over them (a mount namespace of its own); otherwise it runs with them in place but unknown to it.
# It must make its embedded database from the installed scripts, reach its main window, and write
# its logs and the recorded program folder to the user's data folder, not beside itself.
#
#   installed_program_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"

tmp="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

prefix="$tmp/prefix"
if ! cmake --install "$build" --prefix "$prefix" --strip >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  echo "FAIL: cmake --install" >&2
  exit 1
fi

# The layout of the installed tree.
for f in bin/orv bin/orv-dbadmin bin/orv-server-database share/doc/orv/copyright share/orv/db/03_tables.sql \
         share/orv/db/upgrade/0003_declaration_office.sql share/orv/help/ORV.html \
         share/orv/NSI/TAMPLAT.DBF share/orv/TEMPLATE/ppSverka.dbf share/orv/DOTS/BF_Act.dot \
         share/applications/orv.desktop share/icons/hicolor/scalable/apps/orv.svg; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for f in orv orv-dbadmin orv-server-database; do
  [ -x "$prefix/bin/$f" ] || fail "bin/$f is not executable"
done
grep -qx 'Name=Ливорт' "$prefix/share/applications/orv.desktop" || fail "the menu entry is not named Ливорт"
grep -qx 'Exec=orv' "$prefix/share/applications/orv.desktop" || fail "the menu entry does not start orv"
# Nothing of the build or source folder is compiled into the program (Qt keeps its string
# literals in UTF-16, hence the second look).
for program in orv orv-dbadmin; do
  for dir in "$source" "$build"; do
    if strings -a "$prefix/bin/$program" | grep -qF "$dir" || strings -a -e l "$prefix/bin/$program" | grep -qF "$dir"; then
      fail "the installed $program names $dir"
    fi
  done
done

# A fresh home; nothing of the caller's environment but the search path.
home="$tmp/home"
runtime="$tmp/run"
mkdir -p "$home/.config/Velmaro" "$runtime"
chmod 700 "$runtime"
# One setting only: a new database has no dollar rate for today, and the start would otherwise
# stop at the rates window asking for it, before the main window.
printf '[Settings]\nUSDKursQueryOnStartup=0\n' >"$home/.config/Velmaro/ORV.ini"
envs=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$runtime"
      QT_QPA_PLATFORM=offscreen LANG=C.UTF-8)

hidden="no"
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  hidden="yes"
  # The build folder first: it may lie inside the source folder, which hides it too.
  "${envs[@]}" unshare -m sh -c 'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec "$@"' \
      hide "$build" "$source" "$prefix/bin/orv" DEBUG >"$tmp/orv.out" 2>&1 &
else
  "${envs[@]}" "$prefix/bin/orv" DEBUG >"$tmp/orv.out" 2>&1 &
fi
pid=$!

data="$home/.local/share/Velmaro/ORV"
protocol="$data/Protocol.txt"
reached=no
for _ in $(seq 1 240); do
  if [ -f "$protocol" ] && grep -q "After TfSheets.FormShow" "$protocol"; then reached=yes; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
# The program ends on SIGTERM (the engine closes the database first).
if kill -0 "$pid" 2>/dev/null; then
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
fi
if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null; fi
wait "$pid" 2>/dev/null
pid=""

echo "source and build folders hidden: $hidden"
[ "$reached" = yes ] || fail "the main window was not reached"
grep -q "After CreateForm(TDM, DM)" "$protocol" 2>/dev/null || fail "the data module was not created"
# An error while the database was made or opened goes to the error log.
if ls "$data"/*.err >/dev/null 2>&1; then fail "errors were logged: $(cat "$data"/*.err)"; fi
for f in Protocol.txt orv.err; do
  [ ! -e "$prefix/bin/$f" ] || fail "$f was written beside the program"
done
layouts="$home/.config/Velmaro/Ливорт.ini"
grep -qxF "RTM_PATH=$data/" "$layouts" 2>/dev/null || fail "the recorded program folder is not the user's data folder"

db="$data/ORV.fdb"
if [ ! -s "$db" ]; then
  fail "no database in $data"
elif command -v isql-fb >/dev/null; then
  # The database holds the installed schema: its version row and the brokerage itself.
  out="$(printf 'SELECT COUNT(*) FROM ZZSYSINFO;\nSELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = 0;\n' |
         env -i PATH=/usr/bin:/bin HOME="$home" FIREBIRD_LOCK="$tmp/lock" isql-fb -q -u SYSDBA "$db" 2>&1)"
  counts="$(echo "$out" | awk '/^[[:space:]]*[0-9]+[[:space:]]*$/ {print $1}' | tr '\n' ' ')"
  [ "$counts" = "1 1 " ] || fail "the new database lacks its seed rows: $out"
fi

if [ "$failures" -ne 0 ]; then
  echo "--- program output" >&2; cat "$tmp/orv.out" >&2
  echo "--- Protocol.txt" >&2; cat "$protocol" >&2 2>/dev/null
  exit 1
fi
echo "installed program: database made from the installed scripts, main window reached"
