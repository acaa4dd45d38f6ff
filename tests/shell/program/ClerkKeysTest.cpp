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
#include "support/KeyboardWalk.h"
#include "support/db/TestDatabase.h"

#include <QAbstractButton>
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

// The letter of a caption ('&' before it), lower case; a null char when it has none.
QChar letterOf(const QString& text) {
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    return amp >= 0 && amp + 1 < text.size() ? text.at(amp + 1).toLower() : QChar();
}

// F10 puts the keyboard on the menu bar with its first menu lit and none open; a letter then
// opens the menu it marks (any of the bar, not only the first), Escape leaves the bar for the
// list that had the keyboard. Every menu's items carry a letter of their own.
TEST_F(ClerkKeys, F10OpensTheMenuAndMenusCarryLetters) {
    start();
    QWidget* list = QApplication::focusWidget();
    ASSERT_NE(list, nullptr);
    QMenuBar* bar = sheets()->menuBar();
    QList<QAction*> shown;
    for (QAction* a : bar->actions())
        if (a->isVisible() && a->menu()) shown << a;
    ASSERT_GE(shown.size(), 2);
    for (QAction* target : {shown.at(1), shown.last()}) {
        SCOPED_TRACE(target->text().toStdString());
        key(Qt::Key_F10);
        QAction* active = bar->activeAction();
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->objectName(), S("mnSystem"));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), bar);
        orv::test::keyboardShot(sheets(), S("menu-bar-after-F10"));
        const QChar letter = letterOf(target->text());
        ASSERT_FALSE(letter.isNull());
        orv::test::pressLetter(bar, letter);
        EXPECT_EQ(QApplication::activePopupWidget(), target->menu());
        EXPECT_EQ(bar->activeAction(), target);
        orv::test::keyboardShot(target->menu(), S("menu-by-letter-") + target->objectName());
        // Out of the menu and off the bar: the list has the keyboard again.
        QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : bar,
                        Qt::Key_Escape);
        QTest::keyClick(bar, Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), list);
    }

    QList<QList<QAction*>> menus;
    QList<QAction*> barItems;
    for (QAction* a : bar->actions())
        if (a->isVisible()) barItems << a;
    menus << barItems;
    for (QMenu* m : sheets()->findChildren<QMenu*>())
        menus << m->actions();
    for (const QList<QAction*>& items : menus) {
        QSet<QChar> letters;
        for (QAction* a : items) {
            // A hidden item (another page's menu in the bar's overflow list) is not reached.
            if (a->isSeparator() || a->text().isEmpty() || !a->isVisible()) continue;
            const QChar letter = letterOf(a->text());
            ASSERT_FALSE(letter.isNull()) << a->text().toStdString();
            EXPECT_FALSE(letters.contains(letter)) << a->text().toStdString();
            letters.insert(letter);
        }
    }
}

// The declaration page's lower tabs go by Alt and their letter, each a letter no menu of the
// bar takes; the list of the tab chosen has the keyboard.
TEST_F(ClerkKeys, TheLowerTabsOfTheDeclarationPageGoByTheirLetters) {
    start();
    key(Qt::Key_4, Qt::AltModifier);
    auto* lower = sheets()->findChild<QTabWidget*>(S("pcGTD"));
    ASSERT_NE(lower, nullptr);
    QSet<QChar> barLetters;
    for (QAction* a : sheets()->menuBar()->actions())
        barLetters.insert(letterOf(a->text()));
    ASSERT_EQ(lower->count(), 3);
    for (int i : {1, 2, 0}) {
        const QString title = lower->tabText(i);
        SCOPED_TRACE(title.toStdString());
        const QChar letter = letterOf(title);
        ASSERT_FALSE(letter.isNull());
        EXPECT_FALSE(barLetters.contains(letter));
        orv::test::pressLetter(QApplication::focusWidget(), letter, Qt::AltModifier);
        QApplication::processEvents();
        EXPECT_EQ(lower->currentIndex(), i);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(qobject_cast<QTableView*>(focus) && lower->currentWidget()->isAncestorOf(focus))
            << focus->objectName().toStdString();
    }
    orv::test::keyboardShot(sheets(), S("declaration-lower-tabs"));
    EXPECT_EQ(QStringList({lower->tabText(0).remove('&'), lower->tabText(1).remove('&'),
                           lower->tabText(2).remove('&')}),
              QStringList({S("ГТД-Платежи"), S("Товары"), S("Платежи")}));
}

