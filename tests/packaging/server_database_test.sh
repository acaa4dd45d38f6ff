#!/usr/bin/env bash
# The administrator's script as the package installs it (orv-server-database), against the
# throw-away server of scripts/test-server.sh: it makes a database with an office user reading the
# passwords from standard input, adds a user reading them from a file (refused when other accounts
# may read it), finds the database up to date, refuses a missing password and a password given as
# an argument, and the office users reach the data through the role. From a source tree without a build it says what to do and
# builds nothing.
#
#   scripts/test-server.sh bash server_database_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
: "${ORV_TEST_DATABASE:?run under scripts/test-server.sh}"
: "${ISC_PASSWORD:?run under scripts/test-server.sh}"
admin_password="$ISC_PASSWORD"
unset ISC_PASSWORD ISC_USER

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The source tree's script with no build: a message, no build started.
empty="$tmp/unbuilt"
mkdir -p "$empty"
if ORV_BUILD_DIR="$empty" bash "$source/scripts/server-database.sh" --upgrade "${ORV_TEST_DATABASE%%:*}:/x.fdb" \
     </dev/null >"$tmp/unbuilt.out" 2>&1; then
  fail "the script on an unbuilt tree succeeded"
fi
grep -q "is not built" "$tmp/unbuilt.out" || fail "the unbuilt tree is not explained: $(cat "$tmp/unbuilt.out")"
grep -q "scripts/build.sh" "$tmp/unbuilt.out" || fail "the unbuilt tree's message does not name the build"
[ -z "$(ls -A "$empty")" ] || fail "the script on an unbuilt tree started a build"

prefix="$tmp/prefix"
if ! cmake --install "$build" --prefix "$prefix" --strip >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  echo "FAIL: cmake --install" >&2
  exit 1
fi
tool="$prefix/bin/orv-server-database"
server="${ORV_TEST_DATABASE%%:*}"
database="$server:${ORV_TEST_DATABASE#*:}/office.fdb"

# count_as USER PASSWORD: the organisations the user sees through the office role ("" on failure).
count_as() {
  printf 'SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = 0;\n' |
    ISC_USER="$1" ISC_PASSWORD="$2" isql-fb -q -role ORV_USER "$database" 2>&1 |
    awk '/^[[:space:]]*[0-9]+[[:space:]]*$/ {print $1}'
}

# A password as an argument is no option of the script.
if "$tool" --password "$admin_password" --upgrade "$database" </dev/null >/dev/null 2>&1; then
  fail "a password was taken as an argument"
fi

# Made with one office user; the passwords come a line each on standard input.
if ! printf '%s\nfirst-secret\n' "$admin_password" | "$tool" --user office1 "$database" >"$tmp/create.out" 2>&1; then
  fail "create: $(cat "$tmp/create.out")"
fi
grep -q "Created" "$tmp/create.out" || fail "create says nothing of the database: $(cat "$tmp/create.out")"
grep -qi "first-secret\|$admin_password" "$tmp/create.out" && fail "create printed a password"
[ "$(count_as office1 first-secret)" = 1 ] || fail "office1 does not reach the data through ORV_USER"

# A second user from a password file; the first user keeps its password.
printf '%s\nsecond-secret\n' "$admin_password" >"$tmp/passwords"
chmod 600 "$tmp/passwords"
if ! "$tool" --user office2 --users-only --password-file "$tmp/passwords" "$database" </dev/null >"$tmp/users.out" 2>&1; then
  fail "users-only: $(cat "$tmp/users.out")"
fi
[ "$(count_as office2 second-secret)" = 1 ] || fail "office2 does not reach the data through ORV_USER"
[ "$(count_as office1 first-secret)" = 1 ] || fail "office1 lost its password"

# A password file other accounts may read: refused before anything is done.
cp "$tmp/passwords" "$tmp/open-passwords"
chmod 644 "$tmp/open-passwords"
if "$tool" --user office2 --users-only --password-file "$tmp/open-passwords" "$database" </dev/null \
     >"$tmp/open.out" 2>&1; then
  fail "a password file readable by others was taken"
fi
grep -q "password file $tmp/open-passwords may be read or written by other accounts (mode 644)" "$tmp/open.out" ||
  fail "the open password file is not named: $(cat "$tmp/open.out")"

# A password file one password short: nothing is done.
printf '%s\n' "$admin_password" >"$tmp/short"
chmod 600 "$tmp/short"
if "$tool" --user office3 --users-only --password-file "$tmp/short" "$database" </dev/null >"$tmp/short.out" 2>&1; then
  fail "a missing password was not noticed"
fi
grep -q "no password of the office user office3" "$tmp/short.out" || fail "the missing password is not named: $(cat "$tmp/short.out")"
[ -z "$(count_as office3 "")" ] || fail "office3 was made without a password"

# The database made by this program is up to date.
if ! printf '%s\n' "$admin_password" | "$tool" --upgrade "$database" >"$tmp/upgrade.out" 2>&1; then
  fail "upgrade: $(cat "$tmp/upgrade.out")"
fi
grep -q "is up to date" "$tmp/upgrade.out" || fail "upgrade: $(cat "$tmp/upgrade.out")"

# A wrong administrator's password fails.
if printf 'not-the-password\n' | "$tool" --upgrade "$database" >"$tmp/wrong.out" 2>&1; then
  fail "a wrong administrator's password was accepted"
fi

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "orv-server-database: made, upgraded and opened to office users from the installed package"
