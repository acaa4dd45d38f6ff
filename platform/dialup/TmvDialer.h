#pragma once
// TmvDialer: opens a dial-up connection for a named entry with a number of attempts, a time-out
// per attempt and a pause between attempts, and reports its progress through text events. The
// main window holds the one instance (a second one cannot be made); the rate download fills it
// from the settings and dials when its server cannot be reached.
//
// The remote-access service is NetworkManager through nmcli (NmcliService). Without it, a dial
// fails with "Ошибка загрузки сервиса удаленного доступа" and the entry list stays as it was.
// All work runs inside the caller's call on the UI thread, which keeps processing events while
// it waits, so a hang-up button or an event handler can call Cancel meanwhile.

#include "platform/dialup/DialerClock.h"
#include "platform/dialup/NmcliService.h"
#include "platform/net/Dialer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace orv::dialup {

class TmvDialer : public QObject, public orv::net::Dialer {
    Q_OBJECT
public:
    // `service` and `clock`: null for the program's own (nmcli on the PATH, the system clock);
    // given ones must outlive the dialer. Throws std::logic_error "Only one dialer can be used."
    // while another instance lives.
    explicit TmvDialer(NmcliService* service = nullptr, DialerClock* clock = nullptr,
                       QObject* parent = nullptr);
    ~TmvDialer() override;

    // ---- properties ----
    QString RASEntry() const { return m_entry; }
    void setRASEntry(const QString& entry) { m_entry = entry; }
    QString RASLogin() const { return m_login; }
    void setRASLogin(const QString& login) { m_login = login; }
    void setRASPassword(const QString& password) { m_password = password; }
    int RedialCount() const { return m_redialCount; }
    void setRedialCount(int count); // below 1 is stored as 1
    int RedialInterval() const { return m_redialInterval; }
    void setRedialInterval(int seconds); // below 5 is stored as 5
    int Timeout() const { return m_timeout; }
    void setTimeout(int seconds); // below 30 is stored as 30

    // Where the events go: OnError and OnStatus get the new text, after it was stored.
    void setEvents(const orv::net::DialerEvents& events) { m_events = events; }

    QString ErrorText() const { return m_errorText; }
    QString StatusText() const { return m_statusText; }
    // Stores the text and fires OnError.
    void setErrorText(const QString& text);
    // Stores the text, raises the status-changed flag and fires OnStatus.
    void setStatusText(const QString& text);

    int currentAttempt() const { return m_attempt; }
    // Whether an activation started by Dial is still under way.
    bool dialing() const { return m_dial && m_dial->running(); }

    // ---- orv::net::Dialer ----
    // Entry, account and attempt rules (through the property setters, bounds included) and
    // the events.
    void setup(const orv::net::DialerSettings& settings, const orv::net::DialerEvents& events) override;
    // True when the entry is connected at the end.
    bool Dial() override;
    // Stops a running Dial and hangs up a connection that this dialer dialled.
    void Cancel() override;
    bool foundExistingConnection() const override { return m_reused; }

    static constexpr int kPollMs = 250;

private:
    enum class LineState { Connected, Disconnected, Pending };
    LineState readState();
    std::optional<NmConnection> activeOfEntry();
    std::optional<NmConnection> profileOfEntry(QString* error);
    void hangUpAll();
    void hangUpHandle(const QString& uuid);
    void forgetHandle();
    void dialFinished(DialProcess* dial);
    void fireConnect();
    void pauseBeforeRedial();

    std::unique_ptr<NmcliService> m_ownService;
    std::unique_ptr<DialerClock> m_ownClock;
    NmcliService* m_service;
    DialerClock* m_clock;

    QString m_entry;
    QString m_login;
    QString m_password;
    int m_redialCount = 5;
    int m_redialInterval = 15;
    int m_timeout = 300;
    orv::net::DialerEvents m_events;

    QString m_errorText;
    QString m_statusText;
    QString m_handle;                                    // uuid of the connection held; empty: none
    std::unique_ptr<DialProcess> m_dial;                 // the activation of the handle, while it runs
    std::vector<std::unique_ptr<DialProcess>> m_retired; // given up on; freed at the next Dial
    bool m_reused = false;
    int m_attempt = 0;
    bool m_stop = false;
    bool m_statusChanged = false;
};

// Fills `list` with the names of the dial-up entries. When the service cannot be used the list
// is left as it is; when the listing fails it is left empty.
void GetRASEntries(QStringList& list, NmcliService& service);
// The same through nmcli on the PATH.
void GetRASEntries(QStringList& list);

} // namespace orv::dialup
