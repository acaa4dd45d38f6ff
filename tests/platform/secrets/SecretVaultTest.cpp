/*
 * Checks SecretVault against a MemorySecretStore, or against no store at all, and gathers every
 * notice the vault shows through a Notices sink. The cases cover passwords kept in the store under
 * the setting's key text and an empty password that forgets the entry. They also cover a store
 * that does not answer, which gives one notice and keeps passwords for that vault only, and how
 * notices about values left in a file are ordered and merged.
 */
#include "platform/secrets/SecretVault.h"
#include "platform/secrets/MemorySecretStore.h"

#include <QStringList>
#include <gtest/gtest.h>

using orv::secrets::MemorySecretStore;
using orv::secrets::SecretVault;

namespace {

// Gathers each notice text passed to the sink, in the order shown; the returned function captures
// this, so a Notices must outlive every use of it.
struct Notices {
    QStringList shown;
    std::function<void(const QString&)> sink() {
        return [this](const QString& t) { shown << t; };
    }
};

} // namespace

TEST(SecretVault, KeepsPasswordsInTheStoreKeyedBySetting) {
    MemorySecretStore store;
    Notices notices;
    SecretVault vault(&store, notices.sink());
    // The store's key is the setting's section and name joined by a backslash, as the lookups
    // below spell it.
    vault.write(orv::cfg::Internet::ProxyPassword, QStringLiteral("p1"));
    vault.write(orv::cfg::Internet::RASPassword, QStringLiteral("p2"));
    EXPECT_EQ(store.entries.value(QStringLiteral("Internet\\ProxyPassword")), QStringLiteral("p1"));
    EXPECT_EQ(store.entries.value(QStringLiteral("Internet\\RASPassword")), QStringLiteral("p2"));

    // A later session (a new vault over the same store) finds them.
    SecretVault next(&store, notices.sink());
    // A fresh vault over the same store finds the entry, so the value comes from the store and not
    // only from the first vault.
    EXPECT_EQ(next.read(orv::cfg::Internet::ProxyPassword), std::optional<QString>(QStringLiteral("p1")));
    // A key the store lacks reads as nullopt, not as an empty string.
    EXPECT_EQ(next.read(QStringLiteral("Internet\\Missing")), std::nullopt);

    // An empty password forgets the kept one.
    next.write(orv::cfg::Internet::ProxyPassword, QString());
    // Writing an empty QString removes the entry instead of keeping an empty one.
    EXPECT_FALSE(store.entries.contains(QStringLiteral("Internet\\ProxyPassword")));
    EXPECT_EQ(next.read(orv::cfg::Internet::ProxyPassword), std::nullopt);
    EXPECT_TRUE(notices.shown.isEmpty());
    EXPECT_TRUE(next.storeAnswers());
}

TEST(SecretVault, WithoutAStoreSaysSoOnceAndKeepsForTheSession) {
    MemorySecretStore store;
    // Makes every read, write and remove return Unavailable; each call is still counted.
    store.available = false;
    Notices notices;
    SecretVault vault(&store, notices.sink());
    // The single notice checked below covers this read and both writes together.
    EXPECT_EQ(vault.read(orv::cfg::Internet::RASPassword), std::nullopt);
    vault.write(orv::cfg::Internet::RASPassword, QStringLiteral("secret"));
    vault.write(orv::cfg::Internet::ProxyPassword, QStringLiteral("other"));
    EXPECT_EQ(vault.read(orv::cfg::Internet::RASPassword), std::optional<QString>(QStringLiteral("secret")));
    EXPECT_EQ(vault.read(orv::cfg::Internet::ProxyPassword), std::optional<QString>(QStringLiteral("other")));
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown.first(), SecretVault::unavailableNotice());
    EXPECT_FALSE(vault.storeAnswers());
    // Nothing reached the entries, since each store call returned before inserting.
    EXPECT_TRUE(store.entries.isEmpty());

    // The session's passwords die with the session.
    SecretVault next(&store, notices.sink());
    // A new vault over the same store has none of the first vault's values.
    EXPECT_EQ(next.read(orv::cfg::Internet::RASPassword), std::nullopt);
}

TEST(SecretVault, NoStoreAtAllIsTheSameAsOneThatDoesNotAnswer) {
    Notices notices;
    // A null store gives the same single notice and session-only keeping as an unavailable one.
    SecretVault vault(nullptr, notices.sink());
    vault.write(QStringLiteral("ORV.alias\\Password"), QStringLiteral("x"));
    EXPECT_EQ(vault.read(QStringLiteral("ORV.alias\\Password")), std::optional<QString>(QStringLiteral("x")));
    EXPECT_EQ(notices.shown.size(), 1);
}

// What stays in a file for want of a store is said once per file, after the one notice that no
// store answers: in the same box when that was not shown yet.
TEST(SecretVault, WhatStaysInAFileIsSaidOnceEach) {
    Notices notices;
    SecretVault vault(nullptr, notices.sink());
    const QString settings = QStringLiteral("Passwords stay in ORV.ini");
    const QString alias = QStringLiteral("The password stays in ORV.alias");
    vault.noticeLeftInFile(settings);
    vault.noticeLeftInFile(alias);
    vault.noticeLeftInFile(alias); // a connection made again
    vault.noticeOnce(SecretVault::unavailableNotice());
    // Both file notices came before the unavailable notice, yet the first one shows joined to it
    // by a newline, so file notices wait for it; the repeated alias notice adds nothing.
    EXPECT_EQ(notices.shown,
              QStringList({SecretVault::unavailableNotice() + QLatin1Char('\n') + settings, alias}));
}
