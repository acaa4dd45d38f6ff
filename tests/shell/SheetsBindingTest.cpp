// The common buttons of the main window follow the page and the grid with the focus.
#include "SheetsTestSupport.h"

#include "app/HelpViewer.h"
#include "app/ProgramPaths.h"

#include <QDir>
#include <QGroupBox>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace {

using B = TfSheets::CommonButton;

// These are the handler names the five common buttons are expected to run, plus the object name of
// the menu attached to the filter button. An empty string means the button runs nothing or the
// filter button has no menu.
struct Expected {
    QString add, edit, del, ref, print, filter;
};

// SetUp passes these handler names to recordCommands, so runs of these handlers can be seen by
// name. The batch-item test records two more of its own.
const QStringList kAllHandlers = {"mnOrganizAddClick",
                                  "mnOrganizEditClick",
                                  "mnOrganizDelClick",
                                  "pmOrganizRefClick",
                                  "mnOrganizPrintClick",
                                  "mnDogovorAddClick",
                                  "mnDogovorEditClick",
                                  "mnDogovorDelClick",
                                  "pmDogovorRefClick",
                                  "mnDogovorPrintClick",
                                  "mnUchCardAddClick",
                                  "mnUchCardEditClick",
                                  "mnUchCardDelClick",
                                  "pmUchCardRefClick",
                                  "mnUchCardPrintClick",
                                  "mnTovUchCardAddClick",
                                  "mnTovUchCardEditClick",
                                  "mnTovUchCardDelClick",
                                  "pmTovUchCardRefClick",
                                  "mnDocUchCardAddClick",
                                  "mnDocUchCardEditClick",
                                  "mnDocUchCardDelClick",
                                  "mnDocUchCardRefClick",
                                  "mnGTDAddClick",
                                  "mnGTDEditClick",
                                  "mnGTDDelClick",
                                  "mnGTDRefClick",
                                  "mnGTDPrintClick",
                                  "mnPayRubAddClick",
                                  "mnPayRubEditClick",
                                  "mnPayRubDelClick",
                                  "pmPayRubRefClick",
                                  "mnPayValAddClick",
                                  "mnPayValEditClick",
                                  "mnPayValDelClick",
                                  "pmPayValRefClick",
                                  "mnGTDTovAddClick",
                                  "mnGTDTovEditClick",
                                  "mnGTDTovDelClick",
                                  "mnGTDTovRefClick",
                                  "mnGTDTovPrintClick",
                                  "mnComissAddClick",
                                  "mnComissEditClick",
                                  "mnComissDelClick",
                                  "mnComissRefClick",
                                  "mnStorOrgAddClick",
                                  "mnStorOrgEditClick",
                                  "mnStorOrgDelClick",
                                  "mnStorOrgRefClick",
                                  "mnStorOrgPrintClick",
                                  "mnPPAddClick",
                                  "mnPPEditClick",
                                  "mnPPDelClick",
                                  "pmPPRefClick",
                                  "mnPPPrintClick",
                                  "mnZPAddClick",
                                  "mnZPEditClick",
                                  "mnZPDelClick",
                                  "pmZPRefClick",
                                  "mnZPPrintClick",
                                  "mnVirtBillDebitAddClick",
                                  "mnVirtBillDebitEditClick",
                                  "mnVirtBillDebitDelClick",
                                  "mnVirtBillDebitRefClick",
                                  "mnVirtBillDebitPrintClick",
                                  "mnVirtBillCreditAddClick",
                                  "mnVirtBillCreditEditClick",
                                  "mnVirtBillCreditDelClick",
                                  "mnVirtBillCreditRefClick",
                                  "mnVirtBillCreditPrintClick"};

// These are the object names of the eight page menus, one per page index. While page p is current,
// kPageMenus[p] must be the only one of them whose menu action is visible.
const char* const kPageMenus[] = {"mnOrganiz", "mnDogovor", "mnUchCard", "mnPay",
                                  "mnComiss",  "mnStorOrg", "mnPPZP",    "mnVirtBill"};

