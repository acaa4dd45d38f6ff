/*
 * Drives NetworkManager through nmcli, always passing an argument list. run() starts one blocking
 * child process with start and finish timeouts and collects its exit code and output. load() finds
 * nmcli and checks that NetworkManager reports itself running. The listing calls parse terse
 * output and keep only the dial-up kinds, and hangUp() runs connection down. startDial() first
 * writes a changed login into the profile, then starts connection up without waiting, inside a
 * DialProcess, and hands the password over through standard input as a passwd-file line.
 */
#include "platform/dialup/NmcliService.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace orv::dialup {

namespace {

// Time a client may take to start before the attempt counts as failed; used by run() and
// startDial().
constexpr int kStartMs = 5000;
constexpr int kCommandMs = 60000; // taking a connection down waits for NetworkManager

// The setting of a connection kind that holds its user name and the secret that holds its
// password; empty when the kind has none.
struct Credentials {
    QString user;
    QString password;
};

// Bluetooth dial-up shares the gsm settings. Any other kind returns empty names, so startDial()
// neither sets a login nor hands over a password for it.
Credentials credentialsOf(const QString& type) {
    if (type == QLatin1String("gsm") || type == QLatin1String("bluetooth"))
        return {QStringLiteral("gsm.username"), QStringLiteral("gsm.password")};
    if (type == QLatin1String("cdma"))
        return {QStringLiteral("cdma.username"), QStringLiteral("cdma.password")};
    if (type == QLatin1String("pppoe"))
        return {QStringLiteral("pppoe.username"), QStringLiteral("pppoe.password")};
    if (type == QLatin1String("vpn"))
        return {QStringLiteral("vpn.user-name"), QStringLiteral("vpn.secrets.password")};
    return {};
}

// A line break would start another setting in the secrets file: the password ends there.
QString oneLine(const QString& text) {
    // For example "ab\ncd" gives "ab": everything from the first CR or LF on is dropped.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    return end < 0 ? text : text.left(end);
}

} // namespace

bool isDialUpType(const QString& type) {
    static const QStringList kinds{QStringLiteral("gsm"), QStringLiteral("cdma"), QStringLiteral("pppoe"),
                                   QStringLiteral("bluetooth"), QStringLiteral("vpn")};
    return kinds.contains(type);
}

// Example: "My\:Net:1234" gives ["My:Net", "1234"]. A backslash that ends the line is kept as
// itself, because it needs a following character to escape. An empty line gives one empty field.
QStringList splitTerseLine(const QString& line) {
    QStringList fields;
    QString field;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            field += line.at(++i);
        } else if (c == QLatin1Char(':')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

// Uses the first non-blank line of the error output, trimmed. Without one, it falls back to a
// generic message carrying the exit code.
QString nmcliErrorText(const QString& stderrText, int exitCode) {
    QString text;
    for (const QString& line : stderrText.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            text = line.trimmed();
            break;
        }
    }
    if (text.isEmpty()) text = QStringLiteral("Ошибка сервиса удаленного доступа (код %1)").arg(exitCode);
    return text.left(255);
}

// ---- DialProcess ----

DialProcess::~DialProcess() {
    // A running client is killed, so it does not outlive the object that owns its QProcess.
    kill();
}

bool DialProcess::running() const {
    return m_process && m_process->state() != QProcess::NotRunning;
}

void DialProcess::kill() {
    if (!running()) return;
    // Disconnecting first keeps the finished handler from running, so m_finished stays false and
    // succeeded() stays false after a kill.
    m_process->disconnect(this);
    m_process->kill();
    m_process->waitForFinished(3000);
}

// ---- NmcliService ----

NmcliService::NmcliService(const QString& program) : m_program(program) {}

