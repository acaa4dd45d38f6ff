// The program started as one piece on a fresh embedded database in a temporary user folder:
// the data module made by start-up, the main window bound to it, the other subsystems'
// commands set on the window and run through its handler names.
#include "UlmexFixture.h"

#include "accounting/RecordHandlers.h"
#include "accounting/payments/PaymentContext.h"
#include "accounting/payments/TfPPGrid.h"
#include "app/AppException.h"
#include "app/AppGlobals.h"
#include "app/AppMessages.h"
#include "app/ErrorLog.h"
#include "app/LogProtocol.h"
#include "app/dm/LoadSession.h"
#include "app/dm/TDM.h"
#include "import/framework/DmLinks.h"
#include "import/framework/LoadInterfaces.h"
#include "import/framework/TDM_F.h"
#include "platform/data/GridColumns.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"
#include "platform/secrets/MemorySecretStore.h"
#include "platform/secrets/SecretVault.h"
#include "platform/settings/SettingsIni.h"
#include "shell/Startup.h"
#include "shell/TfSheets.h"
#include "shell/TfmTitle.h"
#include "shell/program/Program.h"
#include "shell/program/ProgramCommands.h"
#include "support/db/TestDatabase.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

using namespace orv::app;
using orv::program::CommandWindows;
using orv::program::Program;

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The program is tried on an office's usual 1280x1024 screen: Qt's offscreen platform gives
// 800x600 unless told otherwise, and a window opens no larger than its screen (the smallest
// screen's fit is the keyboard walk's and ScreenFit's to check). Set before the application
// starts, in place of a bare "offscreen".
std::string officeScreenFile;
[[maybe_unused]] const bool officeScreen = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") return false;
    officeScreenFile = (std::filesystem::temp_directory_path() /
                        ("orv-program-tests-screen-" + std::to_string(::getpid()) + ".json"))
                           .string();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove(officeScreenFile, ignored);
    });
    const std::string& path = officeScreenFile;
    std::ofstream(path) << R"({"screens": [{"name": "Office", "x": 0, "y": 0, "width": 1280, )"
                           R"("height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(path));
    return true;
}();