// The fixture builds and shows the main window with every handler in kAllHandlers recorded. Its
// helpers switch pages with a real tab click and compare the common buttons against an Expected
// row.
class SheetsBinding : public SheetsWindow {
protected:
    // The window must exist before recordCommands can act on it. It is shown last, so each test
    // starts from a visible window whose handlers are already recorded.
    void SetUp() override {
        SheetsWindow::SetUp();
        makeWindow();
        recordCommands(kAllHandlers);
        showWindow();
    }
    // Clicks the centre of the tab, so the page changes by the same route a user takes, unlike
    // setCurrentIndex. The test fails if the click did not land on the requested page.
    void clickTab(int page) {
        QTabBar* bar = window->pageControl()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
        ASSERT_EQ(window->currentPage(), page);
    }
    // SCOPED_TRACE tags every failure with the page or grid being checked, since the helper runs
    // dozens of times per test. The filter is compared by the drop-down's object name, or by an
    // empty string when the filter button has no menu.
    void expectButtons(const Expected& e, const QString& where) {
        SCOPED_TRACE(where.toStdString());
        EXPECT_EQ(clickResult(B::Add), e.add);
        EXPECT_EQ(clickResult(B::Edit), e.edit);
        EXPECT_EQ(clickResult(B::Del), e.del);
        EXPECT_EQ(clickResult(B::Ref), e.ref);
        EXPECT_EQ(clickResult(B::Print), e.print);
        QMenu* dropDown = window->filterButton()->menu();
        EXPECT_EQ(dropDown ? dropDown->objectName() : QString(), e.filter);
    }
};

