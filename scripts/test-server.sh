#!/usr/bin/env bash
# Runs a command against a throw-away Firebird 3 server of its own:
#
#   scripts/test-server.sh COMMAND [ARGS...]
#
# The server listens on 127.0.0.1 only, on a free port, with its own configuration, security
# database, lock and temporary folders under a temporary folder, and an administrator with a
# random password that exists only in this run. COMMAND runs with
#   ORV_TEST_DATABASE=127.0.0.1/<port>:<folder>   (the folder where tests put their databases)
#   ISC_USER, ISC_PASSWORD                         (the throw-away administrator)
#   ORV_TEST_SERVER_CONTROL="<this script> --control <folder>"
#                                                  (a test of a connection that breaks runs it
#                                                   with "stop", "start" or "restart" appended)
# The server is stopped and the folder removed at the end, whatever happens.
set -euo pipefail

fbroot=/usr/lib/x86_64-linux-gnu/firebird/3.0
server=/usr/sbin/firebird
if [ ! -x "$server" ]; then
  echo "test-server: $server is missing (Debian package firebird3.0-server)" >&2
  exit 1
fi

# The server of the run whose folder is $work: its process id in $work/server.pid, its port in
# $work/port.
# Stopped means gone: a server still ending holds its port, and a new one started then finds the
# address in use and waits many seconds before it listens, while the old socket answers the probe
# of start_server. So the old process and its port are waited for.
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
stop_server() {
  local pid port
  pid="$(cat "$work/server.pid" 2>/dev/null || true)"
  [ -n "$pid" ] || return 0
  port="$(cat "$work/port")"
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  fi
  for _ in $(seq 1 100); do answers "$port" || break; sleep 0.05; done
  if answers "$port"; then
    echo "test-server: port $port still answers after the server stopped" >&2
    return 1
  fi
  rm -f "$work/server.pid"
}
start_server() {
  local pid port
  port="$(cat "$work/port")"
  FIREBIRD="$work/root" FIREBIRD_LOCK="$work/lock" FIREBIRD_TMP="$work/tmp" \
    "$server" >>"$work/server.log" 2>&1 </dev/null &
  pid=$!
  echo "$pid" >"$work/server.pid"
  for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "test-server: the server did not start" >&2
      cat "$work/server.log" >&2
      return 1
    fi
    answers "$port" && return 0
    sleep 0.1
  done
  echo "test-server: the server does not answer on port $port" >&2
  return 1
}

# "--control FOLDER stop|start|restart": the server of a running run, for its tests.
if [ "${1:-}" = --control ]; then
  [ $# -eq 3 ] && [ -f "$2/port" ] || { echo "usage: $0 --control FOLDER stop|start|restart" >&2; exit 2; }
  work="$2"
  case "$3" in
    stop) stop_server ;;
    start) start_server ;;
    restart) stop_server && start_server ;;
    *) echo "usage: $0 --control FOLDER stop|start|restart" >&2; exit 2 ;;
  esac
  exit $?
fi

[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }

work="$(mktemp -d /tmp/orv-fbserver-XXXXXX)"
cleanup() {
  stop_server || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A free TCP port on 127.0.0.1 (the kernel picks one; the small race with other programs is
# caught below when the server does not come up).
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')"

# The server's root: the packaged messages, character sets and plugins, and our own configuration.
mkdir -p "$work/root" "$work/lock" "$work/tmp" "$work/data"
chmod 700 "$work"
for f in firebird.msg intl plugins lib UDF fbtrace.conf; do
  [ -e "$fbroot/$f" ] && ln -s "$(readlink -f "$fbroot/$f")" "$work/root/$f"
done
cp /etc/firebird/3.0/plugins.conf "$work/root/plugins.conf"
: > "$work/root/databases.conf"
cat > "$work/root/firebird.conf" <<EOF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $work/security3.fdb
DatabaseAccess = Restrict $work/data
UdfAccess = None
ServerMode = Super
EOF

export FIREBIRD="$work/root"
export FIREBIRD_LOCK="$work/lock"
export FIREBIRD_TMP="$work/tmp"

# A fresh security database with a throw-away administrator, made through the embedded engine
# before the server starts. The password goes to isql on its standard input only.
password="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)"
isql-fb -q <<EOF >/dev/null
CREATE DATABASE '$work/security3.fdb' USER 'SYSDBA';
COMMIT;
EOF
isql-fb -q -user SYSDBA "$work/security3.fdb" <<EOF >/dev/null
CREATE USER SYSDBA PASSWORD '$password';
COMMIT;
EOF

echo "$port" >"$work/port"
start_server || exit 1

# The command talks to the server as a client: its own embedded engine keeps the usual
# configuration, lock and temporary folders.
unset FIREBIRD FIREBIRD_LOCK FIREBIRD_TMP
export ORV_TEST_DATABASE="127.0.0.1/$port:$work/data"
export ISC_USER=SYSDBA
export ISC_PASSWORD="$password"
export ORV_TEST_SERVER_CONTROL="$(cd "$(dirname "$0")" && pwd)/$(basename "$0") --control $work"
echo "test-server: Firebird on 127.0.0.1:$port, databases in $work/data"
set +e
"$@"
status=$?
set -e
exit $status
