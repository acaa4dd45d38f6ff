/*
 * Builds and drives the fake nmcli. The constructor writes a bash script into the temporary
 * folder, with the folder's path put in place of @STATE@, makes it executable and seeds its state
 * files. Setters write the files the script reads; readers return the files it writes (its call
 * log, the secrets it was fed, properties set by "connection modify"). FakeClock::wait lets real
 * events run only while a dial is busy, so a finished process is seen while fake time still jumps.
 */
#include "platform/dialup/FakeNmcli.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace orv::dialup::test {

namespace {

// Every call first appends its arguments to log. Listing commands print the state files. An
// activation ("-w T connection up uuid U", optionally "passwd-file F") bumps a counter in ups and
// takes that line of outcomes, clamped to the last line so it repeats: connect appends the profile
// line plus ":activated" to active, fail exits 4, timeout exits 3 quoting T, hang sleeps.
// "connection down" removes the matching active lines or exits 10. Properties are stored per field
// name in prop_<field>, not per connection. Anything else exits 2.
const char* kScript = R"SH(#!/bin/bash
S='@STATE@'
printf '%s\n' "$*" >> "$S/log"
case "$*" in
  "-t -f RUNNING general") cat "$S/general"; exit 0;;
  "-t -f NAME,UUID,TYPE connection show")
    if [ -f "$S/listing_fails" ]; then echo "Error: Could not create NMClient object." >&2; exit 8; fi
    cat "$S/profiles" 2>/dev/null; exit 0;;
  "-t -f NAME,UUID,TYPE,STATE connection show --active") cat "$S/active" 2>/dev/null; exit 0;;
esac
if [ "$1" = "-w" ] && [ "$3 $4 $5" = "connection up uuid" ]; then
  uuid="$6"
  if [ "$7" = "passwd-file" ]; then cat "$8" > "$S/secrets_seen"; stat -c %a "$8" > "$S/secrets_mode"; fi
  n=$(( $(cat "$S/ups" 2>/dev/null || echo 0) + 1 )); echo $n > "$S/ups"
  total=$(wc -l < "$S/outcomes")
  if [ $n -gt $total ]; then n=$total; fi
  outcome=$(sed -n "${n}p" "$S/outcomes")
  case "$outcome" in
    connect) line=$(grep -F ":$uuid:" "$S/profiles" | head -1)
             echo "$line:activated" >> "$S/active"
             echo "Connection successfully activated"; exit 0;;
    fail) echo "Error: Connection activation failed: no carrier" >&2; exit 4;;
    timeout) echo "Error: Timeout expired ($2 seconds)" >&2; exit 3;;
    hang) exec sleep 60;;
  esac
fi
if [ "$1 $2 $3" = "connection down uuid" ]; then
  if grep -qF ":$4:" "$S/active" 2>/dev/null; then
    grep -vF ":$4:" "$S/active" > "$S/active.tmp"; mv "$S/active.tmp" "$S/active"; exit 0
  fi
  echo "Error: '$4' is not an active connection." >&2; exit 10
fi
if [ "$1" = "-g" ] && [ "$3 $4 $5" = "connection show uuid" ]; then cat "$S/prop_$2" 2>/dev/null; echo; exit 0; fi
if [ "$1 $2 $3" = "connection modify uuid" ]; then printf '%s' "$6" > "$S/prop_$5"; exit 0; fi
echo "Error: unexpected arguments" >&2; exit 2
)SH";

} // namespace

// Backslashes are doubled before colons are escaped; the other order would double the backslashes
// just added. Example: a:b\c becomes a:b\\c, then a\:b\\c.
QString terse(const QString& field) {
    QString t = field;
    t.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    t.replace(QLatin1String(":"), QLatin1String("\\:"));
    return t;
}