TEST_F(SheetsBinding, EachPageBindsItsCommandsAndShowsOnlyItsMenu) {
    // Indexed by page number 0 to 7. Page 4 has neither print nor filter, and pages 0 and 5 have
    // no filter. Page 6 starts bound to the PP handlers and page 7 to the debit handlers, not to
    // ZP or credit.
    const Expected pages[] = {
        {"mnOrganizAddClick", "mnOrganizEditClick", "mnOrganizDelClick", "pmOrganizRefClick",
         "mnOrganizPrintClick", ""},
        {"mnDogovorAddClick", "mnDogovorEditClick", "mnDogovorDelClick", "pmDogovorRefClick",
         "mnDogovorPrintClick", "pmddfltDogovor"},
        // Pages whose record commands belong to their grids put the focus into the main grid:
        // its commands work at once.
        {"mnUchCardAddClick", "mnUchCardEditClick", "mnUchCardDelClick", "pmUchCardRefClick",
         "mnUchCardPrintClick", "pmddfltUchcard"},
        {"mnGTDAddClick", "mnGTDEditClick", "mnGTDDelClick", "mnGTDRefClick", "mnGTDPrintClick",
         "pmddfltGTD"},
        {"mnComissAddClick", "mnComissEditClick", "mnComissDelClick", "mnComissRefClick", "", ""},
        {"mnStorOrgAddClick", "mnStorOrgEditClick", "mnStorOrgDelClick", "mnStorOrgRefClick",
         "mnStorOrgPrintClick", ""},
        {"mnPPAddClick", "mnPPEditClick", "mnPPDelClick", "pmPPRefClick", "mnPPPrintClick", "pmddfltPP"},
        {"mnVirtBillDebitAddClick", "mnVirtBillDebitEditClick", "mnVirtBillDebitDelClick",
         "mnVirtBillDebitRefClick", "mnVirtBillDebitPrintClick", "pmddfltVirtBillDebit"},
    };
    // Walk forwards and back, so every page is entered from a neighbour on both sides.
    const int order[] = {1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, 7, 0};
    // Page 0 is current at the start, so it is checked only after arriving from 1 and later from
    // 7. A binding left behind by the previous page would show up here as that page's handler
    // name.
    for (int page : order) {
        clickTab(page);
        expectButtons(pages[page], QStringLiteral("page %1").arg(page));
        // All eight menus are checked each time. A menu left visible from the previous page fails
        // just as a missing one does.
        for (int p = 0; p < 8; ++p)
            EXPECT_EQ(window->menuNamed(QString::fromLatin1(kPageMenus[p]))->menuAction()->isVisible(),
                      p == page)
                << "menu " << kPageMenus[p] << " on page " << page;
    }
    // Any messages gathered in the fixture's errors list during the walk fail the test, printed
    // one per line.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Each row focuses one grid and checks what the buttons run while it has focus. It then moves
// focus to the page control and checks what is left bound.
TEST_F(SheetsBinding, EachGridBindsOnEnteringAndUnbindsOnLeaving) {
    // The enter values hold while the grid has focus, and the leave values once focus has moved to
    // the page control.
    struct Row {
        const char* grid;
        int page;
        int gtdTab; // the declarations page's inner tab, -1 elsewhere
        Expected enter, leave;
    };
    // On pages 2 and 3 only Ref stays bound after leaving, to that page's refresh handler. Pages 6
    // and 7 keep nothing. grEhGTDPays binds the same handlers as grPayRub, and leaving grGTDTov
    // brings back the pmddfltGTD drop-down.
    const Row rows[] = {
        {"grUchCard",
         2,
         -1,
         {"mnUchCardAddClick", "mnUchCardEditClick", "mnUchCardDelClick", "pmUchCardRefClick",
          "mnUchCardPrintClick", "pmddfltUchcard"},
         {"", "", "", "pmUchCardRefClick", "", ""}},
        {"grTovUchCard",
         2,
         -1,
         {"mnTovUchCardAddClick", "mnTovUchCardEditClick", "mnTovUchCardDelClick", "pmTovUchCardRefClick", "",
          ""},
         {"", "", "", "pmUchCardRefClick", "", ""}},
        {"grDocsUchcard",
         2,
         -1,
         {"mnDocUchCardAddClick", "mnDocUchCardEditClick", "mnDocUchCardDelClick", "mnDocUchCardRefClick", "",
          ""},
         {"", "", "", "pmUchCardRefClick", "", ""}},
        {"grGTD",
         3,
         0,
         {"mnGTDAddClick", "mnGTDEditClick", "mnGTDDelClick", "mnGTDRefClick", "mnGTDPrintClick",
          "pmddfltGTD"},
         {"", "", "", "mnGTDRefClick", "", ""}},
        {"grPayRub",
         3,
         0,
         {"mnPayRubAddClick", "mnPayRubEditClick", "mnPayRubDelClick", "pmPayRubRefClick", "", ""},
         {"", "", "", "mnGTDRefClick", "", ""}},
        {"grEhGTDPays",
         3,
         2,
         {"mnPayRubAddClick", "mnPayRubEditClick", "mnPayRubDelClick", "pmPayRubRefClick", "", ""},
         {"", "", "", "mnGTDRefClick", "", ""}},
        {"grPayVal",
         3,
         0,
         {"mnPayValAddClick", "mnPayValEditClick", "mnPayValDelClick", "pmPayValRefClick", "", ""},
         {"", "", "", "mnGTDRefClick", "", ""}},
        {"grGTDTov",
         3,
         1,
         {"mnGTDTovAddClick", "mnGTDTovEditClick", "mnGTDTovDelClick", "mnGTDTovRefClick",
          "mnGTDTovPrintClick", ""},
         {"", "", "", "mnGTDRefClick", "", "pmddfltGTD"}},
        {"grPP",
         6,
         -1,
         {"mnPPAddClick", "mnPPEditClick", "mnPPDelClick", "pmPPRefClick", "mnPPPrintClick", "pmddfltPP"},
         {"", "", "", "", "", ""}},
        {"grZP",
         6,
         -1,
         {"mnZPAddClick", "mnZPEditClick", "mnZPDelClick", "pmZPRefClick", "mnZPPrintClick", "pmddfltZP"},
         {"", "", "", "", "", ""}},
        {"grDebit",
         7,
         -1,
         {"mnVirtBillDebitAddClick", "mnVirtBillDebitEditClick", "mnVirtBillDebitDelClick",
          "mnVirtBillDebitRefClick", "mnVirtBillDebitPrintClick", "pmddfltVirtBillDebit"},
         {"", "", "", "", "", ""}},
        {"grCredit",
         7,
         -1,
         {"mnVirtBillCreditAddClick", "mnVirtBillCreditEditClick", "mnVirtBillCreditDelClick",
          "mnVirtBillCreditRefClick", "mnVirtBillCreditPrintClick", "pmddfltVirtBillCredit"},
         {"", "", "", "", "", ""}},
    };
    // The rows run one after another without a reset, so each row starts from whatever state the
    // previous row left.
    for (const Row& row : rows) {
        clickTab(row.page);
        // Rows with gtdTab -1 leave the inner tab widget pcGTD untouched.
        if (row.gtdTab >= 0) window->findChild<QTabWidget*>("pcGTD")->setCurrentIndex(row.gtdTab);
        QTableView* g = window->grid(QString::fromLatin1(row.grid));
        ASSERT_NE(g, nullptr) << row.grid;
        // hasFocus is asserted because a grid on a page or inner tab that is not shown would not
        // take the focus. The button checks would then measure the wrong binding.
        g->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(g->hasFocus()) << row.grid;
        expectButtons(row.enter, QStringLiteral("entering %1").arg(row.grid));
        // Leaving a grid is simulated by moving the focus to the page control, which is not one of
        // the grids.
        window->pageControl()->setFocus(Qt::OtherFocusReason);
        expectButtons(row.leave, QStringLiteral("leaving %1").arg(row.grid));
    }
    // Grids outside the table bind nothing on focus: the page's binding stays.
    clickTab(1);
    // clickTab(1) bound the page's mnDogovor handlers. Add must still run mnDogovorAddClick after
    // grDogovor takes the focus.
    window->grid("grDogovor")->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(clickResult(B::Add), "mnDogovorAddClick");
}

// The focus starts in the page 0 organisation grid. After the click to page 6, Add runs
// mnPPAddClick at once, and moving the focus to grZP then rebinds Add to mnZPAddClick.
TEST_F(SheetsBinding, LeavingTheOrganisationGridForTheCustomsPageBindsItsFirstGridAtOnce) {
    window->grid("grOrganiz")->setFocus(Qt::OtherFocusReason);
    clickTab(6);
    EXPECT_EQ(clickResult(B::Add), "mnPPAddClick") << "no click into the grid needed";
    window->grid("grZP")->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(clickResult(B::Add), "mnZPAddClick");
}

// Calling setCurrentIndex with the page that is already current must not replace the goods grid's
// binding with the page's own mnUchCard binding.
TEST_F(SheetsBinding, APageKeepsTheBindingOfItsFocusedGrid) {
    clickTab(2);
    window->grid("grTovUchCard")->setFocus(Qt::OtherFocusReason);
    // Changing the page in code while the focus stays in the goods grid: the goods commands stay.
    window->pageControl()->setCurrentIndex(2);
    EXPECT_EQ(clickResult(B::Add), "mnTovUchCardAddClick");
}

// mnSystemBlanks is expected to start disabled and mnOrganizAdd enabled. setCommand with an empty
// function then disables both the menu item and the common Add button.
TEST_F(SheetsBinding, CommandsNobodySetLeaveTheirItemsDisabled) {
    EXPECT_FALSE(window->actionNamed("mnSystemBlanks")->isEnabled());
    EXPECT_TRUE(window->actionNamed("mnOrganizAdd")->isEnabled());
    window->setCommand("mnOrganizAddClick", {});
    EXPECT_FALSE(window->actionNamed("mnOrganizAdd")->isEnabled());
    EXPECT_FALSE(window->commonButton(B::Add)->isEnabled());
    // A disabled button runs nothing.
    EXPECT_EQ(clickResult(B::Add), "");
    // Captions and shortcuts as the menus show them.
    EXPECT_EQ(window->actionNamed("mnOrganizFind")->shortcut(), QKeySequence("Ctrl+I"));
    // The pm popup items carry the grid keys Return, Delete, Insert and Ctrl+R, while the
    // main-menu add item carries no shortcut.
    EXPECT_EQ(window->actionNamed("pmOrganizEdit")->shortcut(), QKeySequence(Qt::Key_Return));
    EXPECT_EQ(window->actionNamed("pmOrganizDel")->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(window->actionNamed("pmOrganizAdd")->shortcut(), QKeySequence(Qt::Key_Insert));
    EXPECT_EQ(window->actionNamed("pmOrganizRef")->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_TRUE(window->actionNamed("mnOrganizAdd")->shortcut().isEmpty());
    // Both recalculation items are expected to start hidden.
    EXPECT_FALSE(window->actionNamed("mnPPRecalc")->isVisible());
    EXPECT_FALSE(window->actionNamed("mnZPRecalc")->isVisible());
}

// ran is cleared after focusing, so only the four inputs below count. Insert maps to Add, Delete
// to Del, Ctrl+R to Ref and a double-click to Edit, in that order.
TEST_F(SheetsBinding, PopupKeysAndDoubleClickRunTheGridsCommands) {
    QTableView* g = window->grid("grOrganiz");
    g->setFocus(Qt::OtherFocusReason);
    ran.clear();
    QTest::keyClick(g, Qt::Key_Insert);
    QTest::keyClick(g, Qt::Key_Delete);
    QTest::keyClick(g, Qt::Key_R, Qt::ControlModifier);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton);
    EXPECT_EQ(ran, QStringList({"mnOrganizAddClick", "mnOrganizDelClick", "pmOrganizRefClick",
                                "mnOrganizEditClick"}));
}

// The fixture answers with confirmAnswer and counts questions asked. After the refusal, close()
// asks a second question and is refused, so the count is 2 from there on. Once DoQueries is false,
// neither ConfirmAction nor close() asks, and the count stays at 2.
TEST_F(SheetsBinding, ConfirmActionAsksUnlessQueriesAreOff) {
    confirmAnswer = false;
    EXPECT_FALSE(window->ConfirmAction(QStringLiteral("Будет удалено: x.")));
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(askedOkFocused);  // a deletion's question does not focus OK
    EXPECT_FALSE(window->close()); // a refusal keeps the window open
    EXPECT_TRUE(window->isVisible());
    // Closing says what it does; OK is focused, nothing is deleted.
    EXPECT_EQ(askedWhat, QStringLiteral("Работа с программой будет завершена."));
    EXPECT_TRUE(askedOkFocused);
    // QueriesOff picks up the changed setting without reopening the window.
    settings->writeBool("Settings", "DoQueries", false);
    EXPECT_TRUE(window->QueriesOff());
    EXPECT_TRUE(window->ConfirmAction(QString()));
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(window->close()); // closes without a question
    EXPECT_EQ(questions, 2);
}

// Light mode hides the tab bar and uses the pages toolbar instead. Each toolbar action carries a
// tag counted from 1, while currentPage counts from 0, so the action tagged 2 leads to page 1.
TEST_F(SheetsBinding, LightModeOffersFourPageButtons) {
    window->mnEnvirSaveClick(); // positions saved while the pages toolbar is hidden
    window->applyLightMode();
    EXPECT_FALSE(window->pageControl()->tabBar()->isVisible());
    QToolBar* pages = window->pagesToolbar();
    ASSERT_TRUE(pages->isVisible());
    struct Button {
        const char* caption;
        const char* hint;
        int tag;
    };
    const Button buttons[] = {{"Организации", "Страница организаций", 1},
                              {"Договоры", "Страница договоров", 2},
                              {"Уч. карточки", "Страница Учетных карточек", 3},
                              {"ГТД", "Страница ГТД-платежей", 4}};
    const QList<QAction*> actions = pages->actions();
    // Exactly four actions, in page order. A fifth or a missing one fails here, before the loop
    // indexes them.
    ASSERT_EQ(actions.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(actions[i]->text(), QString::fromUtf8(buttons[i].caption));
        EXPECT_EQ(actions[i]->toolTip(), QString::fromUtf8(buttons[i].hint));
        EXPECT_EQ(actions[i]->property("tag").toInt(), buttons[i].tag);
    }
    // Stored toolbar positions from a run without the light mode do not hide the pages toolbar.
    window->RestoreToolbars();
    EXPECT_TRUE(pages->isVisible());
    // "Договоры": the contract page, its menu, its commands and its drop-down.
    actions[1]->trigger();
    EXPECT_EQ(window->currentPage(), 1);
    EXPECT_TRUE(window->menuNamed("mnDogovor")->menuAction()->isVisible());
    EXPECT_FALSE(window->menuNamed("mnOrganiz")->menuAction()->isVisible());
    EXPECT_EQ(clickResult(B::Add), "mnDogovorAddClick");
    EXPECT_EQ(window->boundFilter(), "pmddfltDogovor");
    // "Уч. карточки" with the focus in the card grid: only the menus change.
    actions[2]->trigger();
    window->grid("grUchCard")->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(clickResult(B::Add), "mnUchCardAddClick");
    actions[2]->trigger();
    EXPECT_EQ(clickResult(B::Add), "mnUchCardAddClick");
    EXPECT_TRUE(window->menuNamed("mnUchCard")->menuAction()->isVisible());
    // "ГТД" with the focus in the rouble payments: the page's menu shows, nothing else moves.
    actions[3]->trigger();
    window->grid("grPayRub")->setFocus(Qt::OtherFocusReason);
    // Going from page 3, with the focus in grPayRub, to page 0 binds the organisation handlers.
    // The grid's binding does not carry over to another page.
    actions[0]->trigger();
    EXPECT_EQ(window->currentPage(), 0);
    EXPECT_EQ(clickResult(B::Add), "mnOrganizAddClick");
}

// Runs for both grids of page 6. Ctrl+Alt+Enter turns in-place editing on, and a second press must
// give back exactly the first captured state, compared field by field through the defaulted ==.
TEST_F(SheetsBinding, CtrlAltEnterTwiceReturnsThePaymentOrderGridToItsFirstState) {
    clickTab(6);
    for (const char* name : {"grPP", "grZP"}) {
        QTableView* g = window->grid(QString::fromLatin1(name));
        auto* box = qobject_cast<QGroupBox*>(g->parentWidget());
        // grPP pairs with pmPP and grZP with pmZP. popup + "Edit" then names, for example,
        // pmPPEdit.
        const QString popup = QString::fromLatin1(name) == "grPP" ? "pmPP" : "pmZP";
        // State gathers what the toggle changes: the group box title and caption colour, the
        // grid's edit triggers, and the popup Edit and Del shortcuts.
        struct State {
            QString title;
            QColor captionColor;
            int editTriggers;
            QKeySequence editKey, delKey;
            bool operator==(const State&) const = default;
        };
        auto state = [&] {
            return State{box->title(), box->palette().color(QPalette::WindowText), int(g->editTriggers()),
                         window->actionNamed(popup + "Edit")->shortcut(),
                         window->actionNamed(popup + "Del")->shortcut()};
        };
        const State first = state();
        g->setFocus(Qt::OtherFocusReason);
        // While editing, the title gains a suffix and the caption turns blue (0, 0, 255). The grid
        // gets edit triggers, and both popup shortcuts are cleared.
        QTest::keyClick(g, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
        const State editing = state();
        EXPECT_TRUE(editing.title.endsWith(" - режим редактирования")) << name;
        EXPECT_EQ(editing.captionColor, QColor(0, 0, 255));
        EXPECT_NE(editing.editTriggers, int(QAbstractItemView::NoEditTriggers));
        EXPECT_TRUE(editing.editKey.isEmpty());
        EXPECT_TRUE(editing.delKey.isEmpty());
        ran.clear();
        QTest::mouseDClick(g->viewport(), Qt::LeftButton);
        EXPECT_TRUE(ran.isEmpty()) << "no edit command while editing in place";
        QTest::keyClick(g, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_TRUE(state() == first) << name;
        // Once editing is off again, the same double-click runs exactly one Edit handler, the one
        // for this grid.
        QTest::mouseDClick(g->viewport(), Qt::LeftButton);
        EXPECT_EQ(ran, QStringList{popup == "pmPP" ? "mnPPEditClick" : "mnZPEditClick"});
    }
}

} // namespace

// F1 opens the help of the page shown, and in an open menu of the main menu that menu's help.
TEST_F(SheetsBinding, F1OpensTheHelpOfThePageOrMenu) {
    // The help file is set first, so F1 opens pages from the resources directory. Each page maps
    // to one file and anchor; for example, page 3 maps to gtd.html#ctx53.
    orv::app::setHelpFile(
        QDir(orv::app::ProgramPaths::resourcesDir()).filePath(QStringLiteral("help/ORV.html")));
    const struct {
        int page;
        const char* page_file;
        const char* anchor;
    } pages[] = {{0, "organiz.html", "ctx50"}, {3, "gtd.html", "ctx53"}, {7, "virtbill.html", "ctx57"}};
    for (const auto& p : pages) {
        window->selectPage(p.page);
        // The main window is made active again before each F1, since the previous round's key
        // shows the help viewer.
        QApplication::setActiveWindow(window.get());
        QTest::keyClick(window.get(), Qt::Key_F1);
        const QUrl shown = orv::app::HelpViewer::instance()->source();
        EXPECT_EQ(shown.fileName(), QLatin1String(p.page_file)) << p.page;
        EXPECT_EQ(shown.fragment(), QLatin1String(p.anchor)) << p.page;
    }
    // With the reports menu popped up, F1 goes to the menu. The viewer must then show the anchor
    // ctx23, not the page's anchor.
    QMenu* reports = window->menuNamed(QStringLiteral("mnReports"));
    reports->popup(window->mapToGlobal(QPoint(10, 10)));
    QTest::keyClick(reports, Qt::Key_F1);
    reports->hide();
    EXPECT_EQ(orv::app::HelpViewer::instance()->source().fragment(), QStringLiteral("ctx23"));
    // The viewer is a shared instance, so it is closed here to keep it from staying open after
    // this test.
    orv::app::HelpViewer::instance()->close();
}

// The two batch items of "Загрузка ТПО" keep their names and each runs its own command: the
// command is told which tables it reads by the item, not by asking which item was chosen.
TEST_F(SheetsBinding, EachReceiptOrderBatchItemRunsItsOwnCommand) {
    // Records these two handlers on top of the list SetUp recorded.
    recordCommands({"N23Click", "N32Click"});
    const struct {
        const char* item;
        const char* command;
    } items[] = {{"N22", "N23Click"}, {"N32", "N32Click"}};
    for (const auto& i : items) {
        QAction* a = window->actionNamed(QString::fromLatin1(i.item));
        ASSERT_NE(a, nullptr) << i.item;
        EXPECT_TRUE(a->isEnabled()) << i.item;
        ran.clear();
        a->trigger();
        EXPECT_EQ(ran, QStringList{QString::fromLatin1(i.command)}) << i.item;
    }
}

// At 800 pixels the page tabs do not all fit: the tab bar scrolls, so the last pages
// ("Таможня", "Виртуальный счет") are reached and shown whole instead of being cut off.
TEST_F(SheetsBinding, AtEightHundredPixelsEveryPageTabCanBeReached) {
    // After the resize and show, the width may come out under 800 but must not exceed it.
    window->resize(800, 600);
    showWindow();
    EXPECT_LE(window->width(), 800);
    QTabBar* bar = window->pageControl()->tabBar();
    // Scroll buttons must be on, or the tabs past the visible width could not be reached.
    EXPECT_TRUE(bar->usesScrollButtons());
    for (const QString& title : {QStringLiteral("Таможня"), QStringLiteral("Виртуальный счет")}) {
        SCOPED_TRACE(title.toStdString());
        int index = -1;
        // The tab is found by its caption, with the last match winning. -1 means no tab has that
        // caption.
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == title) index = i;
        ASSERT_GE(index, 0);
        window->pageControl()->setCurrentIndex(index);
        QApplication::processEvents();
        // After selection, the whole tab rectangle must lie inside the bar, that is, scrolled into
        // view and not clipped.
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(index))) << "tab cut off";
    }
}
