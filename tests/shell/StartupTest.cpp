// The start-up block, the main window's activation rules and the application's error handler.
#include "shell/Startup.h"
#include "app/AppDatabase.h"
#include "app/AppException.h"
#include "app/AppGlobals.h"
#include "app/AppMessages.h"
#include "app/ErrorLog.h"
#include "app/HelpViewer.h"
#include "app/LogProtocol.h"
#include "app/PrivateFiles.h"
#include "app/TFormProgress.h"
#include "app/TfDateChos.h"
#include "app/VersionInfo.h"
#include "platform/data/DataError.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/settings/SettingsIni.h"
#include "shell/TfSheets.h"
#include "shell/TfmTitle.h"
#include "shell/Tfulmexload.h"
#include "support/db/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

using namespace orv::app;

namespace {

QStringList readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The message part of the debug log's lines (after date and time).
QStringList protocolMessages() {
    QStringList messages;
    for (const QString& line : readLines(protocolPath()))
        messages << line.section(QLatin1Char(' '), 2);
    return messages;
}

// A sandbox: settings, user data and logs in a temporary folder; plain messages collected.
class Sandbox : public ::testing::Test {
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
        setLogFolder(path(QStringLiteral("program")));
        setPlainMessageSink([this](const QString& text) { messages << text; });
        settings = std::make_unique<orv::SettingsIni>(orv::SettingsIni::settingsFilePath());
    }
    void TearDown() override {
        setPlainMessageSink({});
        setApplicationExceptionHandler({});
        setDebugMode(false);
        setLogFolder(savedLogFolder);
        qputenv("ORV_CONFIG_DIR", savedConfig);
        qputenv("XDG_DATA_HOME", savedData);
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    QByteArray savedConfig, savedData;
    QString savedLogFolder;
    QStringList messages;
    std::unique_ptr<orv::SettingsIni> settings;
};

// The data module's 45 steps while its datasets are not built here: the bar is stepped as
// the data module will step it, after the connection.
StartupModules modulesStepping45(int* barAfterSteps) {
    StartupModules modules;
    modules.createDM = [barAfterSteps](AppDatabase& database, StartupProgress& progress) {
        database.connect();
        progress.SetProgressMax(45);
        for (int i = 0; i < 45; ++i)
            progress.StepProgress();
        if (auto* title = dynamic_cast<TfmTitle*>(&progress)) *barAfterSteps = title->ProgressBar1()->value();
    };
    return modules;
}

bool waitForActivation(TfSheets* sheets) {
    sheets->activateWindow();
    const bool active = QTest::qWaitForWindowActive(sheets);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return active;
}

} // namespace

using StartupBlock = Sandbox;

TEST_F(StartupBlock, DebugTracesEveryStepInOrderAndTheSplashBarReaches45) {
    int bar = -1;
    Startup startup({QStringLiteral("orv"), QStringLiteral("debug")}, *settings, modulesStepping45(&bar));
    startup.run();
    ASSERT_NE(startup.sheets(), nullptr);
    startup.sheets()->showWhatsNew = [] {};
    ASSERT_TRUE(waitForActivation(startup.sheets()));
    EXPECT_EQ(bar, 45);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    const QStringList expected = {
        QStringLiteral("Application.Initialize"),
        QStringLiteral("After Application.Initialize"),
        QStringLiteral("After TfmTitle.Create(Application)"),
        QStringLiteral("After fmTitle.Show"),
        QStringLiteral("After fmTitle.Update"),
        QStringLiteral("Before CreateForm(TfSheets, fSheets)"),
        QStringLiteral("Inside TfSheets.FormCreate"),
        QStringLiteral("After TfSheets.FormCreate...write registry key "),
        QStringLiteral("After CreateForm(TfSheets, fSheets)"),
        QStringLiteral("After CreateForm(TDM_F, DM_F)"),
        QStringLiteral("After CreateForm(TFormProgress, FormProgress)"),
        QStringLiteral("After CreateForm(TCustomizeDialog, CustomizeDialog)"),
        QStringLiteral("After CreateForm(Tfulmexload, fulmexload)"),
        QStringLiteral("After CreateForm(TDM, DM)"),
        QStringLiteral("After CreateForm(TfPPGrid, fPPGrid)"),
        QStringLiteral("After CreateForm(TfZPGrid, fZPGrid)"),
        QStringLiteral("After CreateForm(TfDateChos, fDateChos)"),
        QStringLiteral("After TfSheets.FormShow"),
        QStringLiteral("After TfSheets.FormActivate...RestoreGrids"),
        QStringLiteral("After TfSheets.FormActivate"),
    };
    const QStringList written = protocolMessages();
    ASSERT_GE(written.size(), expected.size());
    EXPECT_EQ(written.mid(0, expected.size()), expected);

    // The first activation freed the splash; the shared dialogs exist.
    EXPECT_EQ(startup.title(), nullptr);
    EXPECT_NE(fDateChos.data(), nullptr);
    EXPECT_NE(fulmexload.data(), nullptr);
    EXPECT_NE(FormProgress.data(), nullptr);
    // The program's folder is recorded in the layouts' store.
    orv::SettingsIni layouts(orv::SettingsIni::layoutFilePath());
    EXPECT_FALSE(layouts.readString(QStringLiteral("1.0"), QStringLiteral("RTM_PATH"), QString()).isEmpty());
}

TEST_F(StartupBlock, WithoutDebugNothingIsTraced) {
    int bar = -1;
    Startup startup({QStringLiteral("orv"), QStringLiteral("-expert")}, *settings, modulesStepping45(&bar));
    startup.run();
    ASSERT_NE(startup.sheets(), nullptr);
    startup.sheets()->showWhatsNew = [] {};
    ASSERT_TRUE(waitForActivation(startup.sheets()));
    EXPECT_FALSE(QFile::exists(protocolPath()));
    EXPECT_TRUE(startup.sheets()->mnZPRecalc()->isVisible());
}