// The user of the loading commands: answers from the test, keeps what was shown.
struct ScriptedUser : orv::load::LoadQuestions, orv::load::MessageListSink, orv::ActImportMessages {
    QStringList shown; // every message, error, summary and list line, in order
    Answer askReplace(const QString& question) override {
        shown << S("question ") + question;
        return Answer::No;
    }
    void inform(const QString& message) override { shown << S("inform ") + message; }
    void showMessages(const QStringList& lines) override {
        for (const QString& l : lines)
            shown << S("list ") + l;
    }
    void warning(const QString& text) override { shown << S("warning ") + text; }
    void information(const QString& text) override { shown << S("information ") + text; }
    void showErrorList(const QStringList& lines) override { showMessages(lines); }
};

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        orv::test::TestDatabase::prepareEnvironment();
        savedConfig = qgetenv("ORV_CONFIG_DIR");
        savedData = qgetenv("XDG_DATA_HOME");
        qputenv("ORV_CONFIG_DIR", path("config").toUtf8());
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        savedLogFolder = logFolder();
        QDir().mkpath(path("program"));
        setLogFolder(path("program"));
        setPlainMessageSink([this](const QString& text) { messages << text; });
        settings = std::make_unique<orv::SettingsIni>(orv::SettingsIni::settingsFilePath());
        settings->writeBool(S("Settings"), S("WhatsNew"), false);
    }
    void TearDown() override {
        startup.reset();
        program.reset();
        setPlainMessageSink({});
        setApplicationExceptionHandler({});
        setLogFolder(savedLogFolder);
        qputenv("ORV_CONFIG_DIR", savedConfig);
        qputenv("XDG_DATA_HOME", savedData);
    }

    QString path(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }

    // Start-up as main() runs it, up to the event loop; the commands' windows are the test's.
    void start() {
        CommandWindows windows;
        windows.ulmexFolder = [this]() -> std::optional<QString> {
            ++folderAsked;
            return chosenFolder;
        };
        windows.actListFile = [this] { return chosenActFile; };
        windows.missingRate = [this] { ++rateAsked; };
        windows.showMessage = [this](const QString& t) { user.shown << S("message ") + t; };
        windows.showError = [this](const QString& t) { user.shown << S("error ") + t; };
        windows.loadQuestions = &user;
        windows.messageList = &user;
        windows.actMessages = &user;
        windows.secretStore = &secretStore;
        windows.askPassword = [this](const QString& caption) -> std::optional<QString> {
            passwordsAsked << caption;
            return std::nullopt;
        };
        program = std::make_unique<Program>(*settings, windows);
        startup = std::make_unique<Startup>(QStringList{S("orv")}, *settings, program->modules());
        startup->run();
        ASSERT_NE(startup->sheets(), nullptr);
        ASSERT_NE(program->dataModule(), nullptr);
        sheets()->askConfirmation = [this](const QString& what, bool) {
            asked << what;
            return confirm;
        };
    }
    TfSheets* sheets() const { return startup->sheets(); }
    orv::dm::TDM& dm() const { return *program->dataModule(); }
    orv::fb::Attachment& db() const { return startup->database().attachment(); }
    int count(const QString& sql, const orv::fb::Params& params = {}) {
        return db().scalar(sql, params).toInt();
    }
    int rows(const char* grid) const {
        QTableView* g = sheets()->grid(QString::fromLatin1(grid));
        return g && g->model() ? g->model()->rowCount() : -1;
    }
    // The grid's cells of a field, row by row (an empty list when the grid lacks the column).
    QStringList column(const char* grid, const QString& field) const {
        QStringList out;
        auto* m = qobject_cast<orv::data::TableModel*>(sheets()->grid(QString::fromLatin1(grid))->model());
        if (!m) return out;
        const int c = m->columnOf(field);
        if (c < 0) return out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, c).data().toString();
        return out;
    }

    QTemporaryDir dir;
    QByteArray savedConfig, savedData;
    QString savedLogFolder;
    QStringList messages; // plain messages and the application handler's errors
    std::unique_ptr<orv::SettingsIni> settings;
    ScriptedUser user;
    std::optional<QString> chosenFolder;
    QString chosenActFile;
    int folderAsked = 0;
    int rateAsked = 0;
    bool confirm = true;
    QStringList asked; // what each confirmation said
    orv::secrets::MemorySecretStore secretStore;
    QStringList passwordsAsked;
    std::unique_ptr<Program> program;
    std::unique_ptr<Startup> startup;
};

} // namespace