NmcliService::Run NmcliService::run(const QStringList& args) const {
    Run r;
    // No program gives a Run with started false, which every caller treats as a failure.
    if (m_program.isEmpty()) return r;
    QProcess p;
    p.setProgram(m_program);
    p.setArguments(args);
    p.start(QIODevice::ReadWrite);
    if (!p.waitForStarted(kStartMs)) {
        r.err = p.errorString();
        return r;
    }
    r.started = true;
    // Closing standard input lets a client that reads it see end of input instead of waiting.
    p.closeWriteChannel();
    if (!p.waitForFinished(kCommandMs)) {
        // On timeout the client is killed and exitCode stays -1.
        p.kill();
        p.waitForFinished(3000);
        r.err = QStringLiteral("Сервис удаленного доступа не отвечает");
        return r;
    }
    // A crash counts as exit code -1, so every check for 0 treats it as a failure.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool NmcliService::load() {
    // Only success is cached. A failed check returns false and is run again at the next call.
    if (m_loaded) return true;
    if (m_program.isEmpty()) {
        const QString found = QStandardPaths::findExecutable(
            QStringLiteral("nmcli"), {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
        if (found.isEmpty()) return false;
        m_program = found;
    }
    const Run r = run(
        {QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("RUNNING"), QStringLiteral("general")});
    // With these arguments nmcli prints "running" when NetworkManager is up. A failed start or a
    // non-zero exit also leaves the service unusable.
    m_loaded = r.started && r.exitCode == 0 && r.out.trimmed() == QLatin1String("running");
    return m_loaded;
}

std::optional<QList<NmConnection>> NmcliService::listConnections(const QStringList& args, bool withState,
                                                                 QString* error) const {
    const Run r = run(args);
    if (!r.started || r.exitCode != 0) {
        if (error) *error = nmcliErrorText(r.err, r.exitCode);
        return std::nullopt;
    }
    QList<NmConnection> list;
    for (const QString& line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = splitTerseLine(line);
        // Lines with too few fields are skipped. Escaped colons have already been joined, so a
        // name holding a colon still counts as one field.
        if (f.size() < (withState ? 4 : 3)) continue;
        NmConnection c{f.at(0), f.at(1), f.at(2), withState ? f.at(3) : QString()};
        if (isDialUpType(c.type)) list << c;
    }
    return list;
}

std::optional<QList<NmConnection>> NmcliService::entries(QString* error) {
    return listConnections({QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("NAME,UUID,TYPE"),
                            QStringLiteral("connection"), QStringLiteral("show")},
                           false, error);
}

std::optional<QList<NmConnection>> NmcliService::activeConnections(QString* error) {
    return listConnections({QStringLiteral("-t"), QStringLiteral("-f"),
                            QStringLiteral("NAME,UUID,TYPE,STATE"), QStringLiteral("connection"),
                            QStringLiteral("show"), QStringLiteral("--active")},
                           true, error);
}

QString NmcliService::hangUp(const QString& uuid) {
    const Run r = run({QStringLiteral("connection"), QStringLiteral("down"), QStringLiteral("uuid"), uuid});
    // 10: no such active connection, which is what hanging up wants.
    if (r.started && (r.exitCode == 0 || r.exitCode == 10)) return QString();
    // Any other result gives the error text, including a client that never started.
    return nmcliErrorText(r.err, r.exitCode);
}

std::unique_ptr<DialProcess> NmcliService::startDial(const NmConnection& entry, const QString& login,
                                                     const QString& password, int timeoutSeconds,
                                                     QString* error) {
    const Credentials cred = credentialsOf(entry.type);
    // The login is set only when it is given and the kind has a user-name setting.
    if (!login.isEmpty() && !cred.user.isEmpty()) {
        // With -g nmcli prints the value alone; the first field of its first line is the stored
        // user name.
        const Run current = run({QStringLiteral("-g"), cred.user, QStringLiteral("connection"),
                                 QStringLiteral("show"), QStringLiteral("uuid"), entry.uuid});
        // A failed read counts as empty, so the login is written. A stored "alice" with login
        // "alice" skips the modify.
        const QString stored = current.started && current.exitCode == 0
                                   ? splitTerseLine(current.out.section(QLatin1Char('\n'), 0, 0)).value(0)
                                   : QString();
        if (stored != login) {
            const Run set = run({QStringLiteral("connection"), QStringLiteral("modify"),
                                 QStringLiteral("uuid"), entry.uuid, cred.user, login});
            if (!set.started || set.exitCode != 0) {
                if (error) *error = nmcliErrorText(set.err, set.exitCode);
                return nullptr;
            }
        }
    }

    std::unique_ptr<DialProcess> dial(new DialProcess);
    // With -w nmcli gives up on the activation after timeoutSeconds.
    QStringList args{QStringLiteral("-w"), QString::number(timeoutSeconds), QStringLiteral("connection"),
                     QStringLiteral("up"), QStringLiteral("uuid"),          entry.uuid};
    // The password reaches nmcli through its standard input, never through a file on disk that
    // a crash could leave behind.
    QByteArray secrets;
    if (!password.isEmpty() && !cred.password.isEmpty()) {
        // For a pppoe entry with password "pa\nss", this line is "pppoe.password:pa" followed by a
        // newline.
        secrets = (cred.password + QLatin1Char(':') + oneLine(password) + QLatin1Char('\n')).toUtf8();
        args << QStringLiteral("passwd-file") << QStringLiteral("/dev/stdin");
    }
    dial->m_process = std::make_unique<QProcess>();
    QProcess* p = dial->m_process.get();
    DialProcess* d = dial.get();
    // The handler records the outcome once the client exits. A crash gives -1, and any non-zero
    // code stores the client's error line before finished is emitted.
    QObject::connect(p, &QProcess::finished, d, [d, p](int exitCode, QProcess::ExitStatus status) {
        d->m_finished = true;
        d->m_exitCode = status == QProcess::NormalExit ? exitCode : -1;
        if (d->m_exitCode != 0)
            d->m_errorText = nmcliErrorText(QString::fromUtf8(p->readAllStandardError()), d->m_exitCode);
        emit d->finished();
    });
    p->setProgram(m_program);
    p->setArguments(args);
    p->start(QIODevice::ReadWrite);
    // Returning null destroys the dial along with its QProcess.
    if (!p->waitForStarted(kStartMs)) {
        if (error) *error = p->errorString();
        return nullptr;
    }
    if (!secrets.isEmpty()) p->write(secrets);
    // Overwrites the local copy of the secrets line after the write, and closing the channel ends
    // the passwd-file for nmcli.
    secrets.fill('\0');
    p->closeWriteChannel();
    return dial;
}

} // namespace orv::dialup