TEST_F(StartupBlock, AFreshStartCreatesTheDatabaseAndRecordsItsVersion) {
    int bar = -1;
    Startup startup({QStringLiteral("orv")}, *settings, modulesStepping45(&bar));
    const QString expectedFile = startup.database().location().params.database;
    EXPECT_TRUE(startup.database().location().embeddedDefault);
    EXPECT_TRUE(expectedFile.startsWith(path(QStringLiteral("data")))) << expectedFile.toStdString();
    EXPECT_FALSE(QFile::exists(expectedFile));

    int historyShown = 0;
    startup.run();
    ASSERT_NE(startup.sheets(), nullptr);
    startup.sheets()->showWhatsNew = [&] { ++historyShown; };
    ASSERT_TRUE(waitForActivation(startup.sheets()));

    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(expectedFile));
    ASSERT_TRUE(startup.database().isConnected());
    const QString dbVersion = AppDatabase::readDbVersion(startup.database().attachment());
    EXPECT_FALSE(dbVersion.isEmpty());
    EXPECT_EQ(startup.database().dbVersion().value_or(QString()), dbVersion);
    EXPECT_EQ(settings->readString(QStringLiteral("Version"), QStringLiteral("Version.ORV.GDB"), QString()),
              dbVersion);
    EXPECT_EQ(settings->readString(QStringLiteral("Version"), QStringLiteral("Version"), QString()),
              productVersion());
    EXPECT_EQ(historyShown, 1);
    EXPECT_EQ(bar, 45);
}

TEST_F(StartupBlock, AnUpgradedDatabaseIsAnnouncedOnceWithItsBackup) {
    int bar = -1;
    Startup startup({QStringLiteral("orv")}, *settings, modulesStepping45(&bar));
    const QString file = startup.database().location().params.database;
    {
        // The default database as the first version of the program left it.
        orv::test::TestDatabase old(orv::test::TestDatabase::Kind::Base);
        old.attachment().detach();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        ASSERT_TRUE(QFile::copy(old.path(), file));
    }
    startup.run();
    ASSERT_NE(startup.sheets(), nullptr);
    startup.sheets()->showWhatsNew = [] {};
    ASSERT_TRUE(waitForActivation(startup.sheets()));
    startup.sheets()->FormActivate();

    const QString backup = startup.database().lastBackup();
    ASSERT_FALSE(backup.isEmpty());
    EXPECT_TRUE(QFileInfo(backup).isFile());
    EXPECT_EQ(QFileInfo(backup).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_EQ(messages[0], startup.database().upgradeNotice());
    EXPECT_TRUE(messages[0].contains(QStringLiteral("обновлена до версии ") +
                                     startup.database().dbVersion().value_or(QString())));
    EXPECT_TRUE(messages[0].contains(backup));
    // The debug log keeps the notice though the program was started without its switch.
    const QString notice = startup.database().upgradeNotice().replace(QLatin1Char('\n'), QLatin1Char(' '));
    EXPECT_TRUE(protocolMessages().join(QLatin1Char(' ')).contains(notice))
        << protocolMessages().join('\n').toStdString();
}

// What the program keeps is its user's alone: its folders 0700, its files 0600, those an earlier
// run left open to others too, and those it makes now (the database, the logs, the documents).
TEST_F(StartupBlock, TheProgramsFoldersAndFilesAreItsUsersAlone) {
    const mode_t savedMask = ::umask(022);
    const auto modeOf = [](const QString& p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const auto write = [](const QString& p) {
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    // An earlier run's files, readable by all.
    const QString data = path(QStringLiteral("data/Velmaro/ORV"));
    const QStringList oldFiles{QDir(data).filePath(QStringLiteral("DOCS/Акт 12.doc")),
                               QDir(data).filePath(QStringLiteral("Отчет.xls")),
                               orv::SettingsIni::settingsFilePath(),
                               orv::SettingsIni::layoutFilePath(),
                               protocolPath(),
                               ErrorLog::defaultPath()};
    for (const QString& f : oldFiles)
        ASSERT_TRUE(write(f)) << f.toStdString();
    ASSERT_EQ(modeOf(data), 0755);
    ASSERT_EQ(modeOf(oldFiles.first()), 0644);

    int bar = -1;
    Startup startup({QStringLiteral("orv"), QStringLiteral("DEBUG")}, *settings, modulesStepping45(&bar));
    startup.run();
    ASSERT_NE(startup.sheets(), nullptr);
    ASSERT_TRUE(startup.database().isConnected());
    const QString database = startup.database().location().params.database;
    ASSERT_TRUE(database.startsWith(data)) << database.toStdString();
    // A document and a folder made after the start.
    const QString newFile = QDir(data).filePath(QStringLiteral("Экспорт/Приложение 6.xls"));
    ASSERT_TRUE(write(newFile));

    for (const QString& folder :
         {data, QFileInfo(data).absolutePath(), QDir(data).filePath(QStringLiteral("DOCS")),
          QFileInfo(newFile).absolutePath()})
        EXPECT_EQ(modeOf(folder), 0700) << folder.toStdString();
    for (const QString& file : oldFiles + QStringList{database, newFile})
        EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
    EXPECT_FALSE(readLines(protocolPath()).isEmpty());
    ::umask(savedMask);
}

// A data folder that is a link (to another disk) is narrowed where it leads when that folder is
// the user's, and so is the maker's folder above it that an earlier version left open; one that
// leads to another account's folder, or is one, is left as it is, and the user is told.
TEST_F(StartupBlock, ADataFolderThatIsALinkIsNarrowedWhereItLeadsOnlyWhenThatIsTheUsers) {
    const mode_t savedMask = ::umask(022);
    const auto modeOf = [](const QString& p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    // A folder elsewhere with a document readable by all.
    const auto elsewhere = [&](const QString& name) {
        const QString folder = path(name);
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/Отчет.xls"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return folder;
    };
    const QString maker = path(QStringLiteral("data/Velmaro"));
    const QString data = maker + QStringLiteral("/ORV");
    const QString own = elsewhere(QStringLiteral("disk/orv"));
    ASSERT_TRUE(QDir().mkpath(maker));
    ASSERT_TRUE(QFile::link(own, data));
    ASSERT_EQ(modeOf(maker), 0755);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmaro"));
    QCoreApplication::setApplicationName(QStringLiteral("ORV"));

    EXPECT_TRUE(keepOwnFilesPrivate().isEmpty());
    EXPECT_EQ(modeOf(maker), 0700);
    EXPECT_EQ(modeOf(own), 0700);
    EXPECT_EQ(modeOf(own + QStringLiteral("/Отчет.xls")), 0600);
    EXPECT_TRUE(QFileInfo(data).isSymLink());

    if (::geteuid() == 0) {
        ::umask(022); // the start took the mask to 077
        const QString others = elsewhere(QStringLiteral("disk/others"));
        for (const QString& p : {others, others + QStringLiteral("/Отчет.xls")})
            ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 65534, 65534), 0);
        ASSERT_TRUE(QFile::remove(data));
        ASSERT_TRUE(QFile::link(others, data));
        const QStringList notices = keepOwnFilesPrivate();
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(
            notices[0].startsWith(QStringLiteral("Папка %1 ведёт в папку %2, которая принадлежит другому "
                                                 "пользователю")
                                      .arg(data, others)))
            << notices[0].toStdString();
        EXPECT_EQ(modeOf(others), 0755);
        EXPECT_EQ(modeOf(others + QStringLiteral("/Отчет.xls")), 0644);

        // The data folder itself made beforehand by another account: left, and the user is told.
        ASSERT_TRUE(QFile::remove(data));
        ASSERT_TRUE(QDir().mkdir(data));
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0777), 0);
        ASSERT_EQ(::chown(QFile::encodeName(data).constData(), 65534, 65534), 0);
        const QStringList told = keepOwnFilesPrivate();
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("Папка %1 принадлежит другому пользователю").arg(data)))
            << told[0].toStdString();
        EXPECT_EQ(modeOf(data), 0777);
    }
    ::umask(savedMask);
}