namespace {

// The menus from the bar down to `action`: the actions a clerk's letters go through.
QList<QAction*> menuPath(QMenuBar* bar, QAction* action) {
    QList<QAction*> path{action};
    QObject* owner = nullptr;
    for (QObject* o : action->associatedObjects())
        if (qobject_cast<QMenu*>(o)) owner = o;
    while (auto* menu = qobject_cast<QMenu*>(owner)) {
        QAction* up = menu->menuAction();
        path.prepend(up);
        owner = nullptr;
        for (QObject* o : up->associatedObjects())
            if (qobject_cast<QMenu*>(o) || o == bar) owner = o;
        if (owner == bar) break;
    }
    return path;
}

} // namespace

// Every window the menu opens on a fresh database, reached by keys alone (Alt+digit to its page,
// F10 and the letters of the menus), gone round by Tab and Shift+Tab and closed by Escape. A
// question or message on the way is answered and counted.
TEST_F(ClerkKeys, EveryWindowOfTheMenuIsDrivenByTheKeyboardAlone) {
    start();
    const struct {
        int page;
        const char* action;
        const char* title; // the window's title
    } windows[] = {
        {0, "mnSystemBlanks", "Поступление бланков"},
        {0, "mnSystemArchiveUC", "Архив учетных карточек"},
        {0, "mnSystemTBData", "Редактирование организации"},
        {0, "mnLicense", "Сведения о таможенном брокере"},
        {0, "mnSystemKursView", "Курсы валют"},
        {0, "mnSystemTranspGraph", "Движение ТС"},
    };
    QMenuBar* bar = sheets()->menuBar();
    for (const auto& w : windows) {
        SCOPED_TRACE(w.action);
        auto* action = sheets()->findChild<QAction*>(S(w.action));
        ASSERT_NE(action, nullptr);
        QApplication::setActiveWindow(sheets());
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheets()));
        key(Qt::Key(Qt::Key_1 + w.page), Qt::AltModifier);
        ASSERT_EQ(sheets()->currentPage(), w.page);

        QStringList faults, said;
        QString opened;
        bool busy = false;
        QSet<QWidget*> seen;
        // Two watchers: one answers a message (also while the other is inside a window it walks,
        // as a timer does not fire again while its own call runs), one walks a window.
        QTimer answerer, poller;
        answerer.setInterval(20);
        poller.setInterval(20);
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || seen.contains(box)) return;
            seen.insert(box);
            said << box->text();
            // "Нет" where the box asks (nothing is saved on the way out), else its closing answer.
            QMetaObject::invokeMethod(
                box,
                [box] {
                    if (QAbstractButton* no = box->button(QMessageBox::No))
                        no->click();
                    else
                        box->reject();
                },
                Qt::QueuedConnection);
        });
        QObject::connect(&poller, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || seen.contains(modal) || qobject_cast<QMessageBox*>(modal)) return;
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (!dialog || busy) return;
            seen.insert(dialog);
            busy = true;
            opened = dialog->windowTitle();
            QApplication::setActiveWindow(dialog);
            if (!QTest::qWaitForWindowActive(dialog)) faults << S("the window is not active");
            faults << orv::test::keyboardWalk(dialog);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                            Qt::Key_Escape);
            QApplication::processEvents();
            if (dialog->isVisible()) {
                faults << S("Escape does not close it");
                dialog->reject();
                if (dialog->isVisible()) dialog->hide();
            }
            busy = false;
        });
        answerer.start();
        poller.start();
        key(Qt::Key_F10);
        const QList<QAction*> path = menuPath(bar, action);
        for (QAction* step : path) {
            QWidget* to = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : bar;
            orv::test::pressLetter(to, letterOf(step->text()));
        }
        QApplication::processEvents();
        QTest::qWait(50);
        poller.stop();
        answerer.stop();
        while (QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
        EXPECT_EQ(opened, S(w.title)) << "said: " << said.join('|').toStdString();
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    }
}
