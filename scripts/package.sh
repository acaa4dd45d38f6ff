#!/usr/bin/env bash
# Makes the Debian package of the program from the build folder (build/, or $ORV_BUILD_DIR; built
# first by scripts/build.sh when it is not there) into <build folder>/package:
#
#   scripts/package.sh           -> <build folder>/package/orv_<version>_<arch>.deb
#   scripts/package.sh --check   the same, then checks what the package holds and declares
#
# A workstation installs it with `apt install ./orv_<version>_<arch>.deb`; the same package gives
# an administrator orv-server-database, the tool for the office's server database.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORV_BUILD_DIR:-$root/build}"
check=0
[ "${1:-}" = --check ] && check=1

[ -f "$build/CMakeCache.txt" ] || "$root/scripts/build.sh"
out="$build/package"
mkdir -p "$out"
rm -f "$out"/orv_*.deb
if ! (cd "$build" && cpack -G DEB -B "$out") >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  echo "package: cpack failed" >&2
  exit 1
fi
deb="$(ls "$out"/orv_*.deb)"
echo "package: $deb"
[ "$check" -eq 1 ] || exit 0

failed=0
fail() { echo "package: $*" >&2; failed=1; }

# The program, the administrator's tool and its front, every database script, the shipped files,
# the menu entry and its icon, the copyright notice.
contents="$(dpkg-deb -c "$deb")"
listing="$(awk '{print $6}' <<<"$contents")"
expected=(./usr/bin/orv ./usr/bin/orv-dbadmin ./usr/bin/orv-server-database ./usr/share/doc/orv/copyright
          ./usr/share/applications/orv.desktop ./usr/share/icons/hicolor/scalable/apps/orv.svg)
while IFS= read -r f; do expected+=("./usr/share/orv/db/${f#./}"); done < <(cd "$root/db" && find . -name '*.sql')
while IFS= read -r f; do expected+=("./usr/share/orv/${f#./}"); done < <(
  cd "$root/resources" && find help NSI TEMPLATE DOTS -type f ! -name '*.md' ! -name '*.fods' ! -name '*.fodt')
for f in "${expected[@]}"; do
  grep -qxF "$f" <<<"$listing" || fail "missing $f"
done
for program in orv orv-dbadmin orv-server-database; do
  mode="$(awk -v f="./usr/bin/$program" '$6 == f {print $1}' <<<"$contents")"
  [[ "$mode" == -rwx* ]] || fail "usr/bin/$program is not an executable program ($mode)"
done
echo "package: the administrator's tool: /usr/bin/orv-server-database (runs /usr/bin/orv-dbadmin)"
copyright="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/orv/copyright)"
grep -q '^Copyright: ' <<<"$copyright" || fail "the copyright file names no copyright holder"
desktop="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/orv.desktop)"
grep -qx 'Name=Ливорт' <<<"$desktop" || fail "the menu entry is not named Ливорт"
grep -qx 'Exec=orv' <<<"$desktop" || fail "the menu entry does not start orv"
printf '%s\n' "$desktop" >"$out/orv.desktop"
desktop-file-validate "$out/orv.desktop" || fail "the menu entry is not valid"

# The runtime packages: the libraries the program links, the embedded engine, LibreOffice, fonts.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "package: Depends: $depends"
for p in libqt6widgets6 libqt6printsupport6 libqt6charts6 qt6-qpa-plugins qt6-translations-l10n libfbclient2 \
         firebird3.0-server-core firebird3.0-utils pxlib1 libzint libcurl4 libreoffice-calc-nogui \
         libreoffice-writer-nogui libuno-cppu3 fonts-dejavu-core fonts-liberation; do
  grep -qE "(^|[ ,|])$p" <<<"$depends" || fail "Depends does not name $p"
done
# The office comes with its user interface first (apt installs the first alternative): the
# documents the program leaves open for the user are shown in its windows.
for p in libreoffice-calc libreoffice-writer; do
  grep -qE "(^|,) *$p *(\(|\||,|$)" <<<"$depends" || fail "Depends does not name $p with its user interface first"
done
# Every dependency names a real package: one of its alternatives is installed on this machine,
# which has what the program needs (scripts/install-deps.sh).
IFS=',' read -ra groups <<<"$depends"
for group in "${groups[@]}"; do
  ok=0
  IFS='|' read -ra alternatives <<<"$group"
  for a in "${alternatives[@]}"; do
    name="$(sed -E 's/\(.*\)//; s/[[:space:]]//g' <<<"$a")"
    if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then ok=1; break; fi
  done
  [ "$ok" -eq 1 ] || fail "no installed package satisfies '$group'"
done

[ "$failed" -eq 0 ] || exit 1
echo "package: holds the program and the administrator's tool, ${#expected[@]} files checked, dependencies declared"