TEST_F(StartupBlock, AMissingDatabaseEndsTheStartUpWithItsCauseFirstAndLogsIt) {
    // The alias names a database that does not exist.
    QDir().mkpath(path(QStringLiteral("config")));
    const QString missing = path(QStringLiteral("nowhere/ORV.fdb"));
    {
        QFile alias(QDir(path(QStringLiteral("config"))).filePath(QStringLiteral("ORV.alias")));
        ASSERT_TRUE(alias.open(QIODevice::WriteOnly | QIODevice::Text));
        alias.write(("[ORV]\nDatabase=" + missing.toUtf8() + "\n"));
    }
    int bar = -1;
    int retriesAsked = 0;
    StartupModules modules = modulesStepping45(&bar);
    modules.askRetry = [&](const QString&) {
        ++retriesAsked;
        return false;
    };
    Startup startup({QStringLiteral("orv")}, *settings, modules);
    EXPECT_FALSE(startup.database().location().embeddedDefault);
    EXPECT_EQ(startup.exec(), 1);
    EXPECT_TRUE(startup.abandoned());

    // One message, its first line the cause; no retry is offered for a missing file.
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_EQ(messages[0].section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("База данных не найдена: ") + missing + QLatin1Char('.'))
        << messages[0].toStdString();
    EXPECT_EQ(retriesAsked, 0);
    EXPECT_EQ(bar, -1); // the data module was not created
    EXPECT_FALSE(QFile::exists(missing));
    // No main window is left without data.
    ASSERT_NE(startup.sheets(), nullptr);
    EXPECT_FALSE(startup.sheets()->isVisible());
    EXPECT_EQ(fDateChos.data(), nullptr);

    // The error log holds the raw message under the data module's key.
    const QStringList log = readLines(ErrorLog::defaultPath());
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("TDM/DM="))) << log[1].toStdString();
}

// A number or flag of the settings file that holds letters reads as its default, and the user
// hears of it once per setting, with the setting, its section and the default named.
TEST_F(StartupBlock, LettersInANumberSettingAreAnnouncedOncePerSetting) {
    settings->writeString(QStringLiteral("Proxy"), QStringLiteral("Port"), QStringLiteral("80a"));
    settings->writeString(QStringLiteral("Settings"), QStringLiteral("392"), QStringLiteral("да"));
    settings->writeString(QStringLiteral("Reports"), QStringLiteral("Copies"), QStringLiteral(" 3 "));
    announceUnreadableSettings(*settings);
    EXPECT_EQ(settings->readInteger(QStringLiteral("Proxy"), QStringLiteral("Port"), 8080), 8080);
    EXPECT_EQ(settings->readInteger(QStringLiteral("proxy"), QStringLiteral("PORT"), 8080), 8080);
    EXPECT_TRUE(settings->readBool(QStringLiteral("Settings"), QStringLiteral("392"), true));
    EXPECT_EQ(settings->readInteger(QStringLiteral("Reports"), QStringLiteral("Copies"), 1), 3);
    EXPECT_EQ(settings->readInteger(QStringLiteral("Reports"), QStringLiteral("Missing"), 7), 7);
    EXPECT_TRUE(messages.isEmpty()) << "the message waits for the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(
        messages,
        QStringList(
            {QStringLiteral(
                 "В файле настроек ORV.ini параметр «Port» раздела «Proxy» содержит «80a», а не число.\n"
                 "Используется значение по умолчанию: 8080."),
             QStringLiteral(
                 "В файле настроек ORV.ini параметр «392» раздела «Settings» содержит «да», а не число.\n"
                 "Используется значение по умолчанию: 1.")}));
}