TEST_F(ProgramRun, AFreshStartOpensTheDataModuleAndBindsTheWindowAndItsCommands) {
    start();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(startup->database().location().embeddedDefault);
    EXPECT_TRUE(QFile::exists(startup->database().location().params.database));

    // The splash bar went the data module's 45 steps; every start-up dataset is open.
    ASSERT_NE(startup->title(), nullptr);
    EXPECT_EQ(startup->title()->ProgressBar1()->maximum(), 45);
    EXPECT_EQ(startup->title()->ProgressBar1()->value(), 45);
    for (const auto& [name, query] : dm().startupOrder()) {
        const bool preparedOnly = name == S("qDoBF") || name == S("qBFReport");
        EXPECT_EQ(query->isActive(), !preparedOnly) << name.toStdString();
    }

    // The organisation grid shows the module's list, the brokerage itself among it.
    EXPECT_EQ(rows("grOrganiz"), dm().qOrganiz->recordCount());
    EXPECT_EQ(rows("grOrganiz"), count(S("SELECT COUNT(*) FROM V_ORGANIZ")));
    EXPECT_TRUE(dm().qOrganiz->locate(S("ID_ORGANIZ"), 0));

    // The shared windows of the later steps exist.
    EXPECT_NE(DM_F.data(), nullptr);
    ASSERT_NE(program->pickers(), nullptr);
    EXPECT_NE(program->pickers()->fPPGrid(), nullptr);
    EXPECT_NE(program->pickers()->fZPGrid(), nullptr);
    EXPECT_NE(sheets()->customizeDialog(), nullptr);
    // A new database has no dollar rate for today: the rate window was opened once.
    EXPECT_EQ(rateAsked, 1);

    // Every record command and the loading commands are set; the organisation page's buttons
    // are enabled on them.
    for (const auto& h : orv::accounting::recordHandlers()) {
        EXPECT_TRUE(sheets()->hasCommand(h.name)) << h.name.toStdString();
    }
    for (const char* name :
         {"mnGTDULMEX", "mnGTDULMEXPacked", "mnKTSULMEX", "mnKTSULMEXPacked", "miUpdateGTDAkt"}) {
        QAction* a = sheets()->actionNamed(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(a->isEnabled()) << name;
    }
    sheets()->selectPage(0);
    using B = TfSheets::CommonButton;
    EXPECT_EQ(sheets()->boundCommand(B::Add), S("mnOrganizAddClick"));
    for (B b : {B::Add, B::Edit, B::Del, B::Ref, B::Print}) {
        EXPECT_TRUE(sheets()->commonButton(b)->isEnabled()) << int(b);
    }

    // Leaving frees the modules after the window, while the connection is still open.
    startup.reset();
    EXPECT_EQ(program->dataModule(), nullptr);
    EXPECT_EQ(program->pickers(), nullptr);
    EXPECT_EQ(DM_F.data(), nullptr);
    EXPECT_EQ(program->commands(), nullptr);
}

TEST_F(ProgramRun, TheDeleteCommandAsksTheWindowsConfirmationAndRelocatesTheGrid) {
    start();
    db().exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (501, 'ООО \"Удаляемая\"', "
                "'7700000501')"));
    sheets()->runCommand(S("pmOrganizRefClick"));
    const int before = rows("grOrganiz");
    ASSERT_TRUE(dm().qOrganiz->locate(S("ID_ORGANIZ"), 501));

    const struct {
        bool confirm;
        int rowsAfter;
    } cases[] = {{false, before}, {true, before - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.confirm);
        confirm = c.confirm;
        sheets()->runCommand(S("mnOrganizDelClick"));
        EXPECT_EQ(rows("grOrganiz"), c.rowsAfter);
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = 501")), c.confirm ? 0 : 1);
        // The question names what goes.
        EXPECT_EQ(asked.value(0), S("Будет удалено: организация «ООО \"Удаляемая\"»."));
        asked.clear();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // An organisation with contracts: the clerk is told what keeps it, and no question is asked.
    db().exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (502, 'С договорами')"));
    db().exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG) VALUES (5021, 502, '1')"));
    db().exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG) VALUES (5022, 502, '2')"));
    sheets()->runCommand(S("pmOrganizRefClick"));
    ASSERT_TRUE(dm().qOrganiz->locate(S("ID_ORGANIZ"), 502));
    confirm = true;
    sheets()->runCommand(S("mnOrganizDelClick"));
    EXPECT_EQ(messages, QStringList{S("У организации есть договоры: 2")});
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = 502")), 1);
}

