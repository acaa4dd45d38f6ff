// The main window as a clerk drives it from the keyboard, in the whole program on a fresh
// embedded database: pages by keys, the menu by F10 and its letters, Insert adding to the
// page's list, and an add that needs a row of another list refused before its dialog opens.
#include "app/AppException.h"
#include "app/AppGlobals.h"
#include "app/AppMessages.h"
#include "app/LogProtocol.h"
#include "app/dm/TDM.h"
#include "platform/secrets/MemorySecretStore.h"
#include "platform/settings/SettingsIni.h"
#include "shell/Startup.h"
#include "shell/TfSheets.h"
#include "shell/program/Program.h"
#include "support/db/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace orv::app;
using orv::program::CommandWindows;
using orv::program::Program;

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class ClerkKeys : public ::testing::Test {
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
        settings->writeBool(S("Settings"), S("USDKursQueryOnStartup"), false);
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

    void start() {
        CommandWindows windows;
        windows.missingRate = [] {};
        windows.showMessage = [this](const QString& t) { messages << t; };
        windows.showError = [this](const QString& t) { messages << t; };
        windows.secretStore = &secretStore;
        program = std::make_unique<Program>(*settings, windows);
        startup = std::make_unique<Startup>(QStringList{S("orv")}, *settings, program->modules());
        startup->run();
        ASSERT_NE(sheets(), nullptr);
        sheets()->askConfirmation = [](const QString&, bool) { return true; };
        QApplication::setActiveWindow(sheets());
        sheets()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheets()));
    }
    TfSheets* sheets() const { return startup->sheets(); }
    orv::fb::Attachment& db() const { return startup->database().attachment(); }
    // A key typed into whatever has the focus in the main window.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : sheets();
        QTest::keyClick(target, k, mods);
    }

    QTemporaryDir dir;
    QByteArray savedConfig, savedData;
    QString savedLogFolder;
    QStringList messages;
    std::unique_ptr<orv::SettingsIni> settings;
    orv::secrets::MemorySecretStore secretStore;
    std::unique_ptr<Program> program;
    std::unique_ptr<Startup> startup;
};

} // namespace

// With no contract (a fresh database has only the brokerage itself) "Кредит" > "Добавить" and
// the other adds below a missing row say what to choose first; no record dialog opens.
TEST_F(ClerkKeys, AnAddWithoutItsMasterRowSaysWhatToChooseFirst) {
    start();
    QStringList opened;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened << S(d->metaObject()->className());
            QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
        }
    });
    closer.start();
    const struct {
        const char* handler;
        const char* message;
    } cases[] = {
        {"mnVirtBillCreditAddClick", "Не выбран договор. Сначала выберите договор на странице «Договоры»."},
        {"mnUchCardAddClick", "Не выбран договор. Сначала выберите договор на странице «Договоры»."},
        {"mnGTDAddClick",
         "Не выбрана учетная карточка. Сначала выберите учетную карточку на странице «Учетные карточки»."},
        {"mnTovUchCardAddClick",
         "Не выбрана учетная карточка. Сначала выберите учетную карточку на странице «Учетные карточки»."},
        {"mnStorOrgAddClick",
         "Не выбрана учетная карточка. Сначала выберите учетную карточку на странице «Учетные карточки»."},
        {"mnComissAddClick",
         "Не выбрана учетная карточка. Сначала выберите учетную карточку на странице «Учетные карточки»."},
        {"mnPayRubAddClick", "Не выбрана ГТД. Сначала выберите ГТД на странице «ГТД - ТПО»."},
        {"mnGTDTovAddClick", "Не выбрана ГТД. Сначала выберите ГТД на странице «ГТД - ТПО»."},
        // An edit on an empty list adds, and is refused the same way.
        {"mnVirtBillCreditEditClick", "Не выбран договор. Сначала выберите договор на странице «Договоры»."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handler);
        messages.clear();
        opened.clear();
        sheets()->runCommand(S(c.handler));
        QApplication::processEvents();
        EXPECT_EQ(messages, QStringList{S(c.message)});
        EXPECT_TRUE(opened.isEmpty()) << opened.join(',').toStdString();
    }
    // The organisation is there: the contract dialog opens.
    messages.clear();
    sheets()->runCommand(S("mnDogovorAddClick"));
    QApplication::processEvents();
    EXPECT_EQ(opened, QStringList{S("orv::accounting::TfDogovor")});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    closer.stop();
}