TEST_F(StartupBlock, TheStartUpAnnouncesLettersInItsOwnSettings) {
    settings->writeString(QStringLiteral("Settings"), QStringLiteral("ErrorLog"), QStringLiteral("нет"));
    int bar = -1;
    Startup startup({QStringLiteral("orv")}, *settings, modulesStepping45(&bar));
    startup.run();
    ASSERT_NE(startup.sheets(), nullptr);
    startup.sheets()->showWhatsNew = [] {};
    ASSERT_TRUE(waitForActivation(startup.sheets()));
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("«ErrorLog» раздела «Settings» содержит «нет»")))
        << messages[0].toStdString();
}

// "Выход" with the help window open ends the event loop (the process would end there), closes
// the help and leaves no connection to the database behind.
TEST_F(StartupBlock, ExitWithTheHelpOpenEndsTheLoopAndReleasesTheDatabase) {
    const auto userAttachments = [](orv::fb::Attachment& a) {
        return a
            .query(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 AND "
                                  "MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
            .value(0, 0)
            .toInt();
    };
    // No "are you sure" question on the way out.
    settings->writeBool(QStringLiteral("Settings"), QStringLiteral("DoQueries"), false);
    int bar = -1;
    QString dbFile;
    QPointer<QWidget> help;
    int heldWhileRunning = -1;
    int result = -1;
    {
        Startup startup({QStringLiteral("orv")}, *settings, modulesStepping45(&bar));
        dbFile = startup.database().location().params.database;
        // Once the main window shows: the help, then "Выход".
        QTimer act;
        QObject::connect(&act, &QTimer::timeout, [&] {
            TfSheets* sheets = startup.sheets();
            if (!sheets || !sheets->isVisible()) return;
            act.stop();
            sheets->showWhatsNew = [] {};
            orv::fb::Attachment probe = orv::fb::Attachment::openLocal(dbFile);
            heldWhileRunning = userAttachments(probe);
            ASSERT_TRUE(showHelpContext(0));
            help = HelpViewer::instance();
            ASSERT_TRUE(help && help->isVisible());
            auto* exit = sheets->findChild<QAction*>(QStringLiteral("mnSystemExit"));
            ASSERT_NE(exit, nullptr);
            exit->trigger();
        });
        act.start(50);
        // Should the loop not end, the test fails instead of hanging.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            ADD_FAILURE() << "the event loop did not end";
            QCoreApplication::exit(2);
        });
        guard.start(30000);
        result = startup.exec();
        EXPECT_TRUE(!help || !help->isVisible());
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(heldWhileRunning, 1);
    orv::fb::Attachment probe = orv::fb::Attachment::openLocal(dbFile);
    EXPECT_EQ(userAttachments(probe), 0);
}

namespace {

// The error the client library gives when the server went away.
orv::fb::Error lostLink() {
    return orv::fb::Error(QList<orv::fb::StatusEntry>{{335544721, {QStringLiteral("127.0.0.1")}}},
                          {QStringLiteral("Unable to complete network request")}, -902,
                          QStringLiteral("08006"));
}

} // namespace

namespace {

// A dialog over the main window that asks before it loses what was typed into it, as the record
// dialogs do when they close without OK.
class TypedInputDialog : public QDialog {
public:
    explicit TypedInputDialog(TfSheets* sheets) : QDialog(sheets), sheets_(sheets) {
        setWindowTitle(QStringLiteral("Организация"));
    }
    void reject() override {
        if (sheets_->ConfirmAction(unsavedInputWhat(windowTitle()))) QDialog::reject();
    }

private:
    TfSheets* sheets_;
};

} // namespace

