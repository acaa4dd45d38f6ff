// The main database's connection: start-up that asks again for a refused password and offers
// to try again while the server is down, and a running data module that reconnects after its
// server restarted. The tests of a real server run under scripts/test-server.sh (the server's
// own users and passwords, a server that can be stopped); without it they are skipped.
#include "../app/dm/DmFixture.h"
#include "app/AppDatabase.h"
#include "app/AppException.h"
#include "app/AppGlobals.h"
#include "app/AppMessages.h"
#include "app/ConnectionKeeper.h"
#include "app/ErrorLog.h"
#include "app/LogProtocol.h"
#include "app/dm/TDM.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/settings/SettingsIni.h"
#include "shell/Startup.h"
#include "shell/TfSheets.h"
#include "support/db/TestDatabase.h"
#include "support/dm/ManualTimer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace orv::app;

namespace {

// A sandbox for start-up: settings, user data and logs in a temporary folder; plain messages
// collected; the alias file written by the test.
class StartupConnection : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        orv::test::TestDatabase::prepareEnvironment();
        savedConfig = qgetenv("ORV_CONFIG_DIR");
        savedData = qgetenv("XDG_DATA_HOME");
        qputenv("ORV_CONFIG_DIR", path(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
        savedLogFolder = logFolder();
        QDir().mkpath(path(QStringLiteral("program")));
        QDir().mkpath(path(QStringLiteral("config")));
        setLogFolder(path(QStringLiteral("program")));
        setPlainMessageSink([this](const QString& text) { messages << text; });
        settings = std::make_unique<orv::SettingsIni>(orv::SettingsIni::settingsFilePath());
    }
    void TearDown() override {
        setPlainMessageSink({});
        setApplicationExceptionHandler({});
        setLogFolder(savedLogFolder);
        qputenv("ORV_CONFIG_DIR", savedConfig);
        qputenv("XDG_DATA_HOME", savedData);
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    void writeAlias(const QString& database, const QString& user, const QString& role = {}) {
        QFile alias(QDir(path(QStringLiteral("config"))).filePath(QStringLiteral("ORV.alias")));
        ASSERT_TRUE(alias.open(QIODevice::WriteOnly | QIODevice::Text));
        QString text = QStringLiteral("[ORV]\nDatabase=%1\nUser=%2\n").arg(database, user);
        if (!role.isEmpty()) text += QStringLiteral("Role=%1\n").arg(role);
        alias.write(text.toUtf8());
    }

    QTemporaryDir dir;
    QByteArray savedConfig, savedData;
    QString savedLogFolder;
    QStringList messages;
    std::unique_ptr<orv::SettingsIni> settings;
};

// Answers each modal window as it comes up, in turn, by the next of `answers`; each answer
// gets the window. Runs while the start-up's own loops wait on those windows.
class ModalAnswers {
public:
    explicit ModalAnswers(QList<std::function<void(QWidget*)>> answers) : answers_(std::move(answers)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == last_ || !modal->isVisible()) return;
            last_ = modal;
            if (answered_ >= answers_.size()) {
                modal->close();
                ++extra_;
                return;
            }
            answers_[answered_++](modal);
        });
        timer_.start();
    }
    int answered() const { return answered_; }
    int extra() const { return extra_; }

private:
    QList<std::function<void(QWidget*)>> answers_;
    QTimer timer_;
    QPointer<QWidget> last_;
    int answered_ = 0;
    int extra_ = 0;
};

QPushButton* buttonNamed(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return qobject_cast<QPushButton*>(b);
    return nullptr;
}

// A server on 127.0.0.1 where nothing listens (port 1).
const QString kDeadServer = QStringLiteral("127.0.0.1/1");

bool onTestServer() {
    return !orv::test::TestDatabase::server().isEmpty();
}

// With ORV_SCREENSHOT_DIR set (a run by hand under Xvfb), the dialog's picture goes there.
void picture(QWidget* w, const QString& name) {
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    w->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG");
}

} // namespace

