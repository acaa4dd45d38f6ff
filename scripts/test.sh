#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then runs the database tests a second
# time against a Firebird server of their own on 127.0.0.1 (ORV_SERVER_TESTS=0 skips that run).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "${ORV_BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
status=0
# An unformatted source fails the run; the tests still run so that every fault is seen at once.
"$root/scripts/check-format.sh" || status=$?
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 "$@" || status=$?

# The Debian package, made from this build: the program, the database scripts, the shipped files,
# the menu entry and the runtime packages it declares.
"$root/scripts/package.sh" --check || status=$?

# The fuzz targets of the outside-file readers, a minute each, when clang is there; a finding
# fails the run.
if command -v clang++ >/dev/null 2>&1; then
  "$root/scripts/fuzz.sh" "${ORV_FUZZ_SECONDS:-60}" || status=$?
fi

# The server run: the database's own tests, the data layer's and the data module's, the
# start-up's upgrade, the record commands of accounting, the workstations writing at once, the
# connection that survives a restart of its server and the record dialogs open across it.
if [ "${ORV_SERVER_TESTS:-1}" != 0 ]; then
  server_tests=(
    tests/db/db_tests tests/db/db_invoice_tests tests/db/db_upgrade_tests
    tests/platform/fb/fb_tests tests/platform/data/data_db_tests
    tests/app/dm/dm_tests tests/app/app_database_tests tests/accounting/accounting_db_tests
    tests/accounting/office_clients_tests tests/shell/setup/setup_tests tests/shell/connection_tests
    tests/accounting/reconnect_dialogs_tests
  )
  "$root/scripts/test-server.sh" bash -c '
    failed=0
    for t in "$@"; do
      if [ ! -x "$t" ]; then echo "== $t (server): no such test program" >&2; failed=1; continue; fi
      echo "== $t (server)"
      timeout 900 "./$t" --gtest_brief=1 || failed=1
    done
    exit $failed' server-tests "${server_tests[@]}" || status=$?
fi
exit $status
