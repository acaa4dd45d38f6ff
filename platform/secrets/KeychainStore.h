#pragma once
// The desktop's secret store through QtKeychain: the Secret Service (GNOME Keyring, KDE's
// KSecretService) or KWallet. Entries are kept under the service name given (the program's
// "ORV") with the caller's key. QtKeychain's plain-text fallback is never used: without a
// keyring the store is unavailable.

#include "platform/secrets/SecretStore.h"

namespace orv::secrets {

class KeychainStore : public SecretStore {
public:
    explicit KeychainStore(QString service = QStringLiteral("ORV"));

    // Each call waits for the keyring's answer while the calling thread's events are processed.
    Result read(const QString& key, QString& secret) override;
    Result write(const QString& key, const QString& secret) override;
    Result remove(const QString& key) override;

    // The keyring's text of the last failure (for a log, never with a secret in it).
    QString lastError() const { return m_lastError; }

private:
    QString m_service;
    QString m_lastError;
};

} // namespace orv::secrets
