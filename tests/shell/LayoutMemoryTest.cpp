// Layout memory of the TfmCore windows, the user toolbars' line format and the environment.
#include "SheetsTestSupport.h"

#include "app/TfmCore.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/TableModel.h"
#include "shell/TCustomizeDialog.h"
#include "shell/TFileToolbar.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A window of the kind the search and merge windows are: a grid and a panel in a splitter.
class LayoutWindow : public TfmCore {
public:
    // Gives the children fixed object names: fmSearch, Splitter1, RxDBGrid1 and Panel1. These
    // names make up the stored section paths, such as "Окна\fmSearch\RxDBGrid1", that the tests
    // read back.
    explicit LayoutWindow(orv::data::Dataset* ds) {
        setObjectName("fmSearch");
        // AppKey selects the layout file: layouts() opens "Ливорт.ini" in the test directory.
        AppKey = "Ливорт";
        auto* layout = new QVBoxLayout(this);
        splitter = new QSplitter(Qt::Vertical, this);
        splitter->setObjectName("Splitter1");
        grid = new QTableView(splitter);
        grid->setObjectName("RxDBGrid1");
        model = new orv::data::TableModel(ds, grid);
        grid->setModel(model);
        panel = new QFrame(splitter);
        panel->setObjectName("Panel1");
        layout->addWidget(splitter);
        // A fixed 1000x800 screen makes bounds clamping independent of the real display. The
        // bad-values test relies on this when it expects a width of 1000.
        setScreenRect(QRect(0, 0, 1000, 800));
        // The default size before any stored layout is applied. The second window's 420x310 must
        // then come from the store.
        resize(400, 300);
    }
    QSplitter* splitter;
    QTableView* grid;
    orv::data::TableModel* model;
    QFrame* panel;
};

// Provides a memory dataset with four visible text fields A to D and one hidden field, HIDDEN,
// which gets no grid column.
class LayoutMemory : public SheetsWindow {
protected:
    void SetUp() override {
        SheetsWindow::SetUp();
        for (const char* f : {"A", "B", "C", "D"})
            ds.addField(QString::fromLatin1(f), orv::data::FieldType::Text, 10);
        ds.addField("HIDDEN", orv::data::FieldType::Text, 10).setVisible(false);
        ds.open();
    }
    // Lists field names in visual order. Each visual position is mapped to its logical section and
    // then to that section's field.
    QStringList columnOrder(QTableView* g) {
        QStringList names;
        auto* m = qobject_cast<orv::data::TableModel*>(g->model());
        for (int v = 0; v < g->horizontalHeader()->count(); ++v)
            names << m->fieldAt(g->horizontalHeader()->logicalIndex(v))->name();
        return names;
    }
    // Opens the ini file the windows write, named after AppKey.
    orv::SettingsIni layouts() { return orv::SettingsIni(QDir(dir.path()).filePath("Ливорт.ini")); }
    orv::data::MemoryDataset ds;
};