TEST_F(ProgramRun, AnUlmexBatchThroughTheMainWindowLandsADeclarationTheGridShows) {
    start();
    db().exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-01', '840', 30, 1)"));
    db().exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-01', '978', 36, 1)"));
    orv::test::UlmexFolder folder(path("ulmex"));
    const orv::test::UlmexDecl d{.g073 = S("0000042")};
    folder.head(d).goods(d, 1, S("8458110000"), "100");
    folder.write();
    chosenFolder = folder.folder();

    // Without the broker's licence number the folder is not even asked for.
    sheets()->runCommand(S("mnGTDULMEXPackedClick"));
    EXPECT_EQ(folderAsked, 0);
    // The message says where the number is set, and the error log keeps it.
    EXPECT_EQ(user.shown, QStringList{S("error Не заполнен номер лицензии таможенного брокера.\r\n"
                                        "Укажите его в меню «Настройки» → «Параметры...», вкладка "
                                        "«Основные», поле «Номер брокерской лицензии».")});
    ASSERT_NE(sheets()->ErrorLogIni(), nullptr);
    QFile log(sheets()->ErrorLogIni()->path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(log.readAll()).contains(S("Не заполнен номер лицензии таможенного брокера")));

    user.shown.clear();
    settings->writeString(S("Settings"), S("License"), S("0123/00"));
    sheets()->runCommand(S("mnGTDULMEXPackedClick"));
    EXPECT_EQ(folderAsked, 1);
    EXPECT_TRUE(user.shown.contains(S("inform Загружено 1 из 1 деклараций")))
        << user.shown.join('\n').toStdString();
    EXPECT_EQ(settings->readString(S("Decl"), S("ULMEX"), QString()), folder.folder());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // The new client is in the organisation grid; moving to the declaration shows it in the
    // declaration grid.
    EXPECT_TRUE(column("grOrganiz", S("NAME_ORGANIZ")).contains(S("ООО \"Ромашка\"")))
        << column("grOrganiz", S("NAME_ORGANIZ")).join(',').toStdString();
    orv::load::LoadSession session(db());
    ASSERT_TRUE(orv::load::LocateGTD(session, dm(), d.number()));
    EXPECT_TRUE(column("grGTD", S("ID_GTD")).contains(d.number()))
        << column("grGTD", S("ID_GTD")).join(',').toStdString();

    // With the older layout chosen the adjustments are read from its tables, which a folder of
    // the newer layout lacks: the error reaches the application's handler.
    settings->writeBool(S("Decl"), S("ULMEXNEW"), false);
    sheets()->runCommand(S("mnKTSULMEXPackedClick"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(S("Не удается подключится к базе УЛМЕКС (Таблица не существует")))
        << messages[0].toStdString();
}

TEST_F(ProgramRun, TheActImportRunsOnTheChosenFileOnly) {
    start();
    sheets()->runCommand(S("miUpdateGTDAktClick")); // the dialog cancelled
    EXPECT_TRUE(user.shown.isEmpty()) << user.shown.join('\n').toStdString();

    chosenActFile = path("missing.xls");
    sheets()->runCommand(S("miUpdateGTDAktClick"));
    EXPECT_EQ(user.shown, QStringList{S("warning Файл ") + chosenActFile + S(" не найден.")});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ProgramRun, TheDebitFiltersOfTheVirtualAccountChangeTheList) {
    start();
    db().exec(S("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, ATTR_PP_PKO) "
                "VALUES ('1', '2024-01-10', 0, 100, 'П/П')"));
    db().exec(S("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, ATTR_PP_PKO) "
                "VALUES ('2', '2024-01-11', 0, 50, 'ПКО')"));
    db().exec(S("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, ATTR_PP_PKO) "
                "VALUES ('3', '2024-01-12', 0, 70, 'П/П')"));
    ASSERT_TRUE(dm().qOrganiz->locate(S("ID_ORGANIZ"), 0));
    dm().cascade().Jump(0, QVariant());
    const struct {
        int item;
        QStringList numbers;
    } cases[] = {{1, {S("1"), S("3")}}, {2, {S("2")}}, {0, {S("1"), S("2"), S("3")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        sheets()->applyFilter(S("pmddfltVirtBillDebit"), c.item);
        EXPECT_EQ(column("grDebit", S("NUM_PP_PKO")), c.numbers);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Every command the main window offers, run once over a seeded database with each window it
// opens closed again at once (Cancel, Escape, or the close box): the program goes on standing,
// with its data module open, and nothing but the users' own refusals reaches the error handler.
TEST_F(ProgramRun, EveryCommandOfTheMainWindowRunsAndLeavesTheProgramStanding) {
    start();
    // A client with a contract, a card and a declaration to stand on.
    db().exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (50, 'Ромашка', '7701')"));
    db().exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (60, 50, 'Д-1', '02')"));
    db().exec(
        S("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('0001/0001', 60, '2024-03-15')"));
    db().exec(S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES ('10130010/150324/0000001', "
                "'0001/0001', '2024-03-15')"));
    db().exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (CURRENT_DATE, '840', 90, 1)"));
    orv::dm::TDM::ReopenQuery(*dm().qOrganiz);
    orv::load::LoadSession session(db());
    orv::load::LocateGTD(session, dm(), S("10130010/150324/0000001"));

    // Whatever window a command opens is closed again.
    int closed = 0;
    QTimer closer;
    closer.setInterval(10);
    // Each answer is queued, so a window that asks again while closing finds the closer free.
    // A dialog that cannot be cancelled (it has only OK) is accepted at the second try.
    QPointer<QWidget> tried;
    QObject::connect(&closer, &QTimer::timeout, [&closed, &tried] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        ++closed;
        const bool again = tried == w;
        tried = w;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            // "No" where there is one (do not save, do not go on), else the box's Escape.
            QAbstractButton* b = box->button(QMessageBox::No);
            if (!b) b = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
            if (b)
                QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(box, &QWidget::close, Qt::QueuedConnection);
            return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(w))
            QMetaObject::invokeMethod(dialog, again ? &QDialog::accept : &QDialog::reject,
                                      Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
    });
    closer.start();

    const QSet<QString> skipped{S("mnSystemExit")};
    QStringList ran;
    const auto actions = sheets()->findChildren<QAction*>();
    for (QAction* a : actions) {
        if (a->isSeparator() || a->menu() || !a->isEnabled() || a->objectName().isEmpty() ||
            skipped.contains(a->objectName()))
            continue;
        // Windows the command leaves open without a modal loop are closed after it.
        const QWidgetList before = QApplication::topLevelWidgets();
        a->trigger();
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w->isVisible()) w->close();
        ran << a->objectName();
        ASSERT_NE(program->dataModule(), nullptr) << a->objectName().toStdString();
    }
    closer.stop();

    EXPECT_GT(ran.size(), 100) << ran.join(',').toStdString();
    EXPECT_TRUE(sheets()->isVisible());
    EXPECT_TRUE(dm().qOrganiz->isActive());
    EXPECT_EQ(rows("grOrganiz"), count(S("SELECT COUNT(*) FROM V_ORGANIZ")));
    EXPECT_GT(closed, 50);
    // What reached the user are the program's own messages (no folder of an outside program is
    // set, records with children are not deleted), never an escaped internal error.
    for (const QString& m : messages + user.shown) {
        EXPECT_FALSE(m.contains(S("std::")) || m.contains(S("bad_")) || m.contains(S("Internal")) ||
                     m.contains(S("Внутренняя ошибка")))
            << m.toStdString();
    }
}

// The passwords of the settings dialog go to the desktop's secret store under their settings'
// names, never to the settings file, and the next start of the program finds them there. The
// embedded database needs none: start-up asks for no password.
TEST_F(ProgramRun, PasswordsOfTheSettingsDialogAreKeptInTheSecretStore) {
    start();
    EXPECT_TRUE(passwordsAsked.isEmpty());
    bool filled = false;
    QTimer filler;
    filler.setInterval(10);
    QObject::connect(&filler, &QTimer::timeout, [&filled] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || filled) return;
        auto* pages = dialog->findChild<QTabWidget*>(S("pcSetup"));
        QWidget* internet = dialog->findChild<QWidget*>(S("tsInternet"));
        if (!pages || !internet) return;
        pages->setCurrentWidget(internet);
        for (const char* name : {"edRASPassword", "edRASPassword2"})
            dialog->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(S("dial-pw-1"));
        filled = true;
        QMetaObject::invokeMethod(dialog->findChild<QAbstractButton*>(S("bOK")), &QAbstractButton::click,
                                  Qt::QueuedConnection);
    });
    filler.start();
    sheets()->runCommand(S("mnCommonIniClick"));
    filler.stop();
    ASSERT_TRUE(filled);
    EXPECT_EQ(secretStore.entries.value(S("Internet\\RASPassword")), S("dial-pw-1"));
    QFile ini(orv::SettingsIni::settingsFilePath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromUtf8(ini.readAll()).contains(S("dial-pw-1")));
    EXPECT_TRUE(user.shown.filter(orv::secrets::SecretVault::unavailableNotice()).isEmpty());

    // The next start over the same store.
    startup.reset();
    program.reset();
    Program next(*settings, [this] {
        CommandWindows w;
        w.secretStore = &secretStore;
        return w;
    }());
    EXPECT_EQ(next.secrets().read(orv::cfg::Internet::RASPassword), std::optional<QString>(S("dial-pw-1")));
}

// Passwords an older version wrote into the settings file in clear move to the secret store and
// leave the file. With no store they stay in the file, for this session and the next, and the
// user is told once; either way the file is the user's alone before any message waits for him.
TEST_F(ProgramRun, ClearPasswordsOfAnOlderSettingsFileLeaveItOnlyForTheStore) {
    const auto modeOf = [](const QString& p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    for (const bool storeAnswers : {true, false}) {
        SCOPED_TRACE(storeAnswers ? "a store" : "no store");
        settings.reset();
        const QString path = orv::SettingsIni::settingsFilePath();
        QFile ini(path);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(
            "[Settings]\nWhatsNew=0\n[Internet]\nUseProxy=1\nProxyUser=clerk\nProxyPassword=old-proxy-pw\n"
            "RASEntry=ISP\nRASPassword=old-dial-pw\n");
        ini.close();
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
        settings = std::make_unique<orv::SettingsIni>(path);
        secretStore.entries.clear();
        secretStore.available = storeAnswers;
        QStringList shown;
        int modeWhenShown = -1;
        CommandWindows windows;
        windows.secretStore = &secretStore;
        windows.showMessage = [&](const QString& t) {
            shown << t;
            modeWhenShown = modeOf(path);
        };
        Program older(*settings, windows);

        EXPECT_EQ(older.secrets().read(orv::cfg::Internet::ProxyPassword),
                  std::optional<QString>(S("old-proxy-pw")));
        EXPECT_EQ(older.secrets().read(orv::cfg::Internet::RASPassword),
                  std::optional<QString>(S("old-dial-pw")));
        EXPECT_EQ(settings->readString(orv::cfg::Internet::ProxyUser), S("clerk"));
        EXPECT_EQ(modeOf(path), 0600);
        QByteArray held;
        QDirIterator files(orv::SettingsIni::configFolder(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            held += f.readAll();
        }
        if (storeAnswers) {
            EXPECT_EQ(secretStore.entries.value(S("Internet\\ProxyPassword")), S("old-proxy-pw"));
            EXPECT_EQ(secretStore.entries.value(S("Internet\\RASPassword")), S("old-dial-pw"));
            EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
            EXPECT_FALSE(held.contains("old-proxy-pw") || held.contains("old-dial-pw"));
        } else {
            // Said once, naming the file and both passwords, while the file was already closed.
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].startsWith(orv::secrets::SecretVault::unavailableNotice()));
            EXPECT_TRUE(shown[0].contains(path)) << shown[0].toStdString();
            EXPECT_TRUE(shown[0].contains(S("Internet\\ProxyPassword, Internet\\RASPassword")));
            EXPECT_EQ(modeWhenShown, 0600);
            EXPECT_TRUE(held.contains("ProxyPassword=old-proxy-pw") &&
                        held.contains("RASPassword=old-dial-pw"));
            EXPECT_EQ(older.secrets().read(S("Internet\\Missing")), std::nullopt);
            EXPECT_EQ(shown.size(), 1);
        }
    }
}

namespace {

// What cuts a window's data or keeps it off a 1280x1024 screen: the window needs more room than
// the screen has, a tab bar hides tabs behind its arrows, a grid's column cuts its title.
QStringList layoutFaults(QWidget* w, bool checkTitles) {
    QStringList faults;
    const QString name = w->objectName();
    const QSize screen(1270, 990); // the screen less the window's frame and a panel
    if (w->minimumSizeHint().width() > screen.width() || w->minimumSizeHint().height() > screen.height())
        faults << name + S(" needs ") + QString::number(w->minimumSizeHint().width()) + S("x") +
                      QString::number(w->minimumSizeHint().height());
    if (w->width() > screen.width() || w->height() > screen.height())
        faults << name + S(" opens at ") + QString::number(w->width()) + S("x") +
                      QString::number(w->height());
    for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
        if (tabs->isVisible() && tabs->tabBar()->sizeHint().width() > tabs->width())
            faults << name + S(" hides tabs of ") + tabs->objectName();
    }
    if (!checkTitles) return faults;
    for (QTableView* g : w->findChildren<QTableView*>()) {
        if (!g->isVisible() || !g->model()) continue;
        QHeaderView* h = g->horizontalHeader();
        for (int c = 0; c + 1 < h->count(); ++c) {
            if (h->isSectionHidden(c) || h->sectionSize(c) >= orv::data::headerColumnWidth(h, c)) continue;
            faults << name + S(".") + g->objectName() + S(" cuts the title ") +
                          g->model()->headerData(c, Qt::Horizontal).toString();
        }
    }
    return faults;
}

} // namespace