// "Выход" in the question of a lost connection. Before the main window shows (here in a window
// of the start-up, as the rate window asked for at a first start) the start-up ends: that window
// closes, no later step runs, no main window shows and the status is not 0. Once the main window
// shows, the program ends as the menu's "Выход" does, without asking again; a dialog open over it
// closes as cancelled without asking whether to lose what was typed.
TEST_F(StartupBlock, ExitOnALostConnectionEndsTheProgramBeforeAndAfterTheMainWindow) {
    struct Case {
        const char* what;
        bool beforeMainWindow;
        bool dialogOpen;
        int status;
    };
    const Case cases[] = {{"in a window of the start-up", true, false, 1},
                          {"in the main window", false, false, 0},
                          {"in a dialog over the main window", false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        int bar = -1;
        StartupModules modules = modulesStepping45(&bar);
        int asked = 0;
        modules.askRetry = [&](const QString&) {
            ++asked;
            return false;
        };
        bool laterStep = false;
        modules.createPPGrid = [&] { laterStep = true; };
        bool startWindowStayed = true;
        if (c.beforeMainWindow)
            modules.createDM = [&](AppDatabase& database, StartupProgress&) {
                database.connect();
                QDialog window;
                window.setWindowTitle(QStringLiteral("Курсы валют"));
                QTimer::singleShot(0, &window, [&window] {
                    runGuarded(ErrorSender::of(&window), [] { throw lostLink(); });
                });
                window.exec();
                startWindowStayed = window.isVisible();
                // The rest of the data module's creation fails on the lost link as well.
                throw lostLink();
            };
        Startup startup({QStringLiteral("orv")}, *settings, modules);
        int confirmations = 0;
        int dialogResult = -1;
        bool dialogStayed = false;
        QTimer act;
        QObject::connect(&act, &QTimer::timeout, [&] {
            TfSheets* sheets = startup.sheets();
            if (c.beforeMainWindow || !sheets || !sheets->isVisible()) return;
            act.stop();
            sheets->showWhatsNew = [] {};
            sheets->askConfirmation = [&](const QString&, bool) {
                ++confirmations;
                return false;
            };
            if (!c.dialogOpen) {
                runGuarded(ErrorSender::of(sheets), [] { throw lostLink(); });
                return;
            }
            TypedInputDialog dialog(sheets);
            QTimer::singleShot(0, &dialog,
                               [&dialog] { runGuarded(ErrorSender::of(&dialog), [] { throw lostLink(); }); });
            dialogResult = dialog.exec();
            dialogStayed = dialog.isVisible();
        });
        act.start(50);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            ADD_FAILURE() << "the event loop did not end";
            QCoreApplication::exit(2);
        });
        guard.start(30000);
        EXPECT_EQ(startup.exec(), c.status);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(confirmations, 0);
        ASSERT_NE(startup.sheets(), nullptr);
        EXPECT_FALSE(startup.sheets()->isVisible());
        EXPECT_EQ(startup.abandoned(), c.beforeMainWindow);
        if (c.beforeMainWindow) {
            EXPECT_FALSE(startWindowStayed);
            EXPECT_FALSE(laterStep);
        }
        if (c.dialogOpen) {
            EXPECT_EQ(dialogResult, QDialog::Rejected);
            EXPECT_FALSE(dialogStayed);
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
}

using MainWindowActivation = Sandbox;

TEST_F(MainWindowActivation, TheVersionHistoryShowsOncePerChangeOfTheVersion) {
    struct Case {
        const char* what;
        std::optional<QString> stored; // Version\Version before the activation
        bool whatsNew;
        int shown;
    };
    const Case cases[] = {
        {"first start", std::nullopt, true, 1},
        {"same version", productVersion(), true, 0},
        {"older version", QStringLiteral("2.28"), true, 1},
        {"older version, history off", QStringLiteral("2.28"), false, 0},
        {"empty stored version", QString(), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir configDir;
        orv::SettingsIni store(QDir(configDir.path()).filePath(QStringLiteral("ORV.ini")));
        if (c.stored) store.writeString(QStringLiteral("Version"), QStringLiteral("Version"), *c.stored);
        store.writeBool(QStringLiteral("Settings"), QStringLiteral("WhatsNew"), c.whatsNew);

        TfSheets sheets(store);
        int shown = 0;
        sheets.showWhatsNew = [&] { ++shown; };
        sheets.FormActivate();
        sheets.FormActivate();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(store.readString(QStringLiteral("Version"), QStringLiteral("Version"), QStringLiteral("?")),
                  productVersion());
    }
}

TEST_F(MainWindowActivation, TheFirstActivationFreesTheSplash) {
    TfSheets sheets(*settings);
    sheets.showWhatsNew = [] {};
    QPointer<TfmTitle> splash = new TfmTitle;
    splash->show();
    sheets.setSplash(splash);
    sheets.show();
    ASSERT_TRUE(waitForActivation(&sheets));
    EXPECT_TRUE(splash.isNull());
    EXPECT_EQ(sheets.splash(), nullptr);
}

// At a first start the rate window (or any message) opens before the main window: the splash
// goes out of its way instead of covering its buttons.
TEST(FirstStart, TheSplashStepsAsideForAnyWindowOfTheStartUp) {
    struct Case {
        const char* what;
        std::function<QWidget*()> make;
    };
    const Case cases[] = {
        {"a dialog (the rate window)", [] { return static_cast<QWidget*>(new QDialog); }},
        {"a message",
         [] {
             return static_cast<QWidget*>(
                 new QMessageBox(QMessageBox::Warning, QStringLiteral("Ливорт"), QStringLiteral("Курс")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<TfmTitle> splash = new TfmTitle;
        splash->show();
        ASSERT_TRUE(splash->isVisible());
        std::unique_ptr<QWidget> window(c.make());
        window->show();
        EXPECT_FALSE(splash->isVisible());
        // A tool tip or a popup is no reason to step aside.
        window->hide();
        splash->show();
        QWidget popup(nullptr, Qt::ToolTip);
        popup.show();
        EXPECT_TRUE(splash->isVisible());
        delete splash.data();
    }
}

// Two copies of the program open the same embedded database at once: the engine's settings
// prepared at start-up let a second process in while the first holds the database.
TEST(SharedEmbeddedDatabase, ASecondProcessOpensTheDatabaseTheFirstHolds) {
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty()) GTEST_SKIP() << "isql-fb is not installed";
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());

    // The function sets the environment of this process; it is put back at once, before this
    // process's own engine could read it.
    const QByteArray oldRoot = qgetenv("FIREBIRD"), oldLock = qgetenv("FIREBIRD_LOCK");
    qunsetenv("FIREBIRD");
    qunsetenv("FIREBIRD_LOCK");
    const QString lockDir = AppDatabase::prepareSharedEmbeddedAccess(runtime.path());
    const QByteArray root = qgetenv("FIREBIRD"), lock = qgetenv("FIREBIRD_LOCK");
    auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("FIREBIRD", oldRoot);
    restore("FIREBIRD_LOCK", oldLock);
    ASSERT_FALSE(lockDir.isEmpty());
    EXPECT_TRUE(lockDir.startsWith(runtime.path()));
    EXPECT_EQ(QString::fromLocal8Bit(lock), lockDir);
    if (root.isEmpty()) GTEST_SKIP() << "no Firebird installation folder found";
    QFile conf(QDir(QString::fromLocal8Bit(root)).filePath(QStringLiteral("firebird.conf")));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(conf.readAll().contains("ServerMode = SuperClassic"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), QString::fromLocal8Bit(root));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), lockDir);
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    const QString file = QDir(runtime.path()).filePath(QStringLiteral("shared.fdb"));
    auto isqlRun = [&](const QStringList& args, const QByteArray& input, QProcess& p) {
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(isql, args);
        EXPECT_TRUE(p.waitForStarted());
        p.write(input);
    };
    {
        QProcess create;
        isqlRun({QStringLiteral("-q")},
                "CREATE DATABASE '" + file.toUtf8() +
                    "'; CREATE TABLE T (I INTEGER); COMMIT; INSERT INTO T VALUES (7); COMMIT;\n",
                create);
        create.closeWriteChannel();
        ASSERT_TRUE(create.waitForFinished(60000));
        ASSERT_EQ(create.exitCode(), 0) << create.readAll().toStdString();
    }
    // The first copy holds the database open (its input stays open).
    QProcess first;
    isqlRun({QStringLiteral("-q"), file}, "SELECT COUNT(*) FROM T;\n", first);
    ASSERT_TRUE(first.waitForReadyRead(30000));
    QByteArray firstOut = first.readAll();
    while (!firstOut.contains("1") && first.waitForReadyRead(10000))
        firstOut += first.readAll();
    ASSERT_TRUE(firstOut.contains("1")) << firstOut.toStdString();

    QProcess second;
    isqlRun({QStringLiteral("-q"), file}, "SELECT I FROM T;\n", second);
    second.closeWriteChannel();
    ASSERT_TRUE(second.waitForFinished(60000));
    const QByteArray out = second.readAll();
    EXPECT_EQ(second.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("7")) << out.toStdString();
    EXPECT_FALSE(out.contains("lock")) << out.toStdString();

    first.closeWriteChannel();
    EXPECT_TRUE(first.waitForFinished(30000));
}

// The engine's folder is never one another account could have made or reached: without a
// runtime folder of the session, or with one others may write into, it lies in the user's data
// folder, never in the folder the program was started from; an engine folder that is a link or
// another account's is not used; a planted link in place of the engine's settings is replaced,
// and the file it led to stays as it was.
TEST(SharedEmbeddedDatabase, TheEnginesFolderIsTheUsersOwn) {
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const QString victim = top.filePath(QStringLiteral("victim.txt"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own file\n");
    }
    const auto folder = [&](const QString& name, int mode) {
        const QString p = top.filePath(name);
        EXPECT_TRUE(QDir().mkpath(p));
        ::chmod(QFile::encodeName(p).constData(), mode_t(mode));
        return p;
    };
    // A folder holding a planted engine folder whose settings file leads to the victim.
    const auto planted = [&](const QString& name, int mode) {
        const QString p = folder(name, mode);
        folder(name + QStringLiteral("/orv-firebird/root"), 0700);
        QFile::link(victim, p + QStringLiteral("/orv-firebird/root/firebird.conf"));
        return p;
    };
    const QString data = folder(QStringLiteral("data"), 0700);
    const QString started = folder(QStringLiteral("started"), 0700);
    const QString linked = folder(QStringLiteral("linked"), 0700);
    QFile::link(planted(QStringLiteral("elsewhere"), 0700), linked + QStringLiteral("/orv-firebird"));
    struct Case {
        const char* what;
        QString runtime;
        QString expectedBase;
    };
    QList<Case> cases = {
        {"no runtime folder", QString(), data},
        {"a relative runtime folder", QStringLiteral("run"), data},
        {"a runtime folder others may write into", planted(QStringLiteral("shared"), 0777), data},
        {"an engine folder that is a link", linked, data},
        {"a settings file that is a link", planted(QStringLiteral("runtime"), 0700),
         top.filePath(QStringLiteral("runtime"))},
    };
    if (::geteuid() == 0) {
        const QString others = planted(QStringLiteral("others"), 0700);
        ASSERT_EQ(
            ::chown(QFile::encodeName(others + QStringLiteral("/orv-firebird")).constData(), 65534, 65534),
            0);
        cases.append({"another account's engine folder", others, data});
    }
    const QString savedCurrent = QDir::currentPath();
    const QByteArray oldRoot = qgetenv("FIREBIRD"), oldLock = qgetenv("FIREBIRD_LOCK");
    auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir::setCurrent(started));
        qunsetenv("FIREBIRD");
        qunsetenv("FIREBIRD_LOCK");
        const QString lockDir = AppDatabase::prepareSharedEmbeddedAccess(c.runtime, data);
        const QString root = QString::fromLocal8Bit(qgetenv("FIREBIRD"));
        restore("FIREBIRD", oldRoot);
        restore("FIREBIRD_LOCK", oldLock);
        QDir::setCurrent(savedCurrent);

        EXPECT_EQ(lockDir, c.expectedBase + QStringLiteral("/orv-firebird/lock"));
        EXPECT_TRUE(QDir(started).isEmpty()) << "something was made where the program was started";
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("the user's own file\n"));
        if (root.isEmpty()) continue; // no Firebird installation folder found
        EXPECT_EQ(root, c.expectedBase + QStringLiteral("/orv-firebird/root"));
        const QFileInfo conf(root + QStringLiteral("/firebird.conf"));
        EXPECT_FALSE(conf.isSymLink());
        QFile settings(conf.filePath());
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        EXPECT_TRUE(settings.readAll().contains("ServerMode = SuperClassic"));
    }
}

