// The desktop keyring itself. The outer cases start this test program again inside a private
// D-Bus session (with gnome-keyring-daemon serving the Secret Service, over a fresh home
// folder), or with no session bus at all; the inner cases, disabled in ordinary runs, do the
// work there.
#include "platform/secrets/KeychainStore.h"
#include "platform/secrets/SecretVault.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using orv::secrets::KeychainStore;
using orv::secrets::SecretStore;

namespace {

const QString TestService = QStringLiteral("ORV-test");

struct ChildRun {
    int exitCode = -1;
    QString output;
};

// Runs one disabled case of this program as `program` `arguments`..., with a fresh home.
ChildRun runChild(const QString& program, QStringList arguments, const QTemporaryDir& home,
                  const QProcessEnvironment& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString& k : extra.keys())
        env.insert(k, extra.value(k));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    ChildRun r;
    if (!p.waitForStarted(10000)) return r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

QStringList innerCase(const QString& name) {
    return {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + name};
}

} // namespace

TEST(KeychainStore, KeepsFindsAndForgetsInARealSecretService) {
    const QString dbusRun = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (dbusRun.isEmpty() || daemon.isEmpty())
        GTEST_SKIP()
            << "gnome-keyring-daemon and dbus-run-session are needed (scripts/install-deps.sh installs them)";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The daemon unlocks (and so creates) the login keyring with the password it reads, then
    // the inner case runs against it.
    const QString script = QStringLiteral("echo -n 'orv-test-keyring' | gnome-keyring-daemon --unlock "
                                          "--components=secrets >/dev/null 2>&1; exec \"$@\"");
    QStringList args{QStringLiteral("--"), QStringLiteral("sh"),
                     QStringLiteral("-c"), script,
                     QStringLiteral("sh"), QCoreApplication::applicationFilePath()};
    args << innerCase(QStringLiteral("KeychainSession.DISABLED_RoundTrip"));
    const ChildRun r = runChild(dbusRun, args, home);
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << r.output.toStdString();
    // The password went to the keyring's own file, not in clear anywhere under the home folder.
    QProcess grep;
    grep.start(QStringLiteral("grep"),
               {QStringLiteral("-r"), QStringLiteral("-l"), QStringLiteral("s3cr-et-Пароль"), home.path()});
    grep.waitForFinished();
    EXPECT_TRUE(grep.readAllStandardOutput().trimmed().isEmpty());
}

TEST(KeychainSession, DISABLED_RoundTrip) {
    KeychainStore store(TestService);
    QString secret;
    ASSERT_EQ(store.read(QStringLiteral("Internet\\RASPassword"), secret), SecretStore::Result::NotFound)
        << store.lastError().toStdString();
    ASSERT_EQ(store.write(QStringLiteral("Internet\\RASPassword"), QStringLiteral("s3cr-et-Пароль")),
              SecretStore::Result::Ok)
        << store.lastError().toStdString();
    ASSERT_EQ(store.read(QStringLiteral("Internet\\RASPassword"), secret), SecretStore::Result::Ok);
    EXPECT_EQ(secret, QStringLiteral("s3cr-et-Пароль"));
    // Keys are apart: the other setting has nothing.
    EXPECT_EQ(store.read(QStringLiteral("Internet\\ProxyPassword"), secret), SecretStore::Result::NotFound);
    // A second store object (the next start of the program) reads the same entry.
    KeychainStore again(TestService);
    QString found;
    EXPECT_EQ(again.read(QStringLiteral("Internet\\RASPassword"), found), SecretStore::Result::Ok);
    EXPECT_EQ(found, QStringLiteral("s3cr-et-Пароль"));
    EXPECT_EQ(store.remove(QStringLiteral("Internet\\RASPassword")), SecretStore::Result::Ok);
    EXPECT_EQ(store.read(QStringLiteral("Internet\\RASPassword"), secret), SecretStore::Result::NotFound);
}