// A server that is down at start: the message box names it first and offers "Повторить" and
// "Выход"; "Повторить" tries again (and asks again while it is still down), "Выход" ends the
// start-up without a main window.
TEST_F(StartupConnection, AServerThatIsDownOffersRetryThenExitEndsWithoutAMainWindow) {
    const QString server = kDeadServer;
    writeAlias(server + QStringLiteral(":/srv/orv/ORV.fdb"), QStringLiteral("CLERK"),
               QStringLiteral("ORV_USER"));
    StartupModules modules;
    modules.databasePasswords.kept = [](const QString&) {
        return std::optional<QString>(QStringLiteral("kept"));
    };
    QStringList texts;
    QStringList buttons;
    auto answer = [&](const QString& click) {
        return [&, click](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr) << w->metaObject()->className() << " " << w->windowTitle().toStdString();
            picture(box, QStringLiteral("server-down-%1").arg(texts.size() + 1));
            texts << box->text();
            QStringList names;
            for (QAbstractButton* b : box->buttons())
                names << b->text();
            names.sort();
            buttons << names.join(QLatin1Char('|'));
            QPushButton* b = buttonNamed(box, click);
            ASSERT_NE(b, nullptr);
            b->click();
        };
    };
    ModalAnswers answers({answer(QStringLiteral("Повторить")), answer(QStringLiteral("Выход"))});
    Startup startup({QStringLiteral("orv")}, *settings, modules);
    EXPECT_EQ(startup.exec(), 1);

    EXPECT_EQ(answers.answered(), 2);
    EXPECT_EQ(answers.extra(), 0);
    ASSERT_EQ(texts.size(), 2);
    for (const QString& t : texts)
        EXPECT_EQ(t.section(QLatin1Char('\n'), 0, 0),
                  QStringLiteral("Сервер базы данных %1 недоступен.").arg(server));
    EXPECT_EQ(buttons, QStringList(2, QStringLiteral("Выход|Повторить")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(startup.abandoned());
    ASSERT_NE(startup.sheets(), nullptr);
    EXPECT_FALSE(startup.sheets()->isVisible());
    // The failure is in the error log under the data module's key: what the clerk read, then the
    // engine's words.
    QFile log(ErrorLog::defaultPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("TDM/DM=Сервер базы данных %1 недоступен.\\n").arg(server)))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(
        QStringLiteral("«Повторить».\\nattach %1:/srv/orv/ORV.fdb: Unable to complete network "
                       "request")
            .arg(server)))
        << logged.toStdString();
}

// The password dialog names the user and the server; a password the server refuses is asked
// for again (saying so), and the right one opens the database and is kept.
TEST_F(StartupConnection, ARefusedPasswordIsAskedForAgainAndTheRightOneOpens) {
    if (!onTestServer()) GTEST_SKIP() << "needs the server of scripts/test-server.sh";
    orv::test::TestDatabase db;
    const orv::fb::ConnectParams clerk =
        db.connectParams(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    db.attachment().exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
    writeAlias(clerk.database, QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));

    StartupModules modules;
    QStringList kept;
    modules.databasePasswords.kept = [](const QString&) { return std::optional<QString>(); };
    modules.databasePasswords.ask = askDatabasePassword;
    modules.databasePasswords.keep = [&](const QString&, const QString& pw) {
        kept << pw;
        return true;
    };
    QStringList labels;
    auto type = [&](const QString& password) {
        return [&, password](QWidget* w) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            picture(dialog, QStringLiteral("password-%1").arg(labels.size() + 1));
            labels << dialog->labelText();
            dialog->setTextValue(password);
            dialog->accept();
        };
    };
    ModalAnswers answers({type(QStringLiteral("wrong")), type(clerk.password)});
    Startup startup({QStringLiteral("orv")}, *settings, modules);
    startup.run();

    EXPECT_FALSE(startup.abandoned());
    EXPECT_TRUE(startup.database().isConnected());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(labels.size(), 2);
    const QString server = AppDatabase::serverOf(clerk);
    for (const QString& l : labels) {
        EXPECT_TRUE(l.contains(QStringLiteral("Пользователь: CLERK"))) << l.toStdString();
        EXPECT_TRUE(l.contains(QStringLiteral("Сервер: ") + server)) << l.toStdString();
    }
    EXPECT_FALSE(labels[0].contains(QStringLiteral("не принял")));
    EXPECT_TRUE(labels[1].startsWith(QStringLiteral("Сервер не принял пароль. Попытка 2 из 3.")))
        << labels[1].toStdString();
    EXPECT_EQ(kept, QStringList{clerk.password});
    ASSERT_NE(startup.sheets(), nullptr);
    EXPECT_TRUE(startup.sheets()->isVisible());
}

