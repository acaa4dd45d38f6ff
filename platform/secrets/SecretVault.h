#pragma once
// Where the program keeps its passwords (the proxy's, the dial-up entry's, the server
// database's): the desktop's secret store, keyed by the setting each belongs to (section,
// backslash, value name: "Internet\ProxyPassword"). When no store answers, the program says
// so once and keeps the passwords given in this session in memory until it ends; they are
// never written to a file. Passwords that were in a file of the user's alone before (an older
// settings file, the alias file) stay there until a store takes them, and the user is told.

#include "platform/settings/SettingsCatalog.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orv::secrets {

class SecretStore;

class SecretVault {
public:
    // `store`: the desktop's store (null: none, memory only). `notice` shows the one message
    // that no store answers (null: nothing is shown).
    SecretVault(SecretStore* store, std::function<void(const QString&)> notice);

    // The kept password; nothing when none is kept.
    std::optional<QString> read(const QString& key);
    // Keeps a password; an empty one forgets it.
    void write(const QString& key, const QString& secret);
    void forget(const QString& key);
    // A password found in clear elsewhere (an older settings file) handed to the store: true when
    // the store keeps it now. Otherwise it is kept for this session, and no notice is shown: the
    // caller says with noticeOnce() what becomes of it.
    bool takeOver(const QString& key, const QString& secret);
    // Shows `text` as the one notice of the session that no store answers, unless one was shown.
    void noticeOnce(const QString& text);
    // Says what stays in a file because no store answers: `text`, after the notice that no store
    // answers unless that was shown already. Each text is said once in a session.
    void noticeLeftInFile(const QString& text);

    // The key of a setting's password: "section\name".
    static QString keyOf(const orv::SettingDef& setting);
    std::optional<QString> read(const orv::SettingDef& setting) { return read(keyOf(setting)); }
    void write(const orv::SettingDef& setting, const QString& secret) { write(keyOf(setting), secret); }

    // False once a store failed to answer in this session.
    bool storeAnswers() const { return m_storeAnswers; }

    // The message shown once when no store answers.
    static QString unavailableNotice();

private:
    void storeFailed();

    SecretStore* m_store;
    std::function<void(const QString&)> m_notice;
    bool m_storeAnswers = true;
    bool m_noticeShown = false;
    QStringList m_leftInFileShown;
    QHash<QString, QString> m_session; // passwords of this session while no store answers
};

} // namespace orv::secrets
