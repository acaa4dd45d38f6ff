#pragma once
// The desktop's secret store through QtKeychain: the Secret Service (GNOME Keyring, KDE's
// KSecretService) or KWallet. Entries are kept under the service name given (the program's
// "ORV") with the caller's key. QtKeychain's plain-text fallback is never used: without a
// keyring the store is unavailable.

#include "platform/secrets/SecretStore.h"

#include <functional>

namespace orv::secrets {

class KeychainStore : public SecretStore {
public:
    // How long a call waits for the keyring: a keyring that asks for its password in a prompt
    // the user never sees (one that does not come to the front) would keep the program waiting.
    static constexpr int DefaultTimeoutMs = 20000;

    explicit KeychainStore(QString service = QStringLiteral("ORV"), int timeoutMs = DefaultTimeoutMs);

    // Each call waits for the keyring's answer while the calling thread's events are processed,
    // at most the timeout. A keyring that did not answer in time is unavailable from then on for
    // this store: no later call waits for it again.
    Result read(const QString& key, QString& secret) override;
    Result write(const QString& key, const QString& secret) override;
    Result remove(const QString& key) override;

    // The keyring's text of the last failure (for a log, never with a secret in it).
    QString lastError() const { return m_lastError; }

protected:
    enum class Request { Read, Write, Remove };
    // How the keyring answered: the result, the secret read and the keyring's error text.
    using Answer = std::function<void(Result, const QString& secret, const QString& error)>;
    // Sends one request to the keyring; `answer` is called once it answered, on this thread (also
    // from within this call, or after the store stopped waiting).
    virtual void send(Request request, const QString& key, const QString& secret, Answer answer);

private:
    Result ask(Request request, const QString& key, const QString& secret, QString* read);

    QString m_service;
    int m_timeoutMs;
    bool m_silent = false; // the keyring did not answer in time
    QString m_lastError;
};

} // namespace orv::secrets