// Every page of the main window and the windows whose layouts were cut or too large fit a
// 1280x1024 screen, show all their tabs and the whole titles of their grids' columns; the main
// window's grids leave no empty band beside their last column.
TEST_F(ProgramRun, WindowsFitTheScreenAndShowTheirTabsAndColumnTitles) {
    start();
    // A client with a contract, a card and a declaration, for the dialogs that add below them.
    db().exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (50, 'Ромашка', '7701')"));
    db().exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (60, 50, 'Д-1', '02')"));
    db().exec(
        S("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('0001/0001', 60, '2024-03-15')"));
    db().exec(S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES ('10130010/150324/0000001', "
                "'0001/0001', '2024-03-15')"));
    orv::dm::TDM::ReopenQuery(*dm().qOrganiz);
    orv::load::LoadSession session(db());
    orv::load::LocateGTD(session, dm(), S("10130010/150324/0000001"));
    sheets()->showWhatsNew = [] {};
    sheets()->setWindowState(Qt::WindowNoState);
    sheets()->resize(1270, 990);
    sheets()->show();
    QApplication::processEvents();

    QTabWidget* pages = sheets()->pageControl();
    ASSERT_NE(pages, nullptr);
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        for (int k = 0; k < 5; ++k)
            QApplication::processEvents();
        for (const QString& fault : layoutFaults(sheets(), true))
            ADD_FAILURE() << fault.toStdString();
        for (QTableView* g : pages->widget(i)->findChildren<QTableView*>()) {
            if (!g->isVisible() || !g->model() || g->model()->columnCount() == 0) continue;
            const QHeaderView* h = g->horizontalHeader();
            EXPECT_GE(h->length(), g->viewport()->width()) << g->objectName().toStdString();
        }
    }
    pages->setCurrentIndex(0);

    // The command, the window it opens, whether its grids' titles are checked.
    const struct {
        const char* action;
        const char* window;
        bool titles;
    } cases[] = {
        {"mnOrganizAdd", "TfOrganiz", false},
        {"mnDogovorAdd", "TfDogovor", false},
        {"mnUchCardAdd", "TfUchCard", false},
        {"mnGTDAdd", "TfGTD", false},
        {"mnComissAdd", "TfComiss", false},
        {"mnVirtBillCreditAdd", "TfBF", false},
        {"mnLicense", "TfLicense", true},
        {"mnUchCardFindWithoutGTD", "fSearch", true},
        {"N37", "TfmManifest", true},
        {"mnSystemKursView", "TfmValuta", true},
        {"mnReport2636TamPredst", "fmRep_2636", false},
        {"mnCommonIni", "fSetup", false},
    };
    QString expected;
    bool checkTitles = false;
    QStringList seen;
    QStringList faults;
    QPointer<QWidget> tried;
    // The window asked for is measured and closed; anything else (a question, a percentage
    // asked first) is answered with Escape or closed.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        if (w->objectName() == expected && !seen.contains(expected)) {
            seen << expected;
            faults << layoutFaults(w, checkTitles);
        }
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            QAbstractButton* b = box->button(QMessageBox::No);
            if (!b) b = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
            if (b) QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
            return;
        }
        // A dialog that cannot be cancelled (a percentage asked first) is accepted at the second try.
        const bool again = tried == w;
        tried = w;
        if (auto* dialog = qobject_cast<QDialog*>(w))
            QMetaObject::invokeMethod(dialog, again ? &QDialog::accept : &QDialog::reject,
                                      Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
    });
    closer.start();
    for (const auto& c : cases) {
        QAction* a = sheets()->findChild<QAction*>(S(c.action));
        ASSERT_NE(a, nullptr) << c.action;
        expected = S(c.window);
        checkTitles = c.titles;
        const QWidgetList before = QApplication::topLevelWidgets();
        a->trigger();
        for (int k = 0; k < 5; ++k)
            QApplication::processEvents();
        // A window without a modal loop of its own is measured after the command.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (before.contains(w) || !w->isVisible()) continue;
            if (w->objectName() == expected && !seen.contains(expected)) {
                seen << expected;
                faults << layoutFaults(w, checkTitles);
            }
            w->close();
        }
    }
    closer.stop();
    for (const auto& c : cases)
        EXPECT_TRUE(seen.contains(S(c.window))) << c.window;
    for (const QString& fault : faults)
        ADD_FAILURE() << fault.toStdString();
}
