// The main window as a clerk drives it from the keyboard, in the whole program on a fresh
// embedded database: pages by keys, the menu by F10 and its letters, Insert adding to the
// page's list, and an add that needs a row of another list refused before its dialog opens.
#include "MirdexFixture.h"
#include "TpoFixture.h"
#include "UlmexFixture.h"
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
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <iostream>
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

// The caption without its letter mark.
QString plain(QString text) {
    return text.remove(QLatin1Char('&')).trimmed();
}

// Every shown, enabled item of the menu and its submenus, as the captions from the bar down.
void leafPaths(QMenu* menu, const QString& above, QStringList& out) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible() || !a->isEnabled()) continue;
        const QString path = above + QLatin1Char('/') + plain(a->text());
        if (a->menu())
            leafPaths(a->menu(), path, out);
        else
            out << path;
    }
}

// One window met on the way: its title and the keys that end it, one after the other ("Esc"
// closes it, "Enter" presses its default button, "«OK»" is Tab to the button of that caption
// and Enter on it, "List" is Tab to the window's list, "\"7\"" types a text, "Wait" lets the
// window's work finish, any other a key as a key sequence names it: "Tab", "Space", "Alt+O").
struct Met {
    QString title;
    QString keys;
};

} // namespace

// Every window the menu opens, reached by keys alone (Alt+digit to its page, F10 and the letters
// of the menus), gone round by Tab and Shift+Tab, ended by its keys (Escape, or Enter on its OK
// where that leads to the next window), and the main window active again with its list holding
// the keyboard. A question or message on the way is answered ("Нет" where it asks) and told.
// Items that open no window (the refreshes, deletes, filters, the layout's save and restore, the
// recounts and "Выход") are named below, so that every item of the menu is one or the other.
TEST_F(ClerkKeys, EveryWindowOfTheMenuIsDrivenByTheKeyboardAlone) {
    // A new invoice asks its non-cash percent first ("Процент", which only "Далее" ends).
    settings->writeBool(S("Settings"), S("Beznal"), true);
    start();
    sheets()->resize(1270, 990);
    // A client with a contract, a card and a declaration, for the dialogs that add below them.
    // The client and the contract take their ids from the sequences, as the program's adds do:
    // the loads below add a client of their own from the same sequence.
    {
        orv::fb::TransactionGuard tx(db());
        for (const char* sql :
             {"INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (NEXT VALUE FOR GEN_ORGANIZATION, "
              "'Альфа ЗАО', '6900000000')",
              "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE, DOG_DATE) SELECT NEXT VALUE FOR "
              "GEN_DOGOVOR, ID_ORGANIZ, 'D10', '02', '2025-12-01' FROM ORGANIZ WHERE INN = '6900000000'",
              "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE, ARCHIVED) SELECT 'K10-1', ID_DOG, "
              "'2026-03-01', 0 FROM DOGOVOR WHERE NUM_DOG = 'D10'",
              "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES ('10001010/100326/0000001', 'K10-1', "
              "'2026-03-10')"})
            db().exec(tx, S(sql));
        tx.commit();
    }
    const orv::fb::ResultSet ids =
        db().query(S("SELECT ID_ORGANIZ, ID_DOG FROM DOGOVOR WHERE NUM_DOG = 'D10'"));
    ASSERT_EQ(ids.rowCount(), 1);
    const int client = ids.value(0, 0).toInt(), contract = ids.value(0, 1).toInt();
    sheets()->runCommand(S("pmOrganizRefClick"));
    // A ULMEX set of one declaration in the folder the settings name, and the broker's licence
    // number the batch asks for first.
    orv::test::UlmexFolder ulmex(path("ulmex"));
    const orv::test::UlmexDecl ulmexDecl{.g073 = S("0000042")};
    ulmex.head(ulmexDecl).goods(ulmexDecl, 1, S("8458110000"), "100");
    ulmex.write();
    settings->writeString(S("Decl"), S("ULMEX"), ulmex.folder());
    settings->writeString(S("Settings"), S("License"), S("0123/00"));
    // A Мирдекс set and a ТПО set of one declaration each, filed within the choosers' period (the
    // last 90 days), in the folders the settings name.
    const QDate filed = QDate::currentDate().addDays(-10);
    const QString mirdexNumber = S("10130010/") + filed.toString(S("ddMMyy")) + S("/0000077");
    mirdextest::MirdexFolder mirdex(path("mirdex"));
    mirdex.decl(mirdexNumber).goods(mirdexNumber, 1, S("8458110000"), 1000);
    mirdex.write();
    settings->writeString(S("Decl"), S("Path"), mirdex.folder());
    const QString tpoNumber = S("10216100/") + filed.toString(S("ddMMyy")) + S("/Т2001");
    orv::tpo::test::TpoSet tpo;
    tpo.order(S("2001"), filed, "ИМ", "", QString(), "30", tpoNumber)
        .organisation(S("2001"), S("ООО \"Лютик\""), S("7702345678"))
        .goods(S("2001"), 1, S("8471300000"), "300.00")
        .document(S("2001"), QString(), S("П-1"), filed.addDays(-30), "031");
    tpo.writeParadox(path("tpo"));
    settings->writeString(S("Decl"), S("TPO"), path("tpo"));
    db().exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-01', '840', 30, 1)"));
    db().exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-01', '978', 36, 1)"));
    ASSERT_EQ(program->dataModule()->cascade().Jump(client, contract, S("K10-1")), 3);

    // The page (Alt+1..8), the menu path by captions, the windows that open one after the other
    // (" > " between), and the keys that end each of them (Escape where none are given).
    const struct {
        int page;
        const char* path;
        const char* windows;
        const char* keys;
    } table[] = {
        {0, "Система/Бланки", "Поступление бланков", ""},
        {0, "Система/Архив УК", "Архив учетных карточек", ""},
        {0, "Система/Данные о ТБ", "Редактирование организации", ""},
        {0, "Система/Сведения для НСИ", "Сведения о таможенном брокере", ""},
        {0, "Система/Курсы валют", "Курсы валют", ""},
        {0, "Система/Отчет по ТС", "Движение ТС", ""},
        {0, "Организации/Добавить", "Добавление организации", ""},
        {0, "Организации/Редактировать", "Редактирование организации", ""},
        {0, "Организации/Поиск по ИНН", "Запрос по ИНН", "Enter"},
        {0, "Организации/Печать", "Печать отчета", ""},
        {0, "Организации/Слияние", "Слияние организаций", ""},
        {0, "Организации/Полное удаление/Старых организаций", "Дата последней УК", ""},
        {0, "Отчеты/Платежи/Виртуальные счета/Все", "Выбор дат > Отчет", "Enter > Esc"},
        {0, "Отчеты/Платежи/Виртуальные счета/Должники", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Платежи/Виртуальные счета/Авансы", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Платежи/Списание с П/П", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Платежи/Списание с П/П (детали)", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Платежи/Списание с З/П", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Платежи/Списание с З/П (детали)", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Платежи/Дебет за период", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Платежи/Неоплаченные сч-факт", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Платежи/Реализация по орг-ям", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Платежи/Декларирование", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Приказ № 392/Реестр договоров/Действующие", "Отчет", ""},
        {0, "Отчеты/Приказ № 392/Реестр договоров/За период", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Приказ № 392/Реестр договоров/За период вкл.ИНН и код ТНВЕД", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Приказ № 392/Учет операций там. оформления", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Приказ № 392/Отчет об операциях (по типу ГТД)", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Приказ № 392/Отчет об операциях (по группе товаров)", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Приказ № 392/Отчет об операциях (по виду транспорта)", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Приказ № 392/Годовой отчет в СЗТУ", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Приказ № 392/Сверка с таможней", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Приказ № 392/Годовой отчет", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Бланки/Использование за период", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Бланки/Свободные", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Бланки/Испорченные", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Выпуск/Выпущенные ГТД", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Выпуск/Невыпущенные ГТД", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Выпуск/Выпущенные УК", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Выпуск/Невыпущенные УК", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Выпуск/ГТД с кодами УК", "Выбор дат > Отчет", ""},
        {0, "Отчеты/Приказ № 2636/Отчет таможенного представителя", "Отчеты по приказу 2636 от 28.12.2010",
         ""},
        {0, "Настройки/Параметры...", "Параметры", ""},
        {0, "Настройки/Панели инструментов", "Настройка панели инструментов", ""},
        {0, "Помощь/Содержание", "Ливорт - Справка", ""},
        {0, "Помощь/Что новенького", "Что нового в программе?", ""},
        {0, "Помощь/О программе", "О программе \"Ливорт\"", ""},
        {1, "Договоры/Добавить", "Добавление договора", ""},
        {1, "Договоры/Редактировать", "Редактирование договора", ""},
        {1, "Договоры/Поиск/По номеру договора", "Запрос по номеру договора", ""},
        {1, "Договоры/Печать", "Печать отчета", ""},
        {1, "Договоры/Слияние", "Слияние договоров", ""},
        {2, "Учетные карточки/Добавить", "Добавление учетной карточки", ""},
        {2, "Учетные карточки/Редактировать", "Редактирование учетной карточки", ""},
        {2, "Учетные карточки/Товары/Добавить", "Добавление товара", ""},
        {2, "Учетные карточки/Товары/Редактировать", "Добавление товара", ""},
        {2, "Учетные карточки/Документы/Добавить", "Добавление документа", ""},
        {2, "Учетные карточки/Документы/Редактировать", "Добавление документа", ""},
        {2, "Учетные карточки/Поиск/По номеру УК", "Запрос по номеру учетной карточки", ""},
        {2, "Учетные карточки/Поиск/По номеру ГТД", "Запрос по номеру ГТД", ""},
        {2, "Учетные карточки/Поиск/По ответственному", "Запрос по фамилии ответственного", ""},
        {2, "Учетные карточки/Поиск/УК без ГТД", "Результаты поиска", ""},
        {2, "Учетные карточки/Поиск/По кодам", "Выбор кодов", ""},
        {2, "Учетные карточки/Печать", "Печать отчета", ""},
        {2, "Учетные карточки/Кодирование", "Кодирование учетных карточек (УК)", ""},
        {2, "Учетные карточки/Редактирование кодов", "Редактирование кодов", ""},
        {2, "Учетные карточки/Загрузка манифеста", "Загрузка манифеста", ""},
        {2, "Учетные карточки/Печать протокола", "Отчет", ""},
        {3, "ГТД-Платежи/ГТД/Добавить", "Добавление ГТД", ""},
        {3, "ГТД-Платежи/ГТД/Редактировать", "Редактирование ГТД", ""},
        {3, "ГТД-Платежи/ГТД/Поиск/По номеру ГТД", "Запрос по номеру ГТД", ""},
        {3, "ГТД-Платежи/ГТД/Поиск/Невыставленные", "Результаты поиска", ""},
        {3, "ГТД-Платежи/ГТД/Поиск/Выпущенные", "Выбор дат > Результаты поиска", ""},
        {3, "ГТД-Платежи/ГТД/Поиск/Все ГТД текущего клиента", "Результаты поиска", ""},
        {3, "ГТД-Платежи/ГТД/Показать все ГТД", "Выбор дат > Результаты поиска", "Enter > Esc"},
        {3, "ГТД-Платежи/ГТД/Контроль заполнения", "Выбор дат > Результаты поиска", ""},
        {3, "ГТД-Платежи/ГТД/Печать", "Печать отчета", ""},
        {3, "ГТД-Платежи/ГТД/Бланки", "Используемые бланки", ""},
        {3, "ГТД-Платежи/Рублевые/Добавить", "Добавление рублевого платежа", ""},
        {3, "ГТД-Платежи/Рублевые/Редактировать", "Добавление рублевого платежа", ""},
        {3, "ГТД-Платежи/Рублевые/Пени и доплата", "Добавление рублевого платежа", ""},
        {3, "ГТД-Платежи/Валютные/Добавить", "Добавление валютного платежа", ""},
        {3, "ГТД-Платежи/Валютные/Редактировать", "Добавление валютного платежа", ""},
        {3, "ГТД-Платежи/Валютные/Пени и доплата", "Добавление валютного платежа", ""},
        {3, "ГТД-Платежи/Товары/Добавить", "Товар по ГТД", ""},
        {3, "ГТД-Платежи/Товары/Редактировать", "Товар по ГТД", ""},
        {3, "ГТД-Платежи/Товары/Печать", "Печать отчета", ""},
        {3, "ГТД-Платежи/Загрузка ГТД/Считать из Мирдекса", "Списать платежи", ""},
        {3, "ГТД-Платежи/Загрузка ГТД/Считать из УЛМЕКС", "Списать платежи", ""},
        // The batch's folder window cancelled, then taken as it stands (the folder of the
        // settings): the load runs and shows its progress window.
        {3, "ГТД-Платежи/Загрузка ГТД/Пакетная загрузка из УЛМЕКС", "Пакетная загрузка из УЛМЕКС", ""},
        {3, "ГТД-Платежи/Загрузка ГТД/Пакетная загрузка из УЛМЕКС",
         "Пакетная загрузка из УЛМЕКС > Процесс загрузки деклараций", "Enter > Wait Esc"},
        // The chooser cancelled, then its declaration marked by Space in its list and taken by
        // Enter: the load runs and lists what it did.
        {3, "ГТД-Платежи/Загрузка ГТД/Пакетная загрузка из Мирдекса", "Выбор деклараций для загрузки", ""},
        {3, "ГТД-Платежи/Загрузка ГТД/Пакетная загрузка из Мирдекса",
         "Выбор деклараций для загрузки > Процесс загрузки деклараций", "List Space Enter > Wait Esc"},
        {3, "ГТД-Платежи/Загрузка ГТД/Считать из XML", "Загрузка из формата XML", ""},
        {3, "ГТД-Платежи/Загрузка ГТД/Пакетная загрузка из XML", "Загрузка из формата XML", ""},
        {3, "ГТД-Платежи/Загрузка ГТД/Загрузить акты", "Укажите путь к файлу со списком актов", ""},
        {3, "ГТД-Платежи/КТС/Из УЛМЕКС", "Процесс загрузки деклараций", ""},
        {3, "ГТД-Платежи/КТС/Пакетная загрузка из УЛМЕКС", "Процесс загрузки деклараций", ""},
        {3, "ГТД-Платежи/Загрузка ТПО/Считать из ТПО", "Списать платежи", ""},
        // The order chooser cancelled; taken by Enter with no order marked (the load of none
        // tells its count, and its progress window, gone at once, leaves the keyboard to the
        // main window); then its order marked by Space in its list and taken by Enter: the
        // load runs and tells its count.
        {3, "ГТД-Платежи/Загрузка ТПО/Пакетная загрузка из ТПО", "Выбор ТПО для загрузки", ""},
        {3, "ГТД-Платежи/Загрузка ТПО/Пакетная загрузка из ТПО", "Выбор ТПО для загрузки", "Enter"},
        {3, "ГТД-Платежи/Загрузка ТПО/Пакетная загрузка из ТПО", "Выбор ТПО для загрузки",
         "List Space Enter"},
        {3, "ГТД-Платежи/Загрузка ТПО/Пакетная загрузка из формата ТПО-Т", "ТПО в формате ТПО-Т:", ""},
        {4, "Комисс. вознагр./Добавить", "Добавление статьи комиссионного вознаграждения", ""},
        {4, "Комисс. вознагр./Редактировать", "Добавление статьи комиссионного вознаграждения", ""},
        {5, "Услуги стор.орг./Добавить", "Добавление платежа сторонней организации", ""},
        {5, "Услуги стор.орг./Редактировать", "Добавление платежа сторонней организации", ""},
        {5, "Услуги стор.орг./Печать", "Печать отчета", ""},
        {6, "Таможня/Платежные поручения/Добавить", "Создание платежного поручения", ""},
        {6, "Таможня/Платежные поручения/Редактировать", "Создание платежного поручения", ""},
        {6, "Таможня/Платежные поручения/Печать", "Печать отчета", ""},
        {6, "Таможня/Заявления на перевод/Добавить", "Создание заявления на перевод", ""},
        {6, "Таможня/Заявления на перевод/Редактировать", "Создание заявления на перевод", ""},
        {6, "Таможня/Заявления на перевод/Печать", "Печать отчета", ""},
        {7, "Виртуальный счет/Дебет/Добавить", "Добавление дебитовой операции", ""},
        {7, "Виртуальный счет/Дебет/Редактировать", "Добавление дебитовой операции", ""},
        {7, "Виртуальный счет/Дебет/Печать", "Печать отчета", ""},
        {7, "Виртуальный счет/Кредит/Добавить", "Процент > Добавление счета-фактуры", "Enter > Esc"},
        // The edit of an empty list adds; its invoice goes to its OK (a blank number is refused,
        // and the window stays for it).
        {7, "Виртуальный счет/Кредит/Редактировать", "Процент > Добавление счета-фактуры",
         "\"155\" Enter > \"7\" Tab \"10032026\" «OK»"},
        {7, "Виртуальный счет/Кредит/Печать", "Печать отчета", ""},
        {7, "Виртуальный счет/Поиск/Кандидаты", "Результаты поиска", ""},
    };
    // The items that open no window of their own (a list refreshed, filtered or deleted from
    // after a question, the layout saved or restored, a recount, the exit).
    const QStringList noWindow = {S("Удалить"),
                                  S("Обновить"),
                                  S("Фильтр"),
                                  S("Среда"),
                                  S("Выход"),
                                  S("Пересчитать"),
                                  S("Пакетное удаление"),
                                  S("Текущей организации")};
    // The goods of the current declaration read straight from a Мирдекс set of the older layout:
    // no window of its own opens, only the load's messages.
    const QStringList loadsWithoutWindow = {S("ГТД-Платежи/Товары/Считать из Мирдекса")};

    QMenuBar* bar = sheets()->menuBar();
    QStringList walked, tabled;
    for (const auto& row : table) {
        const QString path = S(row.path);
        tabled << path;
        SCOPED_TRACE(row.path);
        const QStringList titles = S(row.windows).split(S(" > "));
        const QStringList keys = S(row.keys).isEmpty() ? QStringList() : S(row.keys).split(S(" > "));
        QStringList faults, said;
        QList<Met> met;

        // The client chosen (a window of the organisation before may have moved to another).
        ASSERT_EQ(program->dataModule()->cascade().Jump(client, contract, S("K10-1")), 3);
        // The main window is active and a list of it has the keyboard, as the last window left it.
        if (QApplication::activeWindow() != sheets()) {
            faults << S("the main window is not active before the item");
            sheets()->activateWindow();
            QApplication::setActiveWindow(sheets());
        }
        key(Qt::Key(Qt::Key_1 + row.page), Qt::AltModifier);
        if (sheets()->currentPage() != row.page)
            faults << S("Alt+%1 does not reach the page").arg(row.page + 1);

        QSet<QWidget*> driving, answering;
        // Two watchers: one answers a message (also while the other is inside a window it walks,
        // as a timer does not fire again while its own call runs), one walks a window.
        QTimer answerer, poller;
        answerer.setInterval(20);
        poller.setInterval(20);
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || answering.contains(box)) return;
            answering.insert(box);
            said << box->text();
            // "Нет" where the box asks (nothing is saved on the way out), else its closing answer.
            QMetaObject::invokeMethod(
                box,
                [box, &answering] {
                    answering.remove(box);
                    if (QAbstractButton* no = box->button(QMessageBox::No))
                        no->click();
                    else
                        box->reject();
                },
                Qt::QueuedConnection);
        });
        auto drive = [&](QWidget* window) {
            const QString title = window->windowTitle();
            const QString end = met.size() < keys.size() ? keys.at(met.size()) : S("Esc");
            met << Met{title, end};
            auto fault = [&](const QString& step, const QString& what) {
                faults << S("«%1», %2: %3").arg(title, step, what);
            };
            if (!QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 1000))
                fault(S("opening"), S("the window is not active (%1 is)")
                                        .arg(orv::test::nameOf(QApplication::activeWindow())));
            // It fits an 800×600 screen with the desktop's frame and title around it.
            const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
            if (least.width() > 790 || least.height() > 560)
                fault(S("size"), S("needs %1×%2, more than an 800×600 screen holds")
                                     .arg(least.width())
                                     .arg(least.height()));
            for (const QString& f : orv::test::keyboardWalk(window))
                fault(S("Tab round"), f);
            orv::test::keyboardShot(window, S("keys-") + QString(title).remove(QLatin1Char('"')));
            const QPointer<QWidget> open(window);
            for (const QString& step : end.split(QLatin1Char(' '))) {
                if (!open || !open->isVisible()) {
                    fault(step, S("the window ended before this key"));
                    break;
                }
                QWidget* focus = QApplication::focusWidget();
                if (!focus || focus->window() != window) focus = window;
                if (step == S("Wait")) {
                    // The window's work runs its course first (a load shows its progress).
                    QTest::qWait(1500);
                    continue;
                }
                if (step == S("List")) {
                    for (int i = 0;
                         i < 100 && focus->window() == window && !qobject_cast<QAbstractItemView*>(focus);
                         ++i) {
                        QTest::keyClick(focus, Qt::Key_Tab);
                        focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
                    }
                    if (!qobject_cast<QAbstractItemView*>(focus)) fault(step, S("Tab does not reach a list"));
                    continue;
                }
                if (step.startsWith(QLatin1Char('"'))) {
                    QTest::keyClicks(focus, step.mid(1, step.size() - 2));
                    continue;
                }
                if (step.startsWith(S("«"))) {
                    // Tab to the button of that caption, Enter on it.
                    const QString caption = step.mid(1, step.size() - 2);
                    auto isTarget = [&caption](QWidget* w) {
                        auto* b = qobject_cast<QAbstractButton*>(w);
                        return b && plain(b->text()) == caption;
                    };
                    for (int i = 0; i < 100 && focus->window() == window && !isTarget(focus); ++i) {
                        QTest::keyClick(focus, Qt::Key_Tab);
                        focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
                    }
                    if (!isTarget(focus)) fault(step, S("Tab does not reach the button"));
                }
                const QKeySequence sequence(step == S("Esc") || step == S("Enter") || step.startsWith(S("«"))
                                                ? (step == S("Esc") ? S("Escape") : S("Return"))
                                                : step);
                if (sequence.isEmpty()) {
                    fault(step, S("not a key"));
                    continue;
                }
                const QKeyCombination k = sequence[0];
                QTest::keyClick(focus, k.key(), k.keyboardModifiers());
            }
            const QPointer<QWidget> alive(window);
            QApplication::processEvents();
            if (alive && alive->isVisible()) {
                fault(end, S("the key does not end the window"));
                // Ended all the same (also one that refuses a close), so that the walk goes on.
                if (auto* dialog = qobject_cast<QDialog*>(alive.data()))
                    dialog->done(QDialog::Rejected);
                else
                    alive->close();
            }
        };
        QObject::connect(&poller, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || driving.contains(modal) || qobject_cast<QMessageBox*>(modal) || !modal->isVisible())
                return;
            driving.insert(modal);
            // Walked from a call of its own, not from this one: a window its keys open runs its
            // loop inside that call, and this timer goes on firing for it.
            const QPointer<QWidget> window(modal);
            QTimer::singleShot(0, &poller, [&, window, modal] {
                if (window) drive(window);
                driving.remove(modal);
            });
        });
        QSet<QWidget*> shownBefore;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible()) shownBefore.insert(t);
        answerer.start();
        poller.start();

        // F10, then the letters of the menus down to the item.
        key(Qt::Key_F10);
        QList<QAction*> level = bar->actions();
        QString rest = path;
        while (!rest.isEmpty()) {
            // The longest caption the rest of the path starts with (a caption may hold a '/').
            QAction* a = nullptr;
            for (QAction* c : level) {
                const QString cap = plain(c->text());
                if (!c->isVisible() || c->isSeparator() || cap.isEmpty()) continue;
                if ((rest == cap || rest.startsWith(cap + QLatin1Char('/'))) &&
                    (!a || cap.size() > plain(a->text()).size()))
                    a = c;
            }
            const QString step = a ? plain(a->text()) : rest.section(QLatin1Char('/'), 0, 0);
            rest = rest.mid(step.size() + 1);
            const QChar letter = a ? letterOf(a->text()) : QChar();
            if (!a || letter.isNull()) {
                faults << S("menu: «%1» %2").arg(step, a ? S("has no letter") : S("is not in the menu"));
                break;
            }
            QWidget* to = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : bar;
            orv::test::pressLetter(to, letter);
            if (a->menu()) level = a->menu()->actions();
        }
        QApplication::processEvents();
        QTest::qWait(50);
        poller.stop();
        answerer.stop();
        while (QWidget* popup = QApplication::activePopupWidget()) {
            faults << S("menu: a menu stays open");
            popup->close();
        }
        // A window of its own (not modal): walked and closed the same way.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && !shownBefore.contains(t) && t != sheets() && t->isWindow()) drive(t);
        QApplication::processEvents();

        said << messages;
        messages.clear();
        QStringList opened;
        for (const Met& m : met)
            opened << m.title;
        EXPECT_EQ(opened.join(S(" > ")).toStdString(), titles.join(S(" > ")).toStdString())
            << row.path << "; said: " << said.join('|').toStdString();
        // Back in the main window, with its list holding the keyboard.
        if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == sheets(); }, 1000))
            faults << S("the main window is not active again after the last window (%1 is)")
                          .arg(orv::test::nameOf(QApplication::activeWindow()));
        else if (!qobject_cast<QTableView*>(QApplication::focusWidget()))
            faults << S("no list of the main window has the keyboard again");
        EXPECT_TRUE(faults.isEmpty())
            << row.path << ":\n"
            << faults.join('\n').toStdString() << "\nsaid: " << said.join('|').toStdString();
        QStringList ends;
        for (const Met& m : met)
            ends << S("«%1» (%2)").arg(m.title, m.keys);
        walked << path + S(" → ") + ends.join(S(" → "));
        if (QApplication::activeWindow() != sheets()) {
            sheets()->activateWindow();
            QApplication::setActiveWindow(sheets());
        }
    }
    // The invoice given by keys is stored with the percent typed into "Процент" (the cancelled
    // one is not).
    const orv::fb::ResultSet invoices = db().query(S("SELECT NUM_BF, DATE_BF, BEZNAL FROM BF"));
    ASSERT_EQ(invoices.rowCount(), 1);
    EXPECT_EQ(invoices.value(0, 0).toString(), S("7"));
    EXPECT_EQ(invoices.value(0, 1).toDate(), QDate(2026, 3, 10));
    EXPECT_EQ(invoices.value(0, 2).toString(), S("15.5"));

    // Each declaration a load took by keys is stored for the client its set names.
    for (const auto& [number, client] :
         {std::pair{ulmexDecl.number(), S("ООО \"Ромашка\"")}, std::pair{mirdexNumber, S("ООО \"Ромашка\"")},
          std::pair{tpoNumber, S("ООО \"Лютик\"")}}) {
        SCOPED_TRACE(number.toStdString());
        const orv::fb::ResultSet stored = db().query(
            S("SELECT O.NAME_ORGANIZ FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
              "JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ "
              "WHERE G.ID_GTD = :N"),
            {{S("N"), number}});
        ASSERT_EQ(stored.rowCount(), 1);
        EXPECT_EQ(stored.value(0, 0).toString(), client);
    }

    // Every item of the menu is in the table or opens no window.
    QStringList items;
    for (int page = 0; page < 8; ++page) {
        key(Qt::Key(Qt::Key_1 + page), Qt::AltModifier);
        for (QAction* top : bar->actions())
            if (top->isVisible() && top->menu()) leafPaths(top->menu(), plain(top->text()), items);
    }
    for (const QString& item : items) {
        bool none = false;
        for (const QString& part : item.split(QLatin1Char('/')))
            none = none || noWindow.contains(part);
        EXPECT_TRUE(none || tabled.contains(item) || loadsWithoutWindow.contains(item))
            << "not walked: " << item.toStdString();
    }
    for (const QString& line : walked)
        std::cout << "walked by keys: " << line.toStdString() << std::endl;
}
