#pragma once
// The remote-access service of this system: NetworkManager, reached through its command-line
// client `nmcli`, always started with an argument list (never through a shell). The dial-up
// entries are NetworkManager's connection profiles of the dial-up kinds: mobile broadband (GSM,
// CDMA), PPPoE, Bluetooth dial-up networking and VPN. Wired and wireless networks are not dial-up
// entries: they are never listed, dialled or hung up.
//
// A password travels to nmcli through its standard input (passwd-file /dev/stdin), never on its
// command line nor in a file on disk, and is never logged.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QProcess;

namespace orv::dialup {

struct NmConnection {
    QString name;
    QString uuid;
    QString type;  // nmcli's connection type ("gsm", "pppoe", "vpn", ...)
    QString state; // active connections only: "activating", "activated", "deactivating", ...
    bool activated() const { return state == QLatin1String("activated"); }
};

// Whether a connection type is a dial-up kind.
bool isDialUpType(const QString& type);

// The fields of one line of nmcli's terse output ("\:" is a colon inside a field, "\\" a
// backslash).
QStringList splitTerseLine(const QString& line);

// A dial in progress: the nmcli process that activates the connection.
class DialProcess : public QObject {
    Q_OBJECT
public:
    ~DialProcess() override;
    bool running() const;
    // Ended with success (the connection is activated).
    bool succeeded() const { return m_finished && m_exitCode == 0; }
    // What nmcli said when it failed (at most 255 characters).
    QString errorText() const { return m_errorText; }
    // Stops the client (the activation NetworkManager began goes on until it is hung up).
    void kill();

signals:
    void finished();

private:
    friend class NmcliService;
    DialProcess() = default;
    std::unique_ptr<QProcess> m_process;
    bool m_finished = false;
    int m_exitCode = -1;
    QString m_errorText;
};

class NmcliService {
public:
    // `program`: the nmcli to start; empty: the system's (/usr/bin, /bin), never one found
    // through PATH, whose folders another account may have written into.
    explicit NmcliService(const QString& program = QString());
    virtual ~NmcliService() = default;

    // Whether the service can be used: the client found and NetworkManager running. Once it
    // could, it stays usable; a failed try is tried again at the next call.
    bool load();

    // The dial-up entries; nullopt with *error set when the listing failed.
    std::optional<QList<NmConnection>> entries(QString* error = nullptr);
    // The active connections of the dial-up kinds.
    std::optional<QList<NmConnection>> activeConnections(QString* error = nullptr);
    // Takes the connection down; an empty text on success (also when it was not active).
    QString hangUp(const QString& uuid);
    // Starts activating `entry` with nmcli waiting at most `timeoutSeconds`; a non-empty login
    // becomes the entry's user name, a non-empty password is handed over for this activation.
    // Null with *error set when the dial could not start.
    std::unique_ptr<DialProcess> startDial(const NmConnection& entry, const QString& login,
                                           const QString& password, int timeoutSeconds, QString* error);

    QString program() const { return m_program; }

private:
    struct Run {
        bool started = false;
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run run(const QStringList& args) const;
    std::optional<QList<NmConnection>> listConnections(const QStringList& args, bool withState,
                                                       QString* error) const;

    QString m_program;
    bool m_loaded = false;
};

// A client's error output as the one line shown to the user (at most 255 characters).
QString nmcliErrorText(const QString& stderrText, int exitCode);

} // namespace orv::dialup