// The script must exist before its permissions are set. Empty profiles and active files are
// written so listings print nothing rather than miss a file, and the default outcome makes every
// activation connect.
FakeNmcli::FakeNmcli() {
    QString script = QString::fromUtf8(kScript);
    script.replace(QLatin1String("@STATE@"), m_dir.path());
    write(QStringLiteral("nmcli"), script);
    // Owner read, write and execute only, enough for the test process to start the script.
    QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setRunning(true);
    write(QStringLiteral("profiles"), QString());
    write(QStringLiteral("active"), QString());
    setUpOutcomes({QStringLiteral("connect")});
}

QString FakeNmcli::program() const {
    return file(QStringLiteral("nmcli"));
}
QString FakeNmcli::missingProgram() const {
    return file(QStringLiteral("no-such-folder/nmcli"));
}
QString FakeNmcli::file(const QString& name) const {
    return m_dir.filePath(name);
}

// A file that cannot be opened is skipped silently. Without append, the file is truncated and
// replaced.
void FakeNmcli::write(const QString& name, const QString& text, bool append) {
    QFile f(file(name));
    if (!f.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(text.toUtf8());
}

// A missing file reads as an empty string, so secretsSeen() and property() are empty until the
// script writes them.
QString FakeNmcli::read(const QString& name) const {
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

void FakeNmcli::setRunning(bool running) {
    write(QStringLiteral("general"), running ? QStringLiteral("running\n") : QStringLiteral("stopped\n"));
}

void FakeNmcli::addProfile(const QString& name, const QString& uuid, const QString& type) {
    // Only the name is escaped; the uuid and type are written raw, and the script's grep for
    // ":uuid:" relies on the colons around them.
    write(QStringLiteral("profiles"), terse(name) + ':' + uuid + ':' + type + '\n', true);
}

void FakeNmcli::addActive(const QString& name, const QString& uuid, const QString& type,
                          const QString& state) {
    write(QStringLiteral("active"), terse(name) + ':' + uuid + ':' + type + ':' + state + '\n', true);
}

void FakeNmcli::setUpOutcomes(const QStringList& outcomes) {
    // The trailing newline lets the script's wc -l count every line: {"fail","connect"} gives
    // "fail\nconnect\n", which counts 2, while without it the count would be 1 and the second
    // outcome would never be chosen. The ups counter is not reset here.
    write(QStringLiteral("outcomes"), outcomes.join('\n') + '\n');
}

// The script checks only whether listing_fails exists, not what it contains.
void FakeNmcli::setListingFails(bool fails) {
    if (fails)
        write(QStringLiteral("listing_fails"), QStringLiteral("1"));
    else
        QFile::remove(file(QStringLiteral("listing_fails")));
}

QStringList FakeNmcli::calls() const {
    return read(QStringLiteral("log")).split('\n', Qt::SkipEmptyParts);
}

QStringList FakeNmcli::callsStartingWith(const QString& prefix) const {
    QStringList out;
    for (const QString& c : calls())
        if (c.startsWith(prefix)) out << c;
    return out;
}

QStringList FakeNmcli::activeLines() const {
    return read(QStringLiteral("active")).split('\n', Qt::SkipEmptyParts);
}
QString FakeNmcli::secretsSeen() const {
    return read(QStringLiteral("secrets_seen"));
}
QString FakeNmcli::secretsMode() const {
    // trimmed() drops the newline that stat prints after the mode.
    return read(QStringLiteral("secrets_mode")).trimmed();
}
QString FakeNmcli::property(const QString& name) const {
    return read(QStringLiteral("prop_") + name);
}

// When no dial is busy, or done already holds, no real time passes at all. Otherwise a nested
// event loop, checked every 5 ms, lets process signals be delivered until the dial ends, done
// holds, or 20 real seconds pass. In every case fake time then moves on by the full ms.
void FakeClock::wait(int ms, const std::function<bool()>& done) {
    if (busy && busy() && !(done && done())) {
        QElapsedTimer real;
        real.start();
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (!busy() || (done && done()) || real.elapsed() > 20000) loop.quit();
        });
        tick.start();
        loop.exec();
    }
    now += ms;
}

} // namespace orv::dialup::test