// Ctrl+Tab / Ctrl+PgDn go to the next page and round, Ctrl+PgUp back, Alt+digit to the page of
// that number; a page reached so has its list focused.
TEST_F(ClerkKeys, PagesSwitchByKeys) {
    start();
    ASSERT_EQ(sheets()->currentPage(), 0);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int page;
    } steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},    {Qt::Key_PageDown, Qt::ControlModifier, 2},
        {Qt::Key_PageUp, Qt::ControlModifier, 1}, {Qt::Key_8, Qt::AltModifier, 7},
        {Qt::Key_Tab, Qt::ControlModifier, 0},    {Qt::Key_PageUp, Qt::ControlModifier, 7},
        {Qt::Key_4, Qt::AltModifier, 3},
    };
    for (const auto& s : steps) {
        key(s.key, s.mods);
        EXPECT_EQ(sheets()->currentPage(), s.page);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(qobject_cast<QTableView*>(focus)) << focus->objectName().toStdString();
        EXPECT_TRUE(sheets()->pageControl()->currentWidget()->isAncestorOf(focus)) << s.page;
    }
}

// Insert adds to the list of the page whatever has the focus: the grid the buttons follow, else
// the page's grid that last had the focus, else its main grid.
TEST_F(ClerkKeys, InsertAddsToThePagesListWhereverTheFocusIs) {
    start();
    QStringList ran;
    for (const char* h :
         {"mnOrganizAddClick", "mnVirtBillDebitAddClick", "mnVirtBillCreditAddClick", "mnGTDAddClick"})
        sheets()->setCommand(S(h), [&ran, h] { ran << S(h); });
    QComboBox* lookup = sheets()->lookupCombo(0);
    ASSERT_NE(lookup, nullptr);

    // The organisation page, the focus in the quick-search combo.
    lookup->setFocus();
    key(Qt::Key_Insert);
    // The virtual account with the focus nowhere in it: the debit list; once the credit grid has
    // had the focus, the credit list.
    sheets()->selectPage(7);
    lookup->setFocus();
    key(Qt::Key_Insert);
    sheets()->grid(S("grCredit"))->setFocus();
    key(Qt::Key_Insert);
    lookup->setFocus();
    key(Qt::Key_Insert);
    // The declaration page: its grid is empty.
    sheets()->selectPage(3);
    lookup->setFocus();
    key(Qt::Key_Insert);
    EXPECT_EQ(
        ran, (QStringList{S("mnOrganizAddClick"), S("mnVirtBillDebitAddClick"), S("mnVirtBillCreditAddClick"),
                          S("mnVirtBillCreditAddClick"), S("mnGTDAddClick")}));
}

// F10 opens the first menu of the menu bar; every menu's items carry a letter of their own.
TEST_F(ClerkKeys, F10OpensTheMenuAndMenusCarryLetters) {
    start();
    key(Qt::Key_F10);
    QAction* active = sheets()->menuBar()->activeAction();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->objectName(), S("mnSystem"));
    QTest::keyClick(sheets()->menuBar(), Qt::Key_Escape);

    QList<QList<QAction*>> menus;
    QList<QAction*> bar;
    for (QAction* a : sheets()->menuBar()->actions())
        if (a->isVisible()) bar << a;
    menus << bar;
    for (QMenu* m : sheets()->findChildren<QMenu*>())
        menus << m->actions();
    for (const QList<QAction*>& items : menus) {
        QSet<QChar> letters;
        for (QAction* a : items) {
            if (a->isSeparator() || a->text().isEmpty()) continue;
            const int amp = a->text().indexOf(QLatin1Char('&'));
            ASSERT_GE(amp, 0) << a->text().toStdString();
            const QChar letter = a->text().at(amp + 1).toLower();
            EXPECT_FALSE(letters.contains(letter)) << a->text().toStdString();
            letters.insert(letter);
        }
    }
}
