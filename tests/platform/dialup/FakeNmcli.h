#pragma once
// A stand-in for nmcli that tests write into a temporary folder: a shell script that answers
// from state files beside it (profiles, active connections, the outcome of each activation)
// and records every call's arguments, so a test runs the real client code against a
// NetworkManager of its own making.

#include "platform/dialup/DialerClock.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace orv::dialup::test {

class FakeNmcli {
public:
    FakeNmcli();
    // The script to start in place of nmcli.
    QString program() const;
    // A program path where nothing is installed.
    QString missingProgram() const;

    void setRunning(bool running);
    void addProfile(const QString& name, const QString& uuid, const QString& type);
    void addActive(const QString& name, const QString& uuid, const QString& type, const QString& state);
    // The outcome of each activation in turn ("connect", "fail", "timeout", "hang": never
    // answers); the last one repeats.
    void setUpOutcomes(const QStringList& outcomes);
    // The listing of profiles fails.
    void setListingFails(bool fails);

    QStringList calls() const; // one line per call: its arguments joined by blanks
    QStringList callsStartingWith(const QString& prefix) const;
    QStringList activeLines() const;
    QString secretsSeen() const;                 // what the last activation read from its passwd-file
    QString secretsMode() const;                 // that file's permission bits ("600")
    QString property(const QString& name) const; // a property set by "connection modify"

private:
    QString file(const QString& name) const;
    void write(const QString& name, const QString& text, bool append = false);
    QString read(const QString& name) const;
    QTemporaryDir m_dir;
};

// A clock whose time passes at once. While `busy` holds (an activation process runs) it waits
// for real events, so that the process's end is seen; then it moves its time on.
class FakeClock : public DialerClock {
public:
    qint64 now = 0;
    std::function<bool()> busy;
    qint64 msecsNow() override { return now; }
    void wait(int ms, const std::function<bool()>& done) override;
};

// Escapes a field for nmcli's terse output.
QString terse(const QString& field);

} // namespace orv::dialup::test
