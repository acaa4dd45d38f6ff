#!/usr/bin/env bash
# Makes or upgrades the office's database on a running Firebird 3 server, and office users
# (installed by the orv package as orv-server-database):
#
#   orv-server-database [--admin NAME] [--user NAME]... [--password-file FILE] host:/path/ORV.fdb
#   orv-server-database [--admin NAME] --upgrade [--password-file FILE] host:/path/ORV.fdb
#   orv-server-database [--admin NAME] --user NAME... --users-only [--password-file FILE] host:/path/ORV.fdb
#
# Without --upgrade or --users-only the database is made from the program's database scripts
# (the same database as the program's first start makes for one workstation, with the office
# role ORV_USER), then each --user is made in that role. --upgrade backs the database up beside
# itself on the server and runs the missing upgrade steps. --users-only adds or resets users.
# Passwords are never arguments. The administrator's (default SYSDBA) comes from ISC_PASSWORD when
# set; it and each user's are asked for without echo when standard input is a terminal, and
# otherwise read one a line (the administrator's first, then each --user's in order) from
# --password-file FILE or from standard input. They reach the tool through its environment only
# and are stored nowhere.
set -euo pipefail
me="server-database"
usage() {
  echo "usage: $0 [--admin NAME] [--user NAME]... [--upgrade|--users-only] [--password-file FILE] host:/path/ORV.fdb" >&2
  exit 2
}

admin="${ISC_USER:-SYSDBA}"
users=()
mode=create
database=""
password_file=""
while [ $# -gt 0 ]; do
  case "$1" in
    --admin) [ $# -ge 2 ] || usage; admin="$2"; shift ;;
    --user) [ $# -ge 2 ] || usage; users+=("$2"); shift ;;
    --password-file) [ $# -ge 2 ] || usage; password_file="$2"; shift ;;
    --upgrade) mode=upgrade ;;
    --users-only) mode=users ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "$me: unknown option $1" >&2; exit 2 ;;
    *) database="$1" ;;
  esac
  shift
done
case "$database" in
  ?*:?*) ;;
  *) usage ;;
esac
if [ "$mode" = users ] && [ ${#users[@]} -eq 0 ]; then
  echo "$me: --users-only needs at least one --user" >&2
  exit 2
fi

# The administrator's tool: beside this script when installed (it then finds the installed
# database scripts itself), else in the build folder of this source tree.
here="$(cd "$(dirname "$(readlink -f "$0")")" && pwd)"
scripts=()
if [ -x "$here/orv-dbadmin" ]; then
  tool="$here/orv-dbadmin"
elif [ -f "$here/../db/09_seed.sql" ]; then
  root="$(cd "$here/.." && pwd)"
  tool="${ORV_BUILD_DIR:-$root/build}/app/dbadmin/orv-dbadmin"
  scripts=(--scripts "$root/db")
  if [ ! -x "$tool" ]; then
    echo "$me: the administrator's tool $tool is not built." >&2
    echo "$me: build it first with $root/scripts/build.sh (a full build of the program), or use" >&2
    echo "$me: orv-server-database of the installed orv package, which brings the tool with it." >&2
    exit 1
  fi
else
  echo "$me: the administrator's tool orv-dbadmin is not found beside $0" >&2
  exit 1
fi

# Where the passwords come from: a file, the terminal, or standard input.
if [ -n "$password_file" ]; then
  [ -r "$password_file" ] || { echo "$me: cannot read the password file $password_file" >&2; exit 1; }
  # Passwords other accounts may read (or change) are no secret: a file of its owner's alone only.
  if [ -f "$password_file" ]; then
    file_mode="$(stat -L -c %a "$password_file")"
    if [ $((8#$file_mode & 8#077)) -ne 0 ]; then
      echo "$me: the password file $password_file may be read or written by other accounts (mode $file_mode)." >&2
      echo "$me: make it its owner's alone with: chmod 600 $password_file" >&2
      exit 1
    fi
  fi
  exec 3<"$password_file"
  source_name="the password file $password_file"
  terminal=0
elif [ -t 0 ]; then
  terminal=1
else
  exec 3<&0
  source_name="standard input"
  terminal=0
fi

# secret VAR WHAT: reads the password of WHAT into VAR (asked twice for a new user on a terminal).
secret() {
  local __value __again
  if [ "$terminal" -eq 1 ]; then
    while :; do
      IFS= read -rsp "Password of $2: " __value
      echo >&2
      if [ "${3:-}" = new ]; then
        IFS= read -rsp "The same password again: " __again
        echo >&2
        if [ -z "$__value" ] || [ "$__value" != "$__again" ]; then
          echo "The passwords are empty or differ; again." >&2
          continue
        fi
      fi
      break
    done
  else
    if ! IFS= read -r __value <&3; then
      [ -n "$__value" ] || { echo "$me: $source_name holds no password of $2" >&2; exit 1; }
    fi
    __value="${__value%$'\r'}"
    [ -n "$__value" ] || { echo "$me: the password of $2 in $source_name is empty" >&2; exit 1; }
  fi
  printf -v "$1" '%s' "$__value"
}

export ISC_USER="$admin"
if [ -z "${ISC_PASSWORD:-}" ]; then
  secret ISC_PASSWORD "the server's administrator $admin"
fi
export ISC_PASSWORD
passwords=()
for user in ${users[@]+"${users[@]}"}; do
  secret pw "the office user $user" new
  passwords+=("$pw")
done
pw=""

case "$mode" in
  create) "$tool" ${scripts[@]+"${scripts[@]}"} create "$database" ;;
  upgrade) "$tool" ${scripts[@]+"${scripts[@]}"} upgrade "$database" ;;
esac

for i in ${users[@]+"${!users[@]}"}; do
  ORV_USER_PASSWORD="${passwords[$i]}" "$tool" ${scripts[@]+"${scripts[@]}"} add-user "$database" "${users[$i]}"
  passwords[$i]=""
done
