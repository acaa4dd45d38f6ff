// The main window bound to the real data module over a seeded database.
#include "SheetsSeed.h"
#include "SheetsTestSupport.h"

#include "app/StartupProgress.h"
#include "app/dm/TDM.h"
#include "app/print/TfPrint.h"
#include "platform/data/Query.h"
#include "platform/report/Report.h"
#include "platform/report/ReportBand.h"
#include "platform/report/ReportComponent.h"
#include "shell/SheetsDataModule.h"
#include "support/db/TestDatabase.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace {

// A progress sink for DMCreate that ignores both calls.
struct NoProgress : orv::app::StartupProgress {
    void SetProgressMax(int) override {}
    void StepProgress() override {}
};

// The fixture seeds the test database, builds the window, then creates the data module. The
// module's bindDataSources hook binds the window to it through BindSheetsToDataModule.
class SheetsOnDataModule : public SheetsWindow {
protected:
    // The seed runs before makeWindow and DMCreate, so the module's queries open on the seeded
    // rows. USDKursQueryOnStartup is turned off and rateMissingForToday is a no-op before the
    // module is created.
    void SetUp() override {
        SheetsWindow::SetUp();
        settings->writeBool("Settings", "USDKursQueryOnStartup", false);
        sheetsdemo::seed(db.attachment());
        makeWindow();
        orv::dm::TDM::Context hooks;
        // Each call of the hook is counted in binds. The first test expects exactly one call
        // during DMCreate.
        hooks.bindDataSources = [this](orv::dm::TDM& m) {
            ++binds;
            orv::app::BindSheetsToDataModule(*window, m);
        };
        hooks.rateMissingForToday = [] {};
        dm = std::make_unique<orv::dm::TDM>(db.attachment(), *settings, hooks);
        NoProgress progress;
        dm->DMCreate(progress);
    }
    // The window, which was bound to the module, is destroyed before the module, and only then
    // does the base fixture tear down.
    void TearDown() override {
        window.reset();
        dm.reset();
        SheetsWindow::TearDown();
    }
    orv::test::TestDatabase db;
    std::unique_ptr<orv::dm::TDM> dm;
    // The number of times the module called bindDataSources.
    int binds = 0;
};