TEST_F(MainWindowActivation, ExpertSwitchShowsTheRecalculationOnlyWhenWrittenExactly) {
    struct Case {
        QString first;
        bool visible;
    };
    const Case cases[] = {
        {QStringLiteral("-expert"), true},
        {QStringLiteral("-Expert"), false},
        {QStringLiteral("DEBUG"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        QStringList args{QStringLiteral("orv")};
        if (!c.first.isEmpty()) args << c.first;
        TfSheets sheets(*settings, args);
        EXPECT_EQ(sheets.mnZPRecalc()->isVisible(), c.visible) << c.first.toStdString();
    }
}

using ErrorHandler = Sandbox;

TEST_F(ErrorHandler, AGuardedSlotLogsTranslatesAndShowsTheError) {
    TfSheets sheets(*settings);
    ASSERT_NE(sheets.ErrorLogIni(), nullptr);
    setApplicationExceptionHandler(
        [&](const ErrorSender& s, std::exception_ptr e) { sheets.AppException(s, e); });

    QPushButton button;
    button.setObjectName(QStringLiteral("siAdd"));
    QObject::connect(&button, &QPushButton::clicked, &sheets, guarded(&button, [] {
        throw orv::data::DataError(orv::data::DataError::Kind::RecordChanged,
                                   QStringLiteral("no row updated"));
    }));
    QObject::connect(&button, &QPushButton::clicked, &sheets,
                     guarded(&button, [](bool) { throw std::runtime_error("второй обработчик"); }));
    button.click();

    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], orv::data::DataError::recordChangedText());
    EXPECT_EQ(messages[1], QStringLiteral("второй обработчик"));
    const QStringList log = readLines(sheets.ErrorLogIni()->path());
    ASSERT_EQ(log.size(), 3) << log.join('\n').toStdString();
    // What the clerk read, then the words the error was raised in.
    EXPECT_EQ(log[1], QStringLiteral("QPushButton/siAdd=Запись изменена другим пользователем.\\nПеречитайте "
                                     "данные и повторите операцию.\\nno row updated"));
    EXPECT_EQ(log[2], QStringLiteral("QPushButton/siAdd (2)=второй обработчик"));
}