// Three refused passwords end the start-up with the refusal first; a user who does not hold
// the alias file's role is told which role and who grants it.
TEST_F(StartupConnection, ThreeRefusedPasswordsOrAMissingRoleEndTheStartUpWithTheCause) {
    if (!onTestServer()) GTEST_SKIP() << "needs the server of scripts/test-server.sh";
    orv::test::TestDatabase db;
    const orv::fb::ConnectParams clerk =
        db.connectParams(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    const QString server = AppDatabase::serverOf(clerk);
    // Here the clerk was never granted the office role.
    struct Case {
        const char* name;
        QString password; // what the user types
        QString firstLine;
        QString alsoSays;
        int asked;
    };
    const Case cases[] = {
        {"refused", QStringLiteral("wrong"),
         QStringLiteral("Сервер %1 не принял имя пользователя CLERK или пароль.").arg(server),
         QStringLiteral("новый задаёт администратор сервера"), 3},
        {"no role", clerk.password, QStringLiteral("Пользователю CLERK не выдана роль ORV_USER."),
         QStringLiteral("Роль выдаёт администратор сервера базы данных."), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        writeAlias(clerk.database, QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
        StartupModules modules;
        int asked = 0;
        QStringList kept;
        modules.databasePasswords.ask = [&](const PasswordRequest& r) {
            EXPECT_EQ(r.attempt, ++asked);
            EXPECT_EQ(r.refused, asked > 1);
            return std::optional<QString>(c.password);
        };
        modules.databasePasswords.keep = [&](const QString&, const QString& pw) {
            kept << pw;
            return true;
        };
        Startup startup({QStringLiteral("orv")}, *settings, modules);
        EXPECT_EQ(startup.exec(), 1);
        EXPECT_TRUE(startup.abandoned());
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(kept.isEmpty());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].section(QLatin1Char('\n'), 0, 0), c.firstLine) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(c.alsoSays)) << messages[0].toStdString();
        EXPECT_FALSE(startup.sheets()->isVisible());
    }
}

// ---- A server that restarts under a running data module ----

namespace {

bool restartServer() {
    const QStringList control = QProcess::splitCommand(qEnvironmentVariable("ORV_TEST_SERVER_CONTROL"));
    if (control.isEmpty()) return false;
    return QProcess::execute(control.first(), control.mid(1) + QStringList{QStringLiteral("restart")}) == 0;
}

struct Guarded {
    QStringList shown; // what the application's handler showed
    Guarded() {
        setApplicationExceptionHandler(
            [this](const ErrorSender&, std::exception_ptr error) { shown << shownMessage(error); });
    }
    ~Guarded() {
        setApplicationExceptionHandler({});
        setConnectionLossHandler({});
    }
};

} // namespace

