#!/usr/bin/env bash
# Makes or upgrades the office's database on a running Firebird 3 server, and office users:
#
#   scripts/server-database.sh [--admin NAME] [--user NAME]... host:/path/ORV.fdb
#   scripts/server-database.sh [--admin NAME] --upgrade host:/path/ORV.fdb
#   scripts/server-database.sh [--admin NAME] --user NAME... --users-only host:/path/ORV.fdb
#
# Without --upgrade or --users-only the database is made from db/ (the same database as the
# program's first start makes for one workstation, with the office role ORV_USER), then each
# --user is made in that role. --upgrade backs the database up beside itself on the server and
# runs the missing upgrade steps. The administrator (default SYSDBA) and each user's password
# are asked for without echo (or taken from ISC_PASSWORD for the administrator); they reach the
# tool through its environment only and are stored nowhere.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORV_BUILD_DIR:-$root/build}"

admin="${ISC_USER:-SYSDBA}"
users=()
mode=create
database=""
while [ $# -gt 0 ]; do
  case "$1" in
    --admin) admin="$2"; shift ;;
    --user) users+=("$2"); shift ;;
    --upgrade) mode=upgrade ;;
    --users-only) mode=users ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    -*) echo "server-database: unknown option $1" >&2; exit 2 ;;
    *) database="$1" ;;
  esac
  shift
done
case "$database" in
  ?*:?*) ;;
  *) echo "usage: $0 [--admin NAME] [--user NAME]... [--upgrade|--users-only] host:/path/ORV.fdb" >&2; exit 2 ;;
esac

tool="$build/app/dbadmin/orv-dbadmin"
if [ ! -x "$tool" ]; then
  "$root/scripts/build.sh" >/dev/null
fi
[ -x "$tool" ] || { echo "server-database: $tool was not built" >&2; exit 1; }

# ask VAR PROMPT: reads a secret without echo into VAR.
ask() {
  local __value
  IFS= read -rsp "$2" __value </dev/tty
  echo >/dev/tty
  printf -v "$1" '%s' "$__value"
}

export ISC_USER="$admin"
if [ -z "${ISC_PASSWORD:-}" ]; then
  ask ISC_PASSWORD "Password of the server's administrator $admin: "
fi
export ISC_PASSWORD

case "$mode" in
  create) "$tool" --scripts "$root/db" create "$database" ;;
  upgrade) "$tool" --scripts "$root/db" upgrade "$database" ;;
esac

for user in ${users[@]+"${users[@]}"}; do
  while :; do
    ask pw1 "Password for the office user $user: "
    ask pw2 "The same password again: "
    [ -n "$pw1" ] && [ "$pw1" = "$pw2" ] && break
    echo "The passwords are empty or differ; again." >&2
  done
  ORV_USER_PASSWORD="$pw1" "$tool" --scripts "$root/db" add-user "$database" "$user"
  pw1=""; pw2=""
done