TEST_F(LayoutMemory, BoundsZoomColumnsSplittersAndPanelsRoundTrip) {
    {
        LayoutWindow w(&ds);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QHeaderView* h = w.grid->horizontalHeader();
        // resizeSection takes a logical index, so logical section 2, field C, becomes 133 wide
        // after being moved to the first visual position.
        h->moveSection(h->visualIndex(2), 0); // C first
        h->resizeSection(2, 133);
        // Gives the splitter handle a nonzero position, so the stored Top can be checked as
        // greater than 0.
        w.splitter->setSizes({120, 80});
        w.move(30, 40);
        // Two steps in, one out: one step stays.
        ASSERT_TRUE(w.FormKeyDown(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier));
        ASSERT_TRUE(w.FormKeyDown(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier));
        ASSERT_TRUE(w.FormKeyDown(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier));
        EXPECT_FALSE(w.FormKeyDown(Qt::Key_Plus, Qt::NoModifier));
        EXPECT_EQ(w.SizeCount, 1);
        // The resize comes after the zoom steps, and the stored Width is this 420.
        w.resize(420, 310);
        // Closing writes the layout. The scope end then destroys the window before the store is
        // read.
        w.close();
    }
    orv::SettingsIni store = layouts();
    EXPECT_EQ(store.readString("Окна\\fmSearch", "SizeCount", ""), "1");
    EXPECT_EQ(store.readString("Окна\\fmSearch", "Width", ""), "420");
    EXPECT_EQ(store.readString("Окна\\fmSearch", "WindowState", ""), "0");
    // The first grid line has key "0" and value "C:133", the column's field name and width.
    // Because C was moved to the first position, it is the one written under key "0".
    EXPECT_EQ(store.readString("Окна\\fmSearch\\RxDBGrid1", "0", ""), "C:133");
    // The root entry Каталог ends with a path separator.
    EXPECT_TRUE(store.readString("", "Каталог", "").endsWith(QDir::separator()));
    // The splitter handle's position is stored as Top. It is compared with the handle's y in the
    // reopened window.
    const int storedTop = store.readInteger("Окна\\fmSearch\\Splitter1", "Top", -1);
    EXPECT_GT(storedTop, 0);
    EXPECT_EQ(store.readInteger("Окна\\fmSearch\\Panel1", "Height", -1) > 0, true);

    // A second window with the same object names reads the same sections when shown.
    LayoutWindow again(&ds);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.SizeCount, 1);
    EXPECT_EQ(again.size(), QSize(420, 310));
    EXPECT_EQ(columnOrder(again.grid), QStringList({"C", "A", "B", "D"}));
    EXPECT_EQ(again.grid->horizontalHeader()->sectionSize(2), 133);
    EXPECT_EQ(again.splitter->handle(1)->y(), storedTop);
    again.close();
}

// Each unusable stored value is skipped on its own, while the usable ones are still applied and no
// error is raised.
TEST_F(LayoutMemory, BadStoredValuesArePassedOver) {
    orv::SettingsIni store = layouts();
    store.writeString("Окна\\fmSearch", "Left", "-30");
    store.writeString("Окна\\fmSearch", "Top", "abc");
    store.writeString("Окна\\fmSearch", "Width", "5000");
    store.writeString("Окна\\fmSearch", "Height", "x");
    store.writeString("Окна\\fmSearch", "WindowState", "zz");
    // A value beyond the int range is treated as not an integer, so no zoom is applied.
    store.writeString("Окна\\fmSearch", "SizeCount", "9999999999");
    // The grid lines are: an unknown field, the hidden field, a non-numeric width, a line without
    // a width, and key "10", which must sort numerically after "3".
    const char* lines[][2] = {
        {"0", "NOFIELD:50"}, {"1", "HIDDEN:40"}, {"2", "D:abc"}, {"3", "B"}, {"10", "A:90"}};
    for (const auto& l : lines)
        store.writeString("Окна\\fmSearch\\RxDBGrid1", l[0], l[1]);
    store.writeString("Окна\\fmSearch\\Splitter1", "Top", "oops");

    LayoutWindow w(&ds);
    // B's width is taken before show, so the test can check that "B" without a width leaves the
    // width unchanged.
    const int widthB = w.grid->horizontalHeader()->sectionSize(1);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.x(), 0);        // -30 raised to 0
    EXPECT_EQ(w.width(), 1000); // wider than the screen plus 10: the screen's width
    EXPECT_EQ(w.SizeCount, 0);  // not an integer: no zoom
    EXPECT_EQ(columnOrder(w.grid), QStringList({"D", "B", "A", "C"})); // "10" after "3"
    // Logical section 0 is field A, which gets its width 90 from the line under key "10".
    EXPECT_EQ(w.grid->horizontalHeader()->sectionSize(0), 90);
    EXPECT_EQ(w.grid->horizontalHeader()->sectionSize(1), widthB);
    EXPECT_TRUE(errors.isEmpty());
    w.close();
}