TEST_F(ErrorHandler, ASenderThatIsNoComponentIsLoggedByItsClassName) {
    TfSheets sheets(*settings);
    setApplicationExceptionHandler(
        [&](const ErrorSender& s, std::exception_ptr e) { sheets.AppException(s, e); });
    EXPECT_FALSE(runGuarded(ErrorSender::plain(QStringLiteral("TLoader")),
                            [] { throw std::runtime_error("bad file"); }));
    const QStringList log = readLines(sheets.ErrorLogIni()->path());
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1], QStringLiteral("TLoader=bad file"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("bad file")});
}

TEST_F(ErrorHandler, WithTheLogOffErrorsAreStillTranslatedAndShown) {
    settings->writeBool(QStringLiteral("Settings"), QStringLiteral("ErrorLog"), false);
    TfSheets sheets(*settings);
    EXPECT_EQ(sheets.ErrorLogIni(), nullptr);
    setApplicationExceptionHandler(
        [&](const ErrorSender& s, std::exception_ptr e) { sheets.AppException(s, e); });
    runGuarded(ErrorSender::of(&sheets), [] {
        throw orv::data::DataError(orv::data::DataError::Kind::RecordChanged, QStringLiteral("raw"));
    });
    EXPECT_EQ(messages, QStringList{orv::data::DataError::recordChangedText()});
    EXPECT_FALSE(QFile::exists(ErrorLog::defaultPath()));
}

