#pragma once
// A dial-up connection to the outside network, opened for a named connection entry with a
// number of attempts, a time-out per attempt and a pause between attempts, reporting its
// progress through text events. The program's own dialer stands behind this interface; without
// one, NoDialer stands in: it cannot dial, and says so.

#include <QString>
#include <functional>

namespace orv::net {

struct DialerSettings {
    QString entry; // the connection entry's name; empty: none
    QString login;
    QString password;         // never logged or shown
    int timeoutSeconds = 100; // per attempt
    int redialCount = 10;     // attempts
    int redialIntervalSeconds = 15;
};

struct DialerEvents {
    std::function<void(const QString&)> onError;
    std::function<void(const QString&)> onStatus;
    std::function<void()> onConnect;
    std::function<void()> onDisconnect;
};

class Dialer {
public:
    virtual ~Dialer() = default;
    // The entry, account and attempt rules for the next Dial, and where its events go (until
    // the next setup).
    virtual void setup(const DialerSettings& settings, const DialerEvents& events) = 0;
    // Dials; true once connected (a connection found already open counts).
    virtual bool Dial() = 0;
    // Stops a dial in progress and hangs up a connection that Dial opened.
    virtual void Cancel() = 0;
    // True when the last Dial only found a connection that was already open (Cancel must then
    // leave it alone).
    virtual bool foundExistingConnection() const = 0;
};

// No dial-up service: Dial fails after reporting it through OnError.
class NoDialer : public Dialer {
public:
    void setup(const DialerSettings& settings, const DialerEvents& events) override;
    bool Dial() override;
    void Cancel() override {}
    bool foundExistingConnection() const override { return false; }

private:
    DialerEvents m_events;
};

} // namespace orv::net