// The server restarts while the data module stands on a card's declaration and a record is
// being edited. The next action fails; the user is asked once (a timer's error meanwhile says
// nothing more), answers "Повторить", and the program attaches again as the same user in the
// same role and reopens the lists where they stood. The edited row was kept: OK writes it now.
// What was saved before the restart is there, and what the interrupted action wrote is not.
TEST(LostConnection, AfterARestartTheNextActionAsksOnceThenReconnectsReopensAndGoesOn) {
    if (!onTestServer() || qEnvironmentVariableIsEmpty("ORV_TEST_SERVER_CONTROL"))
        GTEST_SKIP() << "needs the server of scripts/test-server.sh";
    orv::test::TestDatabase db;
    orv::dmtest::seed(db.attachment());
    const orv::fb::ConnectParams clerk =
        db.connectParams(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    db.attachment().exec(QStringLiteral("GRANT ORV_USER TO CLERK"));

    QTemporaryDir dir;
    const QString aliasFile = dir.filePath(QStringLiteral("ORV.alias"));
    {
        QFile alias(aliasFile);
        ASSERT_TRUE(alias.open(QIODevice::WriteOnly | QIODevice::Text));
        alias.write(
            QStringLiteral("[ORV]\nDatabase=%1\nUser=CLERK\nRole=ORV_USER\n").arg(clerk.database).toUtf8());
    }
    AppDatabase appDb(DatabaseLocation::fromAlias(aliasFile, dir.path()),
                      orv::test::TestDatabase::sqlFolder());
    DatabasePasswords passwords;
    int passwordsRead = 0;
    passwords.kept = [&](const QString&) {
        ++passwordsRead;
        return std::optional<QString>(clerk.password);
    };
    appDb.setPasswords(passwords);
    appDb.connect();

    orv::SettingsIni settings(dir.filePath(QStringLiteral("ORV.ini")));
    orv::dm::TDM::Context hooks;
    hooks.timers = orv::test::manualTimers;
    hooks.today = [] { return QDate(2024, 3, 15); };
    orv::dm::TDM dm(appDb.attachment(), settings, hooks);
    orv::test::RecordingProgress progress;
    dm.DMCreate(progress);
    // Standing on Альфа, contract D10, card K10-2 and its declaration.
    ASSERT_EQ(dm.cascade().Jump(1, 10, QStringLiteral("K10-2")), 3);
    ASSERT_TRUE(dm.qGetGTD->locate(QStringLiteral("ID_GTD"), orv::dmtest::kG3));
    // Saved before the restart.
    dm.qOrganiz->locate(QStringLiteral("ID_ORGANIZ"), 1);
    dm.qOrganiz->edit();
    dm.qOrganiz->fieldByName(QStringLiteral("PHONE_ORGANIZ")).setValue(QStringLiteral("111-11-11"));
    dm.qOrganiz->post();

    Guarded guard;
    QStringList asked;
    ConnectionKeeper::Hooks keeperHooks;
    keeperHooks.askRetry = [&](const QString& text) {
        asked << text;
        // A timer of the cascade fails on the lost connection while the question is up.
        orv::fb::Error again(QList<orv::fb::StatusEntry>{{335544721, {QStringLiteral("127.0.0.1")}}},
                             {QStringLiteral("Unable to complete network request")}, -902,
                             QStringLiteral("08006"));
        handleApplicationException(ErrorSender::plain(QStringLiteral("timer")),
                                   std::make_exception_ptr(again));
        return true;
    };
    keeperHooks.reopen = [&] { dm.reopenAfterReconnect(); };
    int quits = 0;
    keeperHooks.quit = [&] { ++quits; };
    ConnectionKeeper keeper(appDb, keeperHooks);
    setConnectionLossHandler(
        [&](const ErrorSender& s, std::exception_ptr e) { return keeper.recover(s, e); });

    // A card being edited in its dialog when the server goes.
    dm.qUchCard->edit();
    dm.qUchCard->fieldByName(QStringLiteral("NUM_POST")).setValue(QStringLiteral("ПОСТ-7"));
    ASSERT_TRUE(restartServer());

    // The next action: the clerk presses OK. The write fails on the lost link.
    EXPECT_FALSE(runGuarded(ErrorSender::plain(QStringLiteral("TfUchCard")), [&] { dm.qUchCard->post(); }));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(guard.shown.isEmpty()) << guard.shown.join('\n').toStdString();
    EXPECT_EQ(asked[0].section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Нет связи с сервером базы данных %1.").arg(AppDatabase::serverOf(clerk)));
    // A write was cut: its changes were not saved.
    EXPECT_TRUE(asked[0].contains(QStringLiteral("изменения, которые оно записывало, не сохранены")))
        << asked[0].toStdString();
    EXPECT_EQ(quits, 0);
    // Attached again as the clerk in the office role, with the password already known.
    ASSERT_TRUE(appDb.isConnected());
    EXPECT_EQ(passwordsRead, 1);
    EXPECT_EQ(appDb.attachment()
                  .scalar(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE"))
                  .toString()
                  .trimmed(),
              QStringLiteral("CLERK"));
    EXPECT_EQ(appDb.attachment()
                  .scalar(QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE"))
                  .toString()
                  .trimmed(),
              QStringLiteral("ORV_USER"));
    // Nothing of the interrupted write reached the database.
    EXPECT_TRUE(appDb.attachment()
                    .scalar(QStringLiteral("SELECT NUM_POST FROM UCHCARD WHERE ID_UCHCARD = 'K10-2'"))
                    .isNull());
    // The lists stand where they stood; the card being edited kept what was typed.
    EXPECT_EQ(dm.qOrganiz->currentRecord().value(QStringLiteral("ID_ORGANIZ")).toInt(), 1);
    EXPECT_EQ(dm.qOrganiz->currentRecord().value(QStringLiteral("PHONE_ORGANIZ")).toString(),
              QStringLiteral("111-11-11"));
    EXPECT_EQ(dm.qDogovor->currentRecord().value(QStringLiteral("ID_DOG")).toInt(), 10);
    ASSERT_TRUE(dm.qUchCard->isEditing());
    EXPECT_EQ(dm.qUchCard->fieldByName(QStringLiteral("NUM_POST")).asString(), QStringLiteral("ПОСТ-7"));

    // OK again: the write goes through the new connection.
    EXPECT_TRUE(runGuarded(ErrorSender::plain(QStringLiteral("TfUchCard")), [&] { dm.qUchCard->post(); }));
    EXPECT_EQ(appDb.attachment()
                  .scalar(QStringLiteral("SELECT NUM_POST FROM UCHCARD WHERE ID_UCHCARD = 'K10-2'"))
                  .toString(),
              QStringLiteral("ПОСТ-7"));
    // And the next refresh reads the lists on it, down to the declaration.
    EXPECT_TRUE(runGuarded(ErrorSender::plain(QStringLiteral("TfSheets")), [&] {
        dm.cascade().QTimerUchTimer();
        orv::dm::TDM::ReopenQuery(*dm.qPP);
    }));
    EXPECT_EQ(dm.qUchCard->currentRecord().value(QStringLiteral("ID_UCHCARD")).toString(),
              QStringLiteral("K10-2"));
    EXPECT_EQ(orv::dmtest::columnTexts(*dm.qGetGTD, QStringLiteral("ID_GTD")), QStringList{orv::dmtest::kG3});
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(guard.shown.isEmpty()) << guard.shown.join('\n').toStdString();
}

// After the restart, while the card dialog is not open, the lists are rebuilt on the same rows
// down to the declaration, and "Выход" ends the program instead.
TEST(LostConnection, ReopenedListsStandOnTheSameRowsAndExitEndsTheProgram) {
    if (!onTestServer() || qEnvironmentVariableIsEmpty("ORV_TEST_SERVER_CONTROL"))
        GTEST_SKIP() << "needs the server of scripts/test-server.sh";
    orv::test::TestDatabase db;
    orv::dmtest::seed(db.attachment());
    // A workstation attaches as an office user in the office role, never as the administrator.
    const orv::fb::ConnectParams clerk =
        db.connectParams(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    db.attachment().exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
    QTemporaryDir dir;
    const QString aliasFile = dir.filePath(QStringLiteral("ORV.alias"));
    {
        QFile alias(aliasFile);
        ASSERT_TRUE(alias.open(QIODevice::WriteOnly | QIODevice::Text));
        alias.write(
            QStringLiteral("[ORV]\nDatabase=%1\nUser=CLERK\nRole=ORV_USER\n").arg(clerk.database).toUtf8());
    }
    AppDatabase appDb(DatabaseLocation::fromAlias(aliasFile, dir.path()),
                      orv::test::TestDatabase::sqlFolder());
    DatabasePasswords passwords;
    passwords.kept = [&](const QString&) { return std::optional<QString>(clerk.password); };
    appDb.setPasswords(passwords);
    appDb.connect();
    orv::SettingsIni settings(dir.filePath(QStringLiteral("ORV.ini")));
    orv::dm::TDM::Context hooks;
    hooks.timers = orv::test::manualTimers;
    orv::dm::TDM dm(appDb.attachment(), settings, hooks);
    orv::test::RecordingProgress progress;
    dm.DMCreate(progress);
    ASSERT_EQ(dm.cascade().Jump(1, 10, QStringLiteral("K10-2")), 3);
    ASSERT_TRUE(dm.qGetGTD->locate(QStringLiteral("ID_GTD"), orv::dmtest::kG3));

    Guarded guard;
    // The program's own question, answered "Повторить" the first time and "Выход" the second.
    QStringList texts;
    auto click = [&](const QString& button) {
        return [&, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr) << w->metaObject()->className();
            picture(box, QStringLiteral("connection-lost-%1").arg(texts.size() + 1));
            texts << box->text();
            QPushButton* b = buttonNamed(box, button);
            ASSERT_NE(b, nullptr);
            b->click();
        };
    };
    ModalAnswers answers({click(QStringLiteral("Повторить")), click(QStringLiteral("Выход"))});
    ConnectionKeeper::Hooks keeperHooks;
    keeperHooks.reopen = [&] { dm.reopenAfterReconnect(); };
    int quits = 0;
    keeperHooks.quit = [&] { ++quits; };
    ConnectionKeeper keeper(appDb, keeperHooks);
    setConnectionLossHandler(
        [&](const ErrorSender& s, std::exception_ptr e) { return keeper.recover(s, e); });

    ASSERT_TRUE(restartServer());
    EXPECT_FALSE(runGuarded(ErrorSender::plain(QStringLiteral("TfSheets")),
                            [&] { orv::dm::TDM::ReopenQuery(*dm.qPP); }));
    EXPECT_EQ(answers.answered(), 1);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Нет связи с сервером базы данных %1.").arg(AppDatabase::serverOf(clerk)));
    EXPECT_EQ(dm.qOrganiz->currentRecord().value(QStringLiteral("ID_ORGANIZ")).toInt(), 1);
    EXPECT_EQ(dm.qDogovor->currentRecord().value(QStringLiteral("ID_DOG")).toInt(), 10);
    EXPECT_EQ(dm.qUchCard->currentRecord().value(QStringLiteral("ID_UCHCARD")).toString(),
              QStringLiteral("K10-2"));
    EXPECT_EQ(dm.qGetGTD->currentRecord().value(QStringLiteral("ID_GTD")).toString(), orv::dmtest::kG3);
    EXPECT_EQ(dm.cascade().comboText(orv::dm::BrowseCascade::Level::UchCard), QStringLiteral("K10-2"));
    EXPECT_TRUE(runGuarded(ErrorSender::plain(QStringLiteral("TfSheets")),
                           [&] { orv::dm::TDM::ReopenQuery(*dm.qPP); }));

    // Another restart, and this time the user leaves.
    ASSERT_TRUE(restartServer());
    EXPECT_FALSE(runGuarded(ErrorSender::plain(QStringLiteral("TfSheets")),
                            [&] { orv::dm::TDM::ReopenQuery(*dm.qPP); }));
    EXPECT_EQ(answers.answered(), 2);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(keeper.ending());
    // Errors of the lost link after "Выход" say nothing more.
    EXPECT_FALSE(runGuarded(ErrorSender::plain(QStringLiteral("TfSheets")),
                            [&] { orv::dm::TDM::ReopenQuery(*dm.qPP); }));
    EXPECT_EQ(answers.answered(), 2);
    EXPECT_EQ(answers.extra(), 0);
    EXPECT_TRUE(guard.shown.isEmpty()) << guard.shown.join('\n').toStdString();
}

// The server restarts and the next action is a refresh: "Обновить" of the organisations closes
// the list and cannot read it again. After "Повторить" that list stands again on its row, and so
// does a window's own list (the rate window's) that was open, or whose own refresh the lost link
// cut after the next restart.
TEST(LostConnection, ListsWhoseRefreshTheLostLinkCutStandAgainOnTheirRows) {
    if (!onTestServer() || qEnvironmentVariableIsEmpty("ORV_TEST_SERVER_CONTROL"))
        GTEST_SKIP() << "needs the server of scripts/test-server.sh";
    orv::test::TestDatabase db;
    orv::dmtest::seed(db.attachment());
    const orv::fb::ConnectParams clerk =
        db.connectParams(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    db.attachment().exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
    QTemporaryDir dir;
    const QString aliasFile = dir.filePath(QStringLiteral("ORV.alias"));
    {
        QFile alias(aliasFile);
        ASSERT_TRUE(alias.open(QIODevice::WriteOnly | QIODevice::Text));
        alias.write(
            QStringLiteral("[ORV]\nDatabase=%1\nUser=CLERK\nRole=ORV_USER\n").arg(clerk.database).toUtf8());
    }
    AppDatabase appDb(DatabaseLocation::fromAlias(aliasFile, dir.path()),
                      orv::test::TestDatabase::sqlFolder());
    DatabasePasswords passwords;
    passwords.kept = [&](const QString&) { return std::optional<QString>(clerk.password); };
    appDb.setPasswords(passwords);
    appDb.connect();
    orv::SettingsIni settings(dir.filePath(QStringLiteral("ORV.ini")));
    orv::dm::TDM::Context hooks;
    hooks.timers = orv::test::manualTimers;
    orv::dm::TDM dm(appDb.attachment(), settings, hooks);
    orv::test::RecordingProgress progress;
    dm.DMCreate(progress);
    ASSERT_EQ(dm.cascade().Jump(2, 20), 2);
    // The rate window's list, a window's own.
    orv::data::Query rates(&appDb.attachment(),
                           QStringLiteral("SELECT ID_VAL, NAME_VAL FROM VALUTA ORDER BY ID_VAL"));
    rates.setKeyFields(QStringLiteral("ID_VAL"));
    rates.open();
    ASSERT_TRUE(rates.locate(QStringLiteral("ID_VAL"), QStringLiteral("840")));

    Guarded guard;
    int asked = 0;
    QString told;
    ConnectionKeeper::Hooks keeperHooks;
    keeperHooks.askRetry = [&](const QString& text) {
        ++asked;
        told = text;
        return true;
    };
    keeperHooks.reopen = [&] { dm.reopenAfterReconnect(); };
    ConnectionKeeper keeper(appDb, keeperHooks);
    setConnectionLossHandler(
        [&](const ErrorSender& s, std::exception_ptr e) { return keeper.recover(s, e); });
    auto standsOn = [](orv::data::Query& q, const QString& field) {
        return q.isActive() && !q.isEmpty() ? q.currentRecord().value(field).toString() : QString();
    };

    struct Refresh {
        const char* what;
        std::function<void()> action;
    };
    const Refresh refreshes[] = {
        {"the organisations", [&] { dm.qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), 2); }},
        {"the rates",
         [&] {
             rates.close();
             rates.open();
         }},
    };
    for (const Refresh& r : refreshes) {
        SCOPED_TRACE(r.what);
        const int askedBefore = asked;
        ASSERT_TRUE(restartServer());
        EXPECT_FALSE(runGuarded(ErrorSender::plain(QStringLiteral("TfSheets")), r.action));
        EXPECT_EQ(asked, askedBefore + 1);
        // A refresh writes nothing: the message says so, and says nothing of unsaved changes.
        EXPECT_TRUE(
            told.contains(QStringLiteral("Последнее действие не выполнено: оно только читало данные, в "
                                         "базе данных ничего не изменено.")))
            << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("не сохранены"))) << told.toStdString();
        EXPECT_EQ(standsOn(*dm.qOrganiz, QStringLiteral("ID_ORGANIZ")), QStringLiteral("2"));
        EXPECT_EQ(standsOn(*dm.qDogovor, QStringLiteral("ID_DOG")), QStringLiteral("20"));
        EXPECT_EQ(standsOn(rates, QStringLiteral("ID_VAL")), QStringLiteral("840"));
    }
    EXPECT_TRUE(guard.shown.isEmpty()) << guard.shown.join('\n').toStdString();
}