// Saves a toolbar to an ini file and loads it into a second toolbar, checking the line format and
// the order of entries.
TEST_F(LayoutMemory, ToolbarLinesAreWrittenAndReadBackInOrder) {
    QAction one("Первая"), two("Вторая");
    one.setObjectName("actOne");
    two.setObjectName("actTwo");
    TFileToolbar tb;
    // The toolbar's object name is the ini section name.
    tb.setObjectName("tbU739000123");
    tb.setWindowTitle("Мои команды");
    // Actions is the list against which stored action names are matched when lines are read.
    tb.Actions = {&one, &two};
    // Each button becomes a line "name.MODE_Action=action", with the mode written as G, T or GT. A
    // button without an action writes an empty value, and a named separator writes
    // "name.Separator=X".
    tb.addButton("zz", &two, TFileToolbar::DisplayMode::GlyphText);
    tb.addNamedSeparator("tbS1");
    tb.addButton("aa", &one, TFileToolbar::DisplayMode::Text);
    tb.addButton("mm", nullptr, TFileToolbar::DisplayMode::Glyph);
    int saved = 0;
    // OnSave is expected to run once per SaveToFile call.
    tb.OnSave = [&] { ++saved; };
    const QString file = QDir(dir.path()).filePath("toolbars.ini");
    tb.SaveToFile(file);
    EXPECT_EQ(saved, 1);

    QStringList stored;
    orv::SettingsIni(file).readSectionValues("tbU739000123", stored);
    for (const char* line : {"Caption=Мои команды", "zz.GT_Action=actTwo", "tbS1.Separator=X",
                             "aa.T_Action=actOne", "mm.G_Action="})
        EXPECT_TRUE(stored.contains(QString::fromUtf8(line))) << line;

    TFileToolbar back;
    back.setObjectName("tbU739000123");
    back.Actions = {&one, &two};
    // After the load only the four stored entries remain, so this earlier button "old" is gone.
    back.addButton("old", &one, TFileToolbar::DisplayMode::Glyph);
    int loaded = 0;
    back.OnLoad = [&] { ++loaded; };
    back.LoadFromfile(file, true);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(back.windowTitle(), "Мои команды");
    const QList<TFileToolbar::Entry> entries = back.entries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].name, "zz");
    EXPECT_EQ(entries[0].action, &two);
    EXPECT_EQ(entries[0].mode, TFileToolbar::DisplayMode::GlyphText);
    EXPECT_TRUE(entries[1].separator);
    EXPECT_EQ(entries[1].name, "tbS1");
    EXPECT_EQ(entries[2].name, "aa");
    EXPECT_EQ(entries[2].mode, TFileToolbar::DisplayMode::Text);
    EXPECT_EQ(entries[3].name, "mm");
    EXPECT_EQ(entries[3].action, nullptr);
    // The loaded toolbar produces the same layout lines as the saved one.
    EXPECT_EQ(back.layoutLines(), tb.layoutLines());

    // A missing file, an empty place or an empty section change nothing.
    back.LoadFromfile(QDir(dir.path()).filePath("none.ini"), true);
    back.LoadFromfile(QString(), true);
    // The four entries from the earlier load are still there.
    EXPECT_EQ(back.entryCount(), 4);
}

TEST_F(LayoutMemory, ALineNamingAnUnknownActionGivesAButtonWithoutAction) {
    QAction one("Первая");
    one.setObjectName("actOne");
    TFileToolbar tb;
    tb.setObjectName("tbU1");
    tb.Actions = {&one};
    // Action names are matched without regard to case, and "actGone" matches none. "Caption" and
    // the unknown key "Other" add no entry, which leaves two.
    tb.applyLayoutLines({"Caption=X", "b1.G_Action=ACTONE", "b2.G_Action=actGone", "Other=ignored"}, true);
    const QList<TFileToolbar::Entry> entries = tb.entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].action, &one); // found without regard to case
    EXPECT_EQ(entries[1].name, "b2");
    EXPECT_EQ(entries[1].action, nullptr);
    // Each button is a child QToolButton named after its line's name.
    auto* button = tb.findChild<QToolButton*>("b2");
    ASSERT_NE(button, nullptr);
    button->click(); // does nothing, raises nothing
    EXPECT_TRUE(button->actions().isEmpty() || button->defaultAction() == nullptr);
}

