#include "platform/secrets/KeychainStore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

#include <utility>

namespace orv::secrets {

namespace {

// Runs a keyring job to its end and tells how it ended.
SecretStore::Result finish(QKeychain::Job& job, QString& lastError) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    // A job may end within start() (no keyring service at all), or later, once the keyring
    // answered over D-Bus.
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    job.start();
    if (!done) loop.exec();
    switch (job.error()) {
    case QKeychain::NoError:
        lastError.clear();
        return SecretStore::Result::Ok;
    case QKeychain::EntryNotFound:
        lastError.clear();
        return SecretStore::Result::NotFound;
    default:
        lastError = job.errorString();
        return SecretStore::Result::Unavailable;
    }
}

} // namespace

KeychainStore::KeychainStore(QString service) : m_service(std::move(service)) {}

SecretStore::Result KeychainStore::read(const QString& key, QString& secret) {
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    const Result r = finish(job, m_lastError);
    if (r == Result::Ok) secret = job.textData();
    return r;
}

SecretStore::Result KeychainStore::write(const QString& key, const QString& secret) {
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(secret);
    return finish(job, m_lastError);
}

SecretStore::Result KeychainStore::remove(const QString& key) {
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    return finish(job, m_lastError);
}

} // namespace orv::secrets