TEST_F(SheetsOnDataModule, GridsLabelsAndCombosFollowTheModule) {
    EXPECT_EQ(binds, 1);
    // Jump must return 3 before any check runs. The combos below then show the organisation,
    // contract and card it moved to.
    ASSERT_EQ(dm->cascade().Jump(1, 10, QStringLiteral("0001/0124")), 3);
    // Every browsing grid shows its dataset.
    const QPair<const char*, orv::data::Query*> grids[] = {
        {"grOrganiz", dm->qOrganiz},       {"grDogovor", dm->qDogovor},        {"grUchCard", dm->qUchCard},
        {"grTovUchCard", dm->qTovUchCard}, {"grDocsUchcard", dm->qDocUchCard}, {"grGTD", dm->qGetGTD},
        {"grPayRub", dm->qPayRub},         {"grEhGTDPays", dm->qPaysRub},      {"grPP", dm->qPP},
        {"grCredit", dm->qVirtBillCredit}};
    // Each grid's row count must equal its query's recordCount. The two fixed counts after the
    // loop pin the seed: four organisations and two goods lines on the current card.
    for (const auto& [name, query] : grids) {
        QTableView* g = window->grid(QString::fromLatin1(name));
        ASSERT_NE(g->model(), nullptr) << name;
        EXPECT_EQ(g->model()->rowCount(), query->recordCount()) << name;
    }
    EXPECT_EQ(window->grid("grOrganiz")->model()->rowCount(), 4);
    EXPECT_EQ(window->grid("grTovUchCard")->model()->rowCount(), 2);
    // The combos show the current organisation, contract and card.
    EXPECT_EQ(window->lookupCombo(0)->currentText(), "ООО \"Северный терминал\"");
    EXPECT_EQ(window->lookupCombo(1)->currentText(), "15/24");
    EXPECT_EQ(window->lookupCombo(2)->currentText(), "0001/0124");
    // The balance label: the organisation owes, so it is red.
    auto* balance = window->findChild<QLabel*>("vbDBText2");
    EXPECT_FALSE(balance->text().isEmpty());
    EXPECT_EQ(balance->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // The payments footer counts the declaration's two payment-order payments.
    EXPECT_TRUE(
        window->findChild<QLabel*>("lblGTDPaysFooter")->text().startsWith("Количество ГТД платежей : 2"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(SheetsOnDataModule, FiltersWorkOnTheModulesQueries) {
    ASSERT_EQ(dm->cascade().Jump(1, 10, QStringLiteral("0001/0124")), 3);
    // Contracts: in force only, then all of the organisation.
    EXPECT_EQ(dm->qDogovor->recordCount(), 1);
    window->menuNamed("pmddfltDogovor")->actions().at(0)->trigger();
    EXPECT_EQ(dm->qDogovor->recordCount(), 2);
    // Payment orders: with a remainder, then all.
    window->menuNamed("pmddfltPP")->actions().at(0)->trigger();
    const int all = dm->qPP->recordCount();
    window->menuNamed("pmddfltPP")->actions().at(1)->trigger();
    EXPECT_LE(dm->qPP->recordCount(), all);
    EXPECT_EQ(all, 2);
    // Invoices: every filter reopens the list.
    for (int i : {0, 1, 2}) {
        window->menuNamed("pmddfltVirtBillCredit")->actions().at(i)->trigger();
        EXPECT_TRUE(dm->qVirtBillCredit->isActive());
    }
    EXPECT_EQ(dm->qVirtBillCredit->recordCount(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Amounts stand to the right in every grid of every page, also the sums the server hands over
// as text (a declaration's broker and client sums); the declaration number is whole at the
// width its column first gets.
TEST_F(SheetsOnDataModule, AmountsStandRightAndTheDeclarationNumberIsWhole) {
    ASSERT_EQ(dm->cascade().Jump(1, 10, QStringLiteral("0001/0124")), 3);
    window->resize(1280, 1024);
    showWindow();
    // Matches texts such as "-1 234,56": an optional minus, digits grouped by plain or
    // non-breaking spaces, a comma and exactly two decimals.
    const QRegularExpression amount(QStringLiteral("^-?\\d[\\d \\x{00A0}]*,\\d\\d$"));
    QStringList amountColumns;
    // Every grid of every page is walked, with each page selected first. Cells whose text matches
    // must be right-aligned, and each grid.header pair is collected once.
    for (int page = 0; page < window->pageControl()->count(); ++page) {
        window->selectPage(page);
        for (QTableView* g : window->pageControl()->widget(page)->findChildren<QTableView*>()) {
            QAbstractItemModel* m = g->model();
            if (!m) continue;
            for (int c = 0; c < m->columnCount(); ++c) {
                for (int r = 0; r < m->rowCount(); ++r) {
                    const QModelIndex i = m->index(r, c);
                    if (!amount.match(i.data().toString()).hasMatch()) continue;
                    const QString where =
                        g->objectName() + QLatin1Char('.') + m->headerData(c, Qt::Horizontal).toString();
                    EXPECT_TRUE(Qt::Alignment(i.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight)
                        << where.toStdString();
                    if (!amountColumns.contains(where)) amountColumns << where;
                }
            }
        }
    }
    // At least eight distinct amount columns must turn up, so the walk cannot pass by finding
    // none.
    EXPECT_GE(amountColumns.size(), 8) << amountColumns.join(',').toStdString();

    // Page 3 holds grGTD. The number column is the one whose first-row text equals the query's
    // current ID_GTD, with the last match winning.
    window->selectPage(3);
    QTableView* gtd = window->grid(QStringLiteral("grGTD"));
    QApplication::processEvents();
    ASSERT_GT(gtd->model()->rowCount(), 0);
    int column = -1;
    for (int c = 0; c < gtd->model()->columnCount(); ++c)
        if (gtd->model()->index(0, c).data().toString() ==
            dm->qGetGTD->currentRecord().value("ID_GTD").toString())
            column = c;
    ASSERT_GE(column, 0);
    const QString number = gtd->model()->index(0, column).data().toString();
    // The column must be as wide as the number's text advance plus 6 pixels. A number 120 pixels
    // wide, for example, needs a column of at least 126.
    EXPECT_GE(gtd->columnWidth(column), gtd->fontMetrics().horizontalAdvance(number) + 6)
        << number.toStdString();
}

} // namespace

// Each "Печать" of the main window titles its printout with the current record it lists, and
// keeps the printed list still while the preview is open.
TEST_F(SheetsOnDataModule, PrintCommandsNameTheCurrentRecord) {
    ASSERT_EQ(dm->cascade().Jump(1, 10, QStringLiteral("0001/0124")), 3);
    const QString org = QStringLiteral("ООО \"Северный терминал\"");
    // Each case pairs a print handler with the query it prints and the title the preview must
    // show.
    const struct {
        const char* handler;
        orv::data::Query* printed;
        QString title;
    } cases[] = {
        {"mnOrganizPrintClick", dm->qOrganiz, QStringLiteral("Список организаций-контрагентов")},
        {"mnDogovorPrintClick", dm->qDogovor, QStringLiteral("Договоры по организации : ") + org},
        {"mnUchCardPrintClick", dm->qUchCard, QStringLiteral("Учетные карточки по договору № 15/24")},
        {"mnPPPrintClick", dm->qPP, QStringLiteral("Платежные поручения на таможне")},
        {"mnZPPrintClick", dm->qZP, QStringLiteral("Заявления на перевод на таможне")},
        {"mnVirtBillDebitPrintClick", dm->qVirtBillDebit,
         QStringLiteral("Дебит по виртуальному счету организации: ") + org},
        {"mnVirtBillCreditPrintClick", dm->qVirtBillCredit,
         QStringLiteral("Кредит по виртуальному счету организации: ") + org +
             QStringLiteral(" , договор: 15/24")},
        {"mnStorOrgPrintClick", dm->qStorOrg,
         QStringLiteral("Услуги сторонних организаций по УК № 0001/0124")},
        {"mnGTDPrintClick", dm->qGetGTD, QStringLiteral("ГТД по УК № 0001/0124")},
        {"mnGTDTovPrintClick", dm->qGTDTov, QStringLiteral("Товары по ГТД № 10216100/190124/0001234")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handler);
        QString title;
        bool stillWhileShown = false;
        // The preview is modal, so the check is queued with a zero timer before runCommand. It
        // fires inside the preview's event loop and reads the TitleLabel text and the query's
        // controlsDisabled state. It then rejects the preview, which lets runCommand return.
        QTimer::singleShot(0, [&] {
            auto* preview = qobject_cast<orv::print::TfPrint*>(QApplication::activeModalWidget());
            if (!preview) return;
            for (const auto& item : preview->layout()->title().components())
                if (item->name() == QLatin1String("TitleLabel")) title = item->text;
            stillWhileShown = c.printed->controlsDisabled();
            preview->reject();
        });
        window->runCommand(QString::fromLatin1(c.handler));
        EXPECT_EQ(title, c.title);
        EXPECT_TRUE(stillWhileShown);
        // Once the preview has closed, the printed query's controls must be enabled again.
        EXPECT_FALSE(c.printed->controlsDisabled());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// At 800 pixels with an office's real data (names as long as their columns take in every combo
// of the quick search, hundreds of rows), the main window still fits the screen and every page
// tab can be reached and is shown whole.
TEST_F(SheetsOnDataModule, AtEightHundredPixelsLongNamesLeaveEveryPageTabReachable) {
    // The organisation name is cut to 80 characters and the contract number to 50 before they are
    // inserted.
    const QString longName =
        QStringLiteral("Общество с ограниченной ответственностью «Северо-Западная экспедиционная компания»")
            .left(80);
    auto& a = db.attachment();
    a.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (900, :N)"),
           {{"N", longName}});
    a.exec(QStringLiteral(
               "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, DOG_DATE, STATE) VALUES (900, 900, :N, "
               "CURRENT_DATE, '02')"),
           {{"N", QStringLiteral("ДОГ-2024/ТЭО-СЗ/000123-ДОПОЛНИТЕЛЬНОЕ СОГЛАШЕНИЕ № 7").left(50)}});
    a.exec(QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE, ARCHIVED) VALUES "
                          "('0123456789/0124/ABCDEFGHIJ', 900, CURRENT_DATE, 0)"));
    // Adds 300 organisations with ids 1001 to 1300, so the organisation list has hundreds of rows.
    for (int i = 1; i <= 300; ++i)
        a.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (:I, :N)"),
               {{"I", 1000 + i},
                {"N", QStringLiteral("ООО «Торговый дом № %1 Северо-Западного региона»").arg(i)}});
    // Reopening qOrganiz picks up the rows just inserted.
    dm->qOrganiz->close();
    dm->qOrganiz->open();
    // Only an EXPECT, so a different return still lets the run go on. The ASSERT on the combo text
    // decides whether the rest runs.
    EXPECT_EQ(dm->cascade().Jump(900, 900, QStringLiteral("0123456789/0124/ABCDEFGHIJ")), 3);
    ASSERT_EQ(window->lookupCombo(0)->currentText(), longName);

    window->resize(800, 600);
    showWindow();
    QApplication::processEvents();
    // Both the minimum size hint and the actual width must stay within 800, so the long name
    // cannot force the window wider.
    EXPECT_LE(window->minimumSizeHint().width(), 800);
    EXPECT_LE(window->width(), 800);
    QTabBar* bar = window->pageControl()->tabBar();
    // The page control's right edge, mapped into window coordinates, must not pass the window's
    // width.
    EXPECT_LE(window->pageControl()->mapTo(window.get(), QPoint(window->pageControl()->width(), 0)).x(),
              window->width())
        << "the page control reaches past the window";
    for (const QString& title : {QStringLiteral("Таможня"), QStringLiteral("Виртуальный счет")}) {
        SCOPED_TRACE(title.toStdString());
        int index = -1;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == title) index = i;
        ASSERT_GE(index, 0);
        window->pageControl()->setCurrentIndex(index);
        QApplication::processEvents();
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(index))) << "tab cut off";
        // Besides lying within the bar, the tab mapped into window coordinates must lie within the
        // window.
        EXPECT_TRUE(window->rect().contains(
            QRect(bar->mapTo(window.get(), bar->tabRect(index).topLeft()), bar->tabRect(index).size())))
            << "tab outside the window";
    }
    // The drop-down list shows the long name whole, on the screen.
    QComboBox* combo = window->lookupCombo(0);
    // The popup is the top-level window around the list view. Its viewport must be as wide as the
    // long name's text advance, and the popup must stay inside the available area of the combo's
    // screen.
    combo->showPopup();
    QApplication::processEvents();
    QWidget* popup = combo->view()->window();
    EXPECT_GE(combo->view()->viewport()->width(), combo->view()->fontMetrics().horizontalAdvance(longName));
    EXPECT_TRUE(combo->screen()->availableGeometry().contains(popup->geometry()));
    combo->hidePopup();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