TEST_F(LayoutMemory, UniqueIdsAreDayNumberAndMilliseconds) {
    const QString a = TFileToolbar::MakeUniqueId();
    const QString b = TFileToolbar::MakeUniqueId();
    EXPECT_NE(a, b);
    // daysTo gives 0 for the same day, so the +1 makes QDate(1, 1, 1) itself day 1. Two calls in a
    // row must still differ.
    const QString day = QString::number(QDate(1, 1, 1).daysTo(QDate::currentDate()) + 1);
    EXPECT_TRUE(a.startsWith(day)) << a.toStdString();
}

TEST_F(LayoutMemory, OnlyUserToolbarsTakeCommandsFromTheCommandList) {
    makeWindow();
    TCustomizeDialog* dialog = window->createCustomizeDialog();
    // CreateToolbar with an empty caption gives the toolbar the caption "<По умолчанию>".
    TFileToolbar* user = dialog->CreateToolbar(QString(), true, window.get());
    ASSERT_TRUE(user->isUserToolbar());
    EXPECT_EQ(user->windowTitle(), "<По умолчанию>");
    // Sends a drag-enter carrying a command name and the name of its source list, and returns
    // whether the target accepted it. Setting accepted to false first means only the target can
    // accept it.
    auto dragEnter = [](QWidget* target, const QString& source) {
        QMimeData mime;
        mime.setData(TFileToolbar::commandMimeType(), "actHelpAbout");
        mime.setData(TFileToolbar::sourceMimeType(), source.toUtf8());
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        event.setAccepted(false);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    };
    // Only a drag from the "Commands" list is accepted, and only by a user toolbar; the built-in
    // tbButtons refuses even that.
    EXPECT_TRUE(dragEnter(user, "Commands"));
    EXPECT_FALSE(dragEnter(user, "OtherList"));
    QToolBar* builtIn = window->findChild<QToolBar*>("tbButtons");
    EXPECT_FALSE(dragEnter(builtIn, "Commands"));
    // The dropped button is named with the prefix "tbB" and takes the window's action of that name
    // as its default action.
    QToolButton* dropped = user->dropCommand("actHelpAbout", QPoint(0, 0));
    ASSERT_NE(dropped, nullptr);
    EXPECT_TRUE(dropped->objectName().startsWith("tbB"));
    EXPECT_EQ(dropped->defaultAction(), window->actionNamed("actHelpAbout"));
}