TEST_F(ErrorHandler, AnErrorLogThatCannotBeWrittenDoesNotStopTheMessage) {
    // The log folder is a plain file.
    QFile blocker(path(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setLogFolder(path(QStringLiteral("blocked")));
    TfSheets sheets(*settings);
    setApplicationExceptionHandler(
        [&](const ErrorSender& s, std::exception_ptr e) { sheets.AppException(s, e); });
    EXPECT_FALSE(runGuarded(ErrorSender::of(&sheets), [] { throw std::runtime_error("still shown"); }));
    EXPECT_EQ(messages, QStringList{QStringLiteral("still shown")});
}

TEST_F(ErrorHandler, BeforeTheHandlerIsInstalledErrorsAreOnlyShown) {
    setApplicationExceptionHandler({});
    EXPECT_FALSE(runGuarded(ErrorSender::plain(QStringLiteral("TfSheets")),
                            [] { throw std::runtime_error("early"); }));
    EXPECT_EQ(messages, QStringList{QStringLiteral("early")});
    EXPECT_FALSE(QFile::exists(ErrorLog::defaultPath()));
}

// ---- The server database's password ----

namespace {

// An alias file naming a server database (on a port where nothing listens) and, optionally,
// a password an older build left in it.
QString writeServerAlias(const QTemporaryDir& dir, const QByteArray& extra = {}) {
    const QString path = QDir(dir.path()).filePath(QStringLiteral("ORV.alias"));
    QFile alias(path);
    EXPECT_TRUE(alias.open(QIODevice::WriteOnly | QIODevice::Text));
    alias.write("[ORV]\nDatabase=127.0.0.1/1:/srv/orv/ORV.fdb\nUser=CLERK\nRole=ORV_USER\n" + extra);
    return path;
}

struct PasswordLog {
    int kept = 0;
    QStringList asked;
    QStringList keptNew;
    DatabasePasswords passwords(std::optional<QString> stored, std::optional<QString> given) {
        DatabasePasswords p;
        p.kept = [this, stored](const QString&) {
            ++kept;
            return stored;
        };
        p.ask = [this, given](const PasswordRequest& request) {
            asked << QStringLiteral("%1@%2 try %3%4")
                         .arg(request.user, request.server)
                         .arg(request.attempt)
                         .arg(request.refused ? QStringLiteral(" refused") : QString());
            return given;
        };
        p.keep = [this](const QString&, const QString& pw) {
            keptNew << pw;
            return true;
        };
        return p;
    }
};

} // namespace

TEST(DatabasePassword, TheAliasFileGivesNoDefaultPassword) {
    QTemporaryDir dir;
    const DatabaseLocation loc = DatabaseLocation::fromAlias(writeServerAlias(dir), dir.path());
    EXPECT_TRUE(loc.params.isRemote());
    EXPECT_EQ(loc.params.user, QStringLiteral("CLERK"));
    EXPECT_TRUE(loc.params.password.isEmpty());
    EXPECT_FALSE(loc.passwordInAlias);

    // A password left in clear by an older build is noticed, to be moved to the secret store.
    QTemporaryDir old;
    const QString aliasFile = writeServerAlias(old, "Password=old-pw\n");
    const DatabaseLocation legacy = DatabaseLocation::fromAlias(aliasFile, old.path());
    EXPECT_EQ(legacy.params.password, QStringLiteral("old-pw"));
    EXPECT_TRUE(legacy.passwordInAlias);
    DatabaseLocation::dropAliasPassword(aliasFile);
    QFile f(aliasFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_FALSE(text.contains("old-pw"));
    EXPECT_TRUE(text.contains("CLERK"));
}

TEST(DatabasePassword, AServerWithoutAKeptPasswordAsksAndCancelSendsNothing) {
    orv::test::TestDatabase::prepareEnvironment();
    QTemporaryDir dir;
    PasswordLog log;
    AppDatabase db(DatabaseLocation::fromAlias(writeServerAlias(dir), dir.path()), QString());
    db.setPasswords(log.passwords(std::nullopt, std::nullopt));
    try {
        db.connect();
        FAIL() << "connected without a password";
    } catch (const orv::fb::Error& e) {
        EXPECT_EQ(e.category(), orv::fb::ErrorCategory::LoginFailed);
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Не указан пароль для подключения к базе данных 127.0.0.1/1:/srv/orv/ORV.fdb"));
    }
    EXPECT_EQ(log.kept, 1);
    EXPECT_EQ(log.asked, QStringList{QStringLiteral("CLERK@127.0.0.1/1 try 1")});
    EXPECT_TRUE(log.keptNew.isEmpty());
    EXPECT_FALSE(db.isConnected());
}

TEST(DatabasePassword, AKeptPasswordIsUsedWithoutAskingAndAFailedConnectionKeepsNothing) {
    orv::test::TestDatabase::prepareEnvironment();
    QTemporaryDir dir;
    PasswordLog log;
    AppDatabase db(DatabaseLocation::fromAlias(writeServerAlias(dir), dir.path()), QString());
    db.setPasswords(log.passwords(QStringLiteral("kept-pw"), QStringLiteral("typed")));
    // Nothing listens there: the connection fails, and not as a refused login.
    EXPECT_THROW(db.connect(), orv::fb::Error);
    EXPECT_EQ(log.kept, 1);
    EXPECT_TRUE(log.asked.isEmpty());
    EXPECT_TRUE(log.keptNew.isEmpty());
}

// A server that is down at start after the password was typed: each "Повторить" tries again
// with that password, not asking for it again.
TEST_F(StartupBlock, RetriesOfOneStartUseThePasswordTypedOnce) {
    QDir().mkpath(path(QStringLiteral("config")));
    QTemporaryDir aliasDir;
    QFile::copy(writeServerAlias(aliasDir),
                QDir(path(QStringLiteral("config"))).filePath(QStringLiteral("ORV.alias")));
    PasswordLog log;
    StartupModules modules;
    modules.databasePasswords = log.passwords(std::nullopt, QStringLiteral("typed"));
    int retries = 0;
    modules.askRetry = [&](const QString& text) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("Сервер базы данных 127.0.0.1/1 недоступен.")))
            << text.toStdString();
        return ++retries < 3;
    };
    Startup startup({QStringLiteral("orv")}, *settings, modules);
    EXPECT_EQ(startup.exec(), 1);
    EXPECT_EQ(retries, 3);
    EXPECT_EQ(log.asked, QStringList{QStringLiteral("CLERK@127.0.0.1/1 try 1")});
    EXPECT_TRUE(log.keptNew.isEmpty());
}

// An alias file that names the office user but not the role: the start-up ends with a message
// that says the role is missing and what line to write, before anything is sent to the server.
TEST_F(StartupBlock, AnAliasWithoutARoleSaysWhatToWrite) {
    QDir().mkpath(path(QStringLiteral("config")));
    const QString aliasFile = QDir(path(QStringLiteral("config"))).filePath(QStringLiteral("ORV.alias"));
    {
        QFile alias(aliasFile);
        ASSERT_TRUE(alias.open(QIODevice::WriteOnly | QIODevice::Text));
        alias.write("[ORV]\nDatabase=127.0.0.1/1:/srv/orv/ORV.fdb\nUser=CLERK\n");
    }
    PasswordLog log;
    StartupModules modules;
    modules.databasePasswords = log.passwords(std::nullopt, QStringLiteral("typed"));
    modules.askRetry = [](const QString& text) {
        ADD_FAILURE() << "retry offered: " << text.toStdString();
        return false;
    };
    // The message box itself, as the user sees it.
    setPlainMessageSink({});
    QString shown;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        answer.stop();
        const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
        if (!folder.isEmpty()) box->grab().save(folder + QStringLiteral("/alias-without-role.png"));
        shown = box->text();
        box->accept();
    });
    answer.start(20);
    Startup startup({QStringLiteral("orv")}, *settings, modules);
    EXPECT_EQ(startup.exec(), 1);
    EXPECT_EQ(shown,
              QStringLiteral("В файле %1 для пользователя CLERK не указана роль (Role=).\n"
                             "Без роли у пользователя нет прав на данные программы. Допишите в раздел [ORV] "
                             "файла %1 строку Role=ORV_USER.")
                  .arg(aliasFile));
    EXPECT_EQ(log.kept + log.asked.size(), 0);
    EXPECT_FALSE(startup.sheets()->isVisible());
}
