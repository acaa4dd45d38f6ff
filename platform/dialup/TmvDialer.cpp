/*
 * Runs dial-up attempts through NmcliService. Dial reuses an already active connection of the
 * entry; otherwise, for each attempt, it hangs up, starts an activation and polls until the line
 * is connected, disconnected or timed out, pausing between attempts. Every wait goes through
 * DialerClock::wait with a predicate, so m_stop (set by Cancel) and m_statusChanged (set by
 * setStatusText, also from the activation's finished signal) end a wait early. m_handle holds the
 * uuid being dialled and m_dial its running activation; abandoned activations sit in m_retired
 * until the next Dial or destruction.
 */
#include "platform/dialup/TmvDialer.h"

#include "platform/dialup/RasStatus.h"

#include <stdexcept>

namespace orv::dialup {

namespace {
// Set by the constructor and cleared by the destructor; while it is non-null, a second
// construction throws.
TmvDialer* g_instance = nullptr;
constexpr int kHangUpWaitMs = 3000;
} // namespace

// A null service or clock is replaced by one this object owns, so m_service and m_clock are both
// non-null from here on.
TmvDialer::TmvDialer(NmcliService* service, DialerClock* clock, QObject* parent) : QObject(parent) {
    if (g_instance) throw std::logic_error("Only one dialer can be used.");
    if (!service) m_ownService = std::make_unique<NmcliService>();
    if (!clock) m_ownClock = std::make_unique<SystemDialerClock>();
    m_service = service ? service : m_ownService.get();
    m_clock = clock ? clock : m_ownClock.get();
    g_instance = this;
}

// Retired activations are freed first, then the current one is killed before it is destroyed, and
// the slot is released so that a new dialer may be made.
TmvDialer::~TmvDialer() {
    m_retired.clear();
    if (m_dial) m_dial->kill();
    m_dial.reset();
    g_instance = nullptr;
}

void TmvDialer::setRedialCount(int count) {
    m_redialCount = count < 1 ? 1 : count;
}
void TmvDialer::setRedialInterval(int seconds) {
    m_redialInterval = seconds < 5 ? 5 : seconds;
}
void TmvDialer::setTimeout(int seconds) {
    m_timeout = seconds < 30 ? 30 : seconds;
}

void TmvDialer::setErrorText(const QString& text) {
    m_errorText = text;
    if (m_events.onError) m_events.onError(m_errorText);
}

void TmvDialer::setStatusText(const QString& text) {
    m_statusText = text;
    m_statusChanged = true;
    if (m_events.onStatus) m_events.onStatus(m_statusText);
}

void TmvDialer::setup(const orv::net::DialerSettings& settings, const orv::net::DialerEvents& events) {
    setRASEntry(settings.entry);
    setRASLogin(settings.login);
    setRASPassword(settings.password);
    setTimeout(settings.timeoutSeconds);
    setRedialCount(settings.redialCount);
    setRedialInterval(settings.redialIntervalSeconds);
    setEvents(events);
}

void TmvDialer::fireConnect() {
    if (m_events.onConnect) m_events.onConnect();
}

// Null when the active list cannot be read; otherwise the first active connection whose name
// matches the entry, ignoring case.
std::optional<NmConnection> TmvDialer::activeOfEntry() {
    const std::optional<QList<NmConnection>> active = m_service->activeConnections();
    if (!active) return std::nullopt;
    for (const NmConnection& c : *active)
        if (c.name.compare(m_entry, Qt::CaseInsensitive) == 0) return c;
    return std::nullopt;
}

std::optional<NmConnection> TmvDialer::profileOfEntry(QString* error) {
    const std::optional<QList<NmConnection>> all = m_service->entries(error);
    if (!all) return std::nullopt;
    // The exact name first, then one that differs only in case.
    for (const NmConnection& c : *all)
        if (c.name == m_entry) return c;
    for (const NmConnection& c : *all)
        if (c.name.compare(m_entry, Qt::CaseInsensitive) == 0) return c;
    if (error) *error = QStringLiteral("Соединение удаленного доступа не найдено: ") + m_entry;
    return std::nullopt;
}

// No handle means Disconnected. When the handle is in the active list, activated means Connected,
// activating or a still running activation means Pending, and anything else Disconnected. When it
// is not listed, or the list cannot be read, it is Pending only while the activation runs.
TmvDialer::LineState TmvDialer::readState() {
    if (m_handle.isEmpty()) return LineState::Disconnected;
    const bool dialing = m_dial && m_dial->running();
    const std::optional<QList<NmConnection>> active = m_service->activeConnections();
    if (active) {
        for (const NmConnection& c : *active) {
            if (c.uuid != m_handle) continue;
            if (c.activated()) return LineState::Connected;
            if (c.state == QLatin1String("activating") || dialing) return LineState::Pending;
            return LineState::Disconnected;
        }
    }
    return dialing ? LineState::Pending : LineState::Disconnected;
}

void TmvDialer::forgetHandle() {
    if (m_dial) {
        m_dial->kill();
        // Not destroyed here: this may run inside the process's own finished signal.
        m_retired.push_back(std::move(m_dial));
    }
    m_handle.clear();
}

void TmvDialer::hangUpHandle(const QString& uuid) {
    if (m_dial && uuid == m_handle) m_dial->kill();
    const QString error = m_service->hangUp(uuid);
    if (!error.isEmpty()) setErrorText(error);
    // After a cancel, the hang-up is requested but not waited for.
    if (m_stop) return;
    const qint64 until = m_clock->msecsNow() + kHangUpWaitMs;
    // Polls every kPollMs until the uuid is gone from the active list, the 3000 ms run out or
    // m_stop is set; a failed listing counts as gone.
    while (!m_stop && m_clock->msecsNow() < until) {
        const std::optional<QList<NmConnection>> active = m_service->activeConnections();
        bool present = false;
        if (active)
            for (const NmConnection& c : *active)
                present = present || c.uuid == uuid;
        if (!present) return;
        m_clock->wait(kPollMs, [this] { return m_stop; });
    }
}

void TmvDialer::hangUpAll() {
    setStatusText(QStringLiteral("Завершение всех соедиенений"));
    const std::optional<QList<NmConnection>> active = m_service->activeConnections();
    if (!active) return;
    for (const NmConnection& c : *active)
        hangUpHandle(c.uuid);
}

// Runs from the activation's finished signal. The status text it sets raises m_statusChanged,
// which wakes the wait in Dial so the state is read at once.
void TmvDialer::dialFinished(DialProcess* dial) {
    if (dial != m_dial.get()) return; // an activation given up on
    if (dial->succeeded()) {
        setStatusText(rasStateText(rasstate::Connected));
    } else {
        setErrorText(dial->errorText());
        setStatusText(rasStateText(rasstate::Disconnected));
    }
}

void TmvDialer::pauseBeforeRedial() {
    // With the default 15 s interval the end is 15000 ms ahead. With 14750 ms left the text reads
    // 14 s, and it goes to OnStatus only when that whole-second number changes.
    const qint64 end = m_clock->msecsNow() + qint64(m_redialInterval) * 1000;
    QString shown;
    while (!m_stop) {
        const qint64 left = end - m_clock->msecsNow();
        const QString text = QStringLiteral("Повторный звонок через ") +
                             QString::number(left > 0 ? left / 1000 : 0) + QStringLiteral(" с.");
        if (text != shown) {
            shown = text;
            setStatusText(text);
        }
        if (left <= 0 || m_stop) break;
        m_clock->wait(int(qMin<qint64>(kPollMs, left)), [this] { return m_stop; });
    }
}

bool TmvDialer::Dial() {
    m_stop = false;
    m_retired.clear();
    if (!m_service->load()) {
        setErrorText(QStringLiteral("Ошибка загрузки сервиса удаленного доступа"));
        return false;
    }
    m_reused = false;
    if (const std::optional<NmConnection> found = activeOfEntry()) {
        m_handle = found->uuid;
        if (found->activated()) {
            setStatusText(rasStateText(rasstate::Connected));
            m_reused = true;
            fireConnect();
            return true;
        }
        // Half-open: hung up like a cancelled dial, which also ends this call.
        Cancel();
    }

    // m_stop is checked in the loop condition and again after the hang-up, so a Cancel raised from
    // an event handler stops the loop before the next activation starts.
    for (int i = 1; i <= m_redialCount && !m_stop; ++i) {
        m_attempt = i;
        m_statusChanged = false;
        // Every active connection is hung up before each attempt, not only the entry's.
        hangUpAll();
        forgetHandle();
        if (m_stop) break;

        QString error;
        std::unique_ptr<DialProcess> dial;
        const std::optional<NmConnection> entry = profileOfEntry(&error);
        if (entry) dial = m_service->startDial(*entry, m_login, m_password, m_timeout, &error);
        if (!dial) {
            setErrorText(error);
            Cancel();
            break;
        }
        m_handle = entry->uuid;
        m_dial = std::move(dial);
        DialProcess* current = m_dial.get();
        connect(current, &DialProcess::finished, this, [this, current] { dialFinished(current); });
        // This status text also raises m_statusChanged, so the first pass of the loop below reads
        // the state immediately.
        setStatusText(rasStateText(rasstate::ConnectDevice));

        const qint64 deadline = m_clock->msecsNow() + qint64(m_timeout) * 1000;
        while (!m_stop && m_clock->msecsNow() < deadline) {
            // The state is read again only after a status change. Disconnected ends this attempt
            // early; Pending keeps waiting until the deadline.
            if (m_statusChanged) {
                m_statusChanged = false;
                const LineState state = readState();
                if (state == LineState::Connected) {
                    fireConnect();
                    return true;
                }
                if (state == LineState::Disconnected) break;
            }
            m_clock->wait(kPollMs, [this] { return m_statusChanged || m_stop; });
        }
        if (readState() == LineState::Connected) return true;
        if (m_dial) m_dial->kill();
        if (i < m_redialCount) pauseBeforeRedial();
    }

    if (readState() == LineState::Connected) {
        fireConnect();
        return true;
    }
    return false;
}

// A connection that Dial found already up (m_reused) is left alone, and with no handle only the
// stop flag is set. onDisconnect fires only when a hang-up was made.
void TmvDialer::Cancel() {
    m_stop = true;
    if (!m_handle.isEmpty() && !m_reused) {
        setStatusText(QStringLiteral("Завершение соедиенения"));
        setErrorText(QStringLiteral("Дозвон прекращен пользователем"));
        hangUpHandle(m_handle);
        forgetHandle();
        if (m_events.onDisconnect) m_events.onDisconnect();
    }
}

// The list is cleared only after the service loads, so a load failure keeps the caller's old
// names.
void GetRASEntries(QStringList& list, NmcliService& service) {
    if (!service.load()) return;
    const std::optional<QList<NmConnection>> entries = service.entries();
    list.clear();
    if (!entries) return;
    for (const NmConnection& c : *entries)
        list << c.name;
}

void GetRASEntries(QStringList& list) {
    NmcliService service;
    GetRASEntries(list, service);
}

} // namespace orv::dialup