TEST_F(LayoutMemory, EnvironmentSaveAndRestoreBringsADeletedUserToolbarBack) {
    makeWindow();
    TCustomizeDialog* dialog = window->createCustomizeDialog();
    // With nothing saved yet, restoring creates no user toolbars.
    window->RestoreToolbars();
    EXPECT_TRUE(window->userToolbars().isEmpty());

    // Saving with no user toolbars keeps the positions only; restoring makes none.
    window->mnEnvirSaveClick();
    // Saving writes the main window's state as binary data under Toolbars.
    EXPECT_FALSE(settings->readBinary("Toolbars", "MainWindowState").isEmpty());
    window->mnEnvirRestoreClick();
    EXPECT_TRUE(window->userToolbars().isEmpty());

    // tbNewClick adds one user toolbar to the window's list.
    dialog->tbNewClick();
    ASSERT_EQ(window->userToolbars().size(), 1);
    TFileToolbar* tb = window->userToolbars().first();
    const QString name = tb->objectName();
    tb->setWindowTitle("Отчеты");
    tb->dropCommand("actReport392Pril6", QPoint(0, 0));
    tb->dropCommand("actHelpAbout", QPoint(0, 0)); // before the first
    window->mnEnvirSaveClick();

    dialog->findChild<QListWidget*>("TbList")->setCurrentRow(0);
    dialog->tbDeleteClick();
    EXPECT_TRUE(window->userToolbars().isEmpty());

    // Restoring recreates the deleted toolbar with its object name, its title and its entries in
    // their saved order.
    window->mnEnvirRestoreClick();
    ASSERT_EQ(window->userToolbars().size(), 1);
    TFileToolbar* back = window->userToolbars().first();
    EXPECT_EQ(back->objectName(), name);
    EXPECT_EQ(back->windowTitle(), "Отчеты");
    const QList<TFileToolbar::Entry> entries = back->entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].action, window->actionNamed("actHelpAbout"));
    EXPECT_EQ(entries[1].action, window->actionNamed("actReport392Pril6"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(LayoutMemory, TheCustomisingDialogManagesUserToolbarsAndListsCommandsByCategory) {
    makeWindow();
    TCustomizeDialog* dialog = window->createCustomizeDialog();
    EXPECT_EQ(dialog->windowTitle(), "Настройка панели инструментов");
    dialog->tbNewClick();
    TFileToolbar* tb = window->userToolbars().value(0);
    ASSERT_NE(tb, nullptr);
    // FormShow fills the lists. Because it runs after tbNewClick, the new toolbar is listed after
    // the three built-in ones.
    dialog->FormShow();
    auto* list = dialog->findChild<QListWidget*>("TbList");
    auto* cats = dialog->findChild<QListWidget*>("Cats");
    auto* commands = dialog->findChild<QTreeWidget*>("Commands");
    auto* rename = dialog->findChild<QPushButton*>("tbRename");
    auto* remove = dialog->findChild<QPushButton*>("tbDelete");
    // The built-in toolbars are listed too; only the user's own can be renamed or deleted, every
    // one can be hidden and shown.
    QStringList captions;
    for (int i = 0; i < list->count(); ++i)
        captions << list->item(i)->text();
    ASSERT_EQ(captions, QStringList({"Основные", "Быстрый поиск", "Страницы", "<По умолчанию>"}));
    const int userRow = 3;
    list->setCurrentRow(-1);
    // With nothing selected, rename is disabled.
    EXPECT_FALSE(rename->isEnabled());
    // The main built-in toolbar is itself a TFileToolbar named tbButtons.
    auto* main = window->findChild<TFileToolbar*>("tbButtons");
    ASSERT_NE(main, nullptr);
    list->setCurrentRow(0);
    EXPECT_FALSE(rename->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(main->isHidden());
    // tbShowHideClick toggles the selected toolbar, whether built-in or user.
    dialog->tbShowHideClick();
    EXPECT_TRUE(main->isHidden());
    dialog->tbShowHideClick();
    EXPECT_FALSE(main->isHidden());
    list->setCurrentRow(userRow);
    EXPECT_TRUE(rename->isEnabled());
    EXPECT_TRUE(remove->isEnabled());

    // Categories: "(Все)" and each category once; a category lists its commands only.
    QStringList categories;
    for (int i = 0; i < cats->count(); ++i)
        categories << cats->item(i)->text();
    EXPECT_EQ(categories.count("(Все)"), 1);
    EXPECT_EQ(categories.count("Помощь"), 1);
    // Before a category is picked, the tree holds one item per action of the window.
    EXPECT_EQ(commands->topLevelItemCount(), window->actionList().size());
    cats->setCurrentItem(cats->findItems("Помощь", Qt::MatchExactly).value(0));
    QStringList helpCommands;
    for (int i = 0; i < commands->topLevelItemCount(); ++i)
        helpCommands << commands->topLevelItem(i)->text(1);
    EXPECT_EQ(helpCommands, QStringList({"Содержание помощи", "О программе"}));
    commands->setCurrentItem(commands->topLevelItem(1));
    // Selecting a command shows its caption in Label3.
    EXPECT_EQ(dialog->findChild<QLabel*>("Label3")->text(), "О программе");

    // Rename asks with the current caption; show/hide toggles the toolbar.
    QString asked;
    // askCaption stands in for the caption prompt. It receives the current caption, may change it,
    // and returns true to accept the change.
    dialog->askCaption = [&](QString& caption) {
        asked = caption;
        caption = "Мои отчеты";
        return true;
    };
    dialog->tbRenameClick();
    EXPECT_EQ(asked, "<По умолчанию>");
    EXPECT_EQ(tb->windowTitle(), "Мои отчеты");
    // The list row shows the new caption as well.
    EXPECT_EQ(list->item(userRow)->text(), "Мои отчеты");
    const bool visible = !tb->isHidden();
    dialog->tbShowHideClick();
    EXPECT_EQ(!tb->isHidden(), !visible);

    // The toolbars' pop-up menu: one item per toolbar, built-in ones first, a separator,
    // "Настроить"; each item toggles its toolbar.
    std::unique_ptr<QMenu> popup(window->createPopupMenu());
    const QList<QAction*> items = popup->actions();
    // The menu has six items: three built-in toolbars, the user toolbar, a separator and
    // "Настроить".
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0]->text(), "Основные");
    // Each item's object name is "pm" followed by its toolbar's object name.
    EXPECT_EQ(items[0]->objectName(), "pmtbButtons");
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_EQ(items[1]->text(), "Быстрый поиск");
    EXPECT_EQ(items[2]->text(), "Страницы");
    EXPECT_FALSE(items[2]->isChecked()); // the light mode's toolbar
    EXPECT_EQ(items[3]->text(), "Мои отчеты");
    EXPECT_EQ(items[3]->objectName(), "pm" + tb->objectName());
    EXPECT_EQ(items[3]->isChecked(), !tb->isHidden());
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_EQ(items[5]->text(), "Настроить");
    // Triggering an item toggles its toolbar, which undoes the earlier tbShowHideClick and brings
    // back the visibility recorded before it.
    items[3]->trigger();
    EXPECT_EQ(!tb->isHidden(), visible);
    items[1]->trigger();
    // Item 1 belongs to tbLookups, which must be hidden after the trigger.
    EXPECT_TRUE(window->findChild<TFileToolbar*>("tbLookups")->isHidden());
}

TEST_F(LayoutMemory, ADroppedCommandLandsWhereItWasDropped) {
    makeWindow();
    // The window is shown so that the buttons get real geometry for the drop position.
    window->show();
    TCustomizeDialog* dialog = window->createCustomizeDialog();
    TFileToolbar* tb = dialog->CreateToolbar(QString(), true, window.get());
    QToolButton* first = tb->dropCommand("actHelpAbout", QPoint(0, 0));
    tb->dropCommand("actCommonIni", QPoint(10000, 0)); // past the end: appended
    ASSERT_EQ(tb->entryCount(), 2);
    // Lays out the buttons so that the first button's geometry gives a real drop point.
    tb->adjustSize();
    QMimeData mime;
    mime.setData(TFileToolbar::commandMimeType(), "actSystemKursView");
    mime.setData(TFileToolbar::sourceMimeType(), "Commands");
    // Dropped on the first button: it takes that button's place. (A drop goes to the widget
    // that took the drag when it entered.)
    QDragEnterEvent enter(first->geometry().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tb, &enter);
    ASSERT_TRUE(enter.isAccepted());
    // Dropping at the first button's centre inserts the command before that button and shifts the
    // existing entries right.
    QDropEvent drop(QPointF(first->geometry().center()), Qt::CopyAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(tb, &drop);
    const QList<TFileToolbar::Entry> entries = tb->entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].action, window->actionNamed("actSystemKursView"));
    // A command dropped by drag and drop gets Glyph mode.
    EXPECT_EQ(entries[0].mode, TFileToolbar::DisplayMode::Glyph);
    EXPECT_EQ(entries[1].action, window->actionNamed("actHelpAbout"));
    EXPECT_EQ(entries[2].action, window->actionNamed("actCommonIni"));
}

} // namespace