TEST(KeychainStore, WithoutAnyKeyringServiceIsUnavailableAndWritesNoFile) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment noBus;
    noBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                 QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    noBus.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    const ChildRun r = runChild(QCoreApplication::applicationFilePath(),
                                innerCase(QStringLiteral("KeychainSession.DISABLED_NoService")), home, noBus);
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << r.output.toStdString();
    QProcess grep;
    grep.start(QStringLiteral("grep"),
               {QStringLiteral("-r"), QStringLiteral("-l"), QStringLiteral("plain-Пароль"), home.path()});
    grep.waitForFinished();
    EXPECT_TRUE(grep.readAllStandardOutput().trimmed().isEmpty());
}

TEST(KeychainSession, DISABLED_NoService) {
    KeychainStore store(TestService);
    QString secret;
    EXPECT_EQ(store.write(QStringLiteral("Internet\\ProxyPassword"), QStringLiteral("plain-Пароль")),
              SecretStore::Result::Unavailable);
    EXPECT_EQ(store.read(QStringLiteral("Internet\\ProxyPassword"), secret),
              SecretStore::Result::Unavailable);
    EXPECT_TRUE(secret.isEmpty());
}

namespace {

// The store with a keyring of the test's own making, no D-Bus: it answers within the request,
// at the next turn of the event loop, or never (a prompt the user never sees).
class ScriptedKeychain : public KeychainStore {
public:
    enum class Answers { AtOnce, Later, Never };
    ScriptedKeychain(Answers answers, int timeoutMs)
        : KeychainStore(TestService, timeoutMs), m_answers(answers) {}
    int requests = 0;
    QStringList pending; // requests that never got their answer

protected:
    void send(Request request, const QString& key, const QString&, Answer answer) override {
        ++requests;
        const Result result = request == Request::Read ? Result::Ok : Result::NotFound;
        switch (m_answers) {
        case Answers::AtOnce:
            answer(result, QStringLiteral("kept-") + key, QString());
            break;
        case Answers::Later:
            QTimer::singleShot(
                0, [answer, result, key] { answer(result, QStringLiteral("kept-") + key, QString()); });
            break;
        case Answers::Never:
            pending << key;
            break;
        }
    }

private:
    Answers m_answers;
};

} // namespace

// A keyring that answers is waited for, however it answers; one that never answers ends the
// wait at the timeout, and from then on the store is unavailable without asking it again, so
// that the start goes on as with no store and says so once.
TEST(KeychainStore, AKeyringThatNeverAnswersEndsTheWaitAtTheTimeout) {
    using Answers = ScriptedKeychain::Answers;
    for (const Answers answers : {Answers::AtOnce, Answers::Later}) {
        ScriptedKeychain store(answers, 600000);
        QString secret;
        EXPECT_EQ(store.read(QStringLiteral("Internet\\ProxyPassword"), secret), SecretStore::Result::Ok);
        EXPECT_EQ(secret, QStringLiteral("kept-Internet\\ProxyPassword"));
        EXPECT_EQ(store.remove(QStringLiteral("Internet\\ProxyPassword")), SecretStore::Result::NotFound);
        EXPECT_EQ(store.requests, 2);
    }

    ScriptedKeychain silent(Answers::Never, 50);
    QStringList notices;
    orv::secrets::SecretVault vault(&silent, [&notices](const QString& text) { notices << text; });
    vault.write(orv::cfg::Internet::ProxyPassword, QStringLiteral("p1"));
    EXPECT_EQ(silent.pending, QStringList{QStringLiteral("Internet\\ProxyPassword")});
    EXPECT_FALSE(silent.lastError().isEmpty());
    EXPECT_EQ(notices, QStringList{orv::secrets::SecretVault::unavailableNotice()});
    // The password given is kept for the session; the silent keyring is not asked again.
    EXPECT_EQ(vault.read(orv::cfg::Internet::ProxyPassword), std::optional<QString>(QStringLiteral("p1")));
    vault.write(orv::cfg::Internet::RASPassword, QStringLiteral("p2"));
    QString secret;
    EXPECT_EQ(silent.read(QStringLiteral("Internet\\RASPassword"), secret), SecretStore::Result::Unavailable);
    EXPECT_EQ(silent.requests, 1);
    EXPECT_EQ(notices.size(), 1);
}
