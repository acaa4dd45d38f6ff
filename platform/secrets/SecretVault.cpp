/*
 * Puts an in-memory session table in front of the desktop store. read checks the session table
 * before it asks the store. write hands a password to the store through takeOver and falls back to
 * the session table. forget clears both. A null store, or a store that answers Unavailable, goes
 * through storeFailed, which clears storeAnswers and shows the unavailable notice once.
 * noticeLeftInFile uses the same shown-once flag, so the two never repeat that notice.
 */
#include "platform/secrets/SecretVault.h"

#include "platform/secrets/SecretStore.h"

#include <utility>

namespace orv::secrets {

SecretVault::SecretVault(SecretStore* store, std::function<void(const QString&)> notice)
    : m_store(store), m_notice(std::move(notice)), m_storeAnswers(store != nullptr) {}

QString SecretVault::keyOf(const orv::SettingDef& setting) {
    return QString::fromUtf8(setting.section) + QLatin1Char('\\') + QString::fromUtf8(setting.name);
}

QString SecretVault::unavailableNotice() {
    return QStringLiteral("Хранилище паролей рабочего стола недоступно.\n"
                          "Введенные пароли будут храниться только до завершения программы.");
}

void SecretVault::storeFailed() {
    m_storeAnswers = false;
    noticeOnce(unavailableNotice());
}

std::optional<QString> SecretVault::read(const QString& key) {
    const auto kept = m_session.constFind(key);
    // A password kept in memory wins over the store, so the session copy is returned even after
    // the store could answer.
    if (kept != m_session.cend()) return *kept;
    if (!m_store) {
        storeFailed();
        return std::nullopt;
    }
    QString secret;
    switch (m_store->read(key, secret)) {
    case SecretStore::Result::Ok:
        // An empty stored password counts as none kept, matching write, which forgets a key when
        // given an empty password.
        if (secret.isEmpty()) return std::nullopt;
        return secret;
    case SecretStore::Result::NotFound:
        return std::nullopt;
    case SecretStore::Result::Unavailable:
        storeFailed();
        return std::nullopt;
    }
    return std::nullopt;
}

void SecretVault::write(const QString& key, const QString& secret) {
    if (secret.isEmpty()) {
        forget(key);
        return;
    }
    if (!takeOver(key, secret)) storeFailed();
}

bool SecretVault::takeOver(const QString& key, const QString& secret) {
    if (m_store && m_store->write(key, secret) == SecretStore::Result::Ok) {
        // Once the store keeps the password, the session copy is dropped so that read asks the
        // store instead.
        m_session.remove(key);
        return true;
    }
    m_session.insert(key, secret);
    // The flag is cleared on every path that ends here: a null store, or a store write that gave
    // NotFound or Unavailable.
    m_storeAnswers = false;
    return false;
}

void SecretVault::noticeOnce(const QString& text) {
    if (m_noticeShown) return;
    m_noticeShown = true;
    if (m_notice) m_notice(text);
}

void SecretVault::noticeLeftInFile(const QString& text) {
    if (m_leftInFileShown.contains(text)) return;
    m_leftInFileShown << text;
    // If the general notice has not been shown yet, it is put before the text. Setting the flag
    // keeps noticeOnce from showing it again later.
    const QString shown = m_noticeShown ? text : unavailableNotice() + QLatin1Char('\n') + text;
    m_noticeShown = true;
    if (m_notice) m_notice(shown);
}

void SecretVault::forget(const QString& key) {
    m_session.remove(key);
    if (!m_store) return;
    // NotFound on remove needs nothing: the store held nothing under the key.
    if (m_store->remove(key) == SecretStore::Result::Unavailable) storeFailed();
}

} // namespace orv::secrets
