// The main window over real queries: filters, sorting by titles, colours, grid layouts.
#include "SheetsTestSupport.h"

#include "app/GridsSorting.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"
#include "shell/GridColors.h"
#include "shell/SheetsFilters.h"
#include "support/db/TestDatabase.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QToolButton>

namespace {

using orv::data::Query;

// Fixture that seeds two organisations, three contracts and two payment orders, builds two
// macro-driven queries over them, binds both to a shown main window, and counts each query's
// afterOpen signals in opens so tests can measure reopens.
class SheetsData : public SheetsWindow {
protected:
    void SetUp() override {
        SheetsWindow::SetUp();
        // All seed rows go through one transaction, committed before any query opens, so the first
        // open already sees them.
        auto tx = db.attachment().begin();
        for (const char* sql :
             {"INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (1, 'Альфа')",
              "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (2, 'Бета')",
              "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (10, 1, 'Б-1', '02')",
              "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (11, 1, 'А-2', '03')",
              "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (12, 2, 'В-3', '02')",
              // the remainder is the sum less the payments (a trigger keeps it)
              "INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA, OSTATOK_RUB) VALUES ('1', '2024-01-10', 0, 0)",
              // the remainder is the sum less the payments (a trigger keeps it)
              "INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA, OSTATOK_RUB) VALUES ('2', '2024-01-11', 50, 50)"})
            db.attachment().executeImmediate(tx, QString::fromUtf8(sql));
        tx.commit();

        // Both queries keep their WHERE and ORDER BY parts in the macros WHERECONDITION and
        // ORDERFIELD, which the window's filter items and title clicks rewrite; tests read the
        // macro text back to see what was chosen.
        qDogovor = new Query(&db.attachment(),
                             "SELECT * FROM VIEWDOGOVOR WHERE %WHERECONDITION ORDER BY %ORDERFIELD");
        // With ID_ORGANIZ set to 1 below, this starting condition matches only contract 10
        // ('Б-1'): contract 11 has STATE '03' and contract 12 belongs to organisation 2.
        qDogovor->registerMacro("WHERECONDITION", {"(ID_Organiz = :ID_Organiz) AND (STATE = 2)"},
                                "(ID_Organiz = :ID_Organiz) AND (STATE = 2)");
        qDogovor->registerMacro("ORDERFIELD", {"ID_DOG"}, "ID_DOG");
        qDogovor->setParam("ID_ORGANIZ", 1);
        qDogovor->setKeyFields("ID_DOG");
        // CALC is a calculated text column that copies NUM_DOG; the sorting test clicks its title
        // to check that such a column leaves ORDERFIELD unchanged.
        qDogovor->addCalculatedField(
            "CALC", orv::data::FieldType::Text, [](const orv::data::Record& r) { return r.value("NUM_DOG"); },
            20);
        qPP = new Query(&db.attachment(), "SELECT * FROM PP WHERE %WHERECONDITION ORDER BY %ORDERFIELD");
        // Of the two seeded orders, '1' has remainder 0 and '2' has 50, so this starting condition
        // keeps only order '2'.
        qPP->registerMacro("WHERECONDITION", {"OSTATOK_RUB > 0.009"}, "OSTATOK_RUB > 0.009");
        qPP->registerMacro("ORDERFIELD", {"PP_DATE"}, "PP_DATE");
        // The queries are opened before the counters are connected, so these first opens are not
        // in opens; tests compare against a value taken just before each action anyway.
        qDogovor->open();
        qPP->open();
        // q is captured by value so each lambda increments the counter of its own query.
        for (Query* q : {qDogovor, qPP})
            QObject::connect(q, &orv::data::Dataset::afterOpen, [this, q] { ++opens[q]; });

        makeWindow();
        TfSheets::DataSources sources;
        sources.qDogovor = qDogovor;
        sources.qPP = qPP;
        window->BindDataSources(sources);
        showWindow();
    }
    // The window is destroyed first because it was bound to both queries; only then are the
    // queries deleted.
    void TearDown() override {
        window.reset();
        delete qDogovor;
        delete qPP;
        SheetsWindow::TearDown();
    }
    // Returns the display text of one field for every record in the query's current order, so a
    // test can compare both which rows are shown and their order.
    QStringList column(Query* q, const char* field) {
        QStringList values;
        for (int i = 0; i < q->recordCount(); ++i)
            values << q->record(i).displayText(QString::fromLatin1(field));
        return values;
    }

    orv::test::TestDatabase db;
    Query* qDogovor = nullptr;
    Query* qPP = nullptr;
    QHash<Query*, int> opens;
};

// Five choices alternate between the drop-down and the main-menu submenu. Choosing the item that
// is already in effect causes no reopen, even from the other menu: the first case repeats the
// starting condition, and the third repeats in the submenu what the second chose in the drop-down.
// Item 2, "(0 = 0)", lifts the organisation restriction, so all three contracts are shown.
TEST_F(SheetsData, FilterItemsRewriteTheirMacroAndReopenOnlyOnAChange) {
    struct Case {
        const char* menu; // where the item is chosen: the drop-down or the main-menu submenu
        int item;
        const char* where; // the macro afterwards
        int reopens;       // reopens this choice caused
        QStringList rows;  // NUM_DOG shown
    };
    const Case cases[] = {
        {"pmddfltDogovor", 1, "(ID_Organiz = :ID_Organiz) AND (STATE = 2)", 0, {"Б-1"}},
        {"pmddfltDogovor", 0, "(ID_Organiz = :ID_Organiz)", 1, {"Б-1", "А-2"}},
        {"mnDogovorFilter", 0, "(ID_Organiz = :ID_Organiz)", 0, {"Б-1", "А-2"}},
        {"mnDogovorFilter", 2, "(0 = 0)", 1, {"Б-1", "А-2", "В-3"}},
        {"pmddfltDogovor", 1, "(ID_Organiz = :ID_Organiz) AND (STATE = 2)", 1, {"Б-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.menu) + " item " + std::to_string(c.item));
        // Taken per case so the expected reopen count covers only this one choice.
        const int before = opens[qDogovor];
        QMenu* menu = window->menuNamed(QString::fromLatin1(c.menu));
        ASSERT_NE(menu, nullptr);
        menu->actions().at(c.item)->trigger();
        EXPECT_EQ(qDogovor->macro("WHERECONDITION"), QString::fromUtf8(c.where));
        EXPECT_EQ(opens[qDogovor] - before, c.reopens);
        EXPECT_EQ(column(qDogovor, "NUM_DOG"), c.rows);
        // The item is ticked in both menus, its siblings in neither.
        for (const char* name : {"pmddfltDogovor", "mnDogovorFilter"}) {
            const QList<QAction*> items = window->menuNamed(QString::fromLatin1(name))->actions();
            for (int i = 0; i < items.size(); ++i)
                EXPECT_EQ(items[i]->isChecked(), i == c.item) << name << " " << i;
        }
    }
    // Payment orders: "Все" then "С остатком".
    window->menuNamed("pmddfltPP")->actions().at(0)->trigger();
    EXPECT_EQ(column(qPP, "PP_NUMBER"), QStringList({"1", "2"}));
    window->menuNamed("mnPPFilter")->actions().at(1)->trigger();
    EXPECT_EQ(column(qPP, "PP_NUMBER"), QStringList({"2"}));
    // errors is the fixture's collection of messages raised during the test; it must stay empty.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Choosing the all-organisations item on the contracts page and then going back to the
// organisations page switches the filter back to item 0 (this organisation's contracts). Leaving
// to any other page keeps "(0 = 0)".
TEST_F(SheetsData, GoingBackToOrganisationsSwitchesTheAllOrganisationsContractFilterBack) {
    window->selectPage(1);
    // Item 2 of the toolbar filter button's menu is the all-organisations choice, as the assertion
    // below confirms.
    window->filterButton()->menu()->actions().at(2)->trigger();
    ASSERT_EQ(qDogovor->macro("WHERECONDITION"), "(0 = 0)");
    window->selectPage(0);
    EXPECT_EQ(qDogovor->macro("WHERECONDITION"), "(ID_Organiz = :ID_Organiz)");
    EXPECT_EQ(window->checkedFilter("pmddfltDogovor"), 0);
    // From another page the filter stays.
    window->selectPage(1);
    window->filterButton()->menu()->actions().at(2)->trigger();
    window->selectPage(2);
    EXPECT_EQ(qDogovor->macro("WHERECONDITION"), "(0 = 0)");
}

// Clicks on one title alternate ascending and descending, starting ascending; a click on a
// different title restarts ascending on that field; a click on the calculated CALC title keeps the
// previous ORDERFIELD and row order.
TEST_F(SheetsData, TitleClicksSortAscendingThenDescending) {
    window->selectPage(1);
    QTableView* g = window->grid("grDogovor");
    auto* model = qobject_cast<orv::data::TableModel*>(g->model());
    ASSERT_NE(model, nullptr);
    const int num = model->columnOf("NUM_DOG");
    const int id = model->columnOf("ID_DOG");
    const int calc = model->columnOf("CALC");
    ASSERT_GE(num, 0);
    ASSERT_GE(calc, 0);
    // Item 0 shows both contracts of organisation 1, 'Б-1' (ID 10) and 'А-2' (ID 11), so a sort
    // visibly changes the order: by ID_DOG, 'Б-1' comes first because 10 < 11.
    window->filterButton()->menu()->actions().at(0)->trigger();
    QHeaderView* header = g->horizontalHeader();
    struct Click {
        int column;
        const char* order;
        QStringList rows;
    };
    const Click clicks[] = {{num, "NUM_DOG", {"А-2", "Б-1"}},
                            {num, "NUM_DOG DESC", {"Б-1", "А-2"}},
                            {num, "NUM_DOG", {"А-2", "Б-1"}},
                            {id, "ID_DOG", {"Б-1", "А-2"}},
                            {calc, "ID_DOG", {"Б-1", "А-2"}}}; // a calculated column never sorts
    for (const Click& c : clicks) {
        // Clicks 5 pixels inside the section's left edge, at half the header's height, so the
        // click lands on that column's title and not on a neighbour or a resize handle.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(c.column) + 5, header->height() / 2));
        EXPECT_EQ(qDogovor->macro("ORDERFIELD"), QString::fromLatin1(c.order));
        EXPECT_EQ(column(qDogovor, "NUM_DOG"), c.rows);
    }
    // After the ignored CALC click the indicator still shows the last real sort, ID_DOG ascending.
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), id);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

// On page 6 the "all" item shows both orders sorted by PP_DATE, so row 0 is order '1' (10 January,
// remainder 0), drawn red; order '2' keeps a remainder and has no foreground colour.
TEST_F(SheetsData, PaymentOrderRowsWithoutRemainderAreRed) {
    window->selectPage(6);
    window->menuNamed("pmddfltPP")->actions().at(0)->trigger();
    QAbstractItemModel* model = window->grid("grPP")->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->data(model->index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_FALSE(model->data(model->index(1, 0), Qt::ForegroundRole).value<QColor>().isValid());
}

// NUM_DOG is moved to the first position and sized to 177 pixels, then saved through the
// environment save command. A second window over the same settings applies that layout on its
// first FormActivate only. Later activations and reopens keep whatever the user has done, and the
// environment restore command brings the stored layout back.
TEST_F(SheetsData, GridLayoutsComeBackOnceAndByRestoreNotAtEveryActivation) {
    QTableView* g = window->grid("grDogovor");
    auto* model = qobject_cast<orv::data::TableModel*>(g->model());
    QHeaderView* header = g->horizontalHeader();
    const int num = model->columnOf("NUM_DOG");
    header->moveSection(header->visualIndex(num), 0);
    header->resizeSection(num, 177);
    window->mnEnvirSaveClick();

    // A second window on the same settings: its first activation restores the stored layout.
    auto second = std::make_unique<TfSheets>(*settings);
    second->showWhatsNew = [] {};
    TfSheets::DataSources sources;
    sources.qDogovor = qDogovor;
    sources.qPP = qPP;
    // The first window is destroyed before the second is bound to the same two queries.
    window.reset();
    second->BindDataSources(sources);
    QTableView* g2 = second->grid("grDogovor");
    QHeaderView* h2 = g2->horizontalHeader();
    // Binding alone does not apply the stored layout; only the activation below does.
    EXPECT_NE(h2->visualIndex(num), 0);
    second->FormActivate();
    EXPECT_EQ(h2->visualIndex(num), 0);
    EXPECT_EQ(h2->sectionSize(num), 177);
    // The user moves the column away; returning from a dialog keeps the user's layout.
    h2->moveSection(0, 3);
    second->FormActivate();
    EXPECT_EQ(h2->visualIndex(num), 3);
    // A reopen keeps it too.
    qDogovor->reopen();
    EXPECT_EQ(h2->visualIndex(num), 3);
    EXPECT_EQ(h2->sectionSize(num), 177);
    // "Среда" → "Восстановить" brings the stored layout back.
    second->mnEnvirRestoreClick();
    EXPECT_EQ(h2->visualIndex(num), 0);
    second.reset();
}

// Both show-all switches are written before a fresh window is made. Binding still checks item 1 of
// the contracts filter; showing the window applies the switches, moving both contracts and cards
// filters to item 0 and rewriting the macro to the organisation-only condition.
TEST_F(SheetsData, ShowingAppliesTheShowAllSwitches) {
    settings->writeBool("FieldsDefaults", "Dogovor_SHOW_ALL", true);
    settings->writeBool("FieldsDefaults", "UCHCARD_SHOW_ALL", true);
    window.reset();
    makeWindow();
    TfSheets::DataSources sources;
    sources.qDogovor = qDogovor;
    window->BindDataSources(sources);
    EXPECT_EQ(window->checkedFilter("pmddfltDogovor"), 1);
    showWindow();
    EXPECT_EQ(qDogovor->macro("WHERECONDITION"), "(ID_Organiz = :ID_Organiz)");
    EXPECT_EQ(window->checkedFilter("pmddfltDogovor"), 0);
    EXPECT_EQ(window->checkedFilter("pmddfltUchcard"), 0);
}

// ---- the rules as functions

TEST(SheetsRules, SortToggleAndMarkers) {
    using orv::app::nextOrderField;
    using orv::app::sortMarker;
    using orv::app::SortMarker;
    // nextOrderField: an empty or different current order gives the field ascending. The same
    // field ascending, compared case-insensitively as "num_dog" shows, gives "FIELD DESC". The
    // descending order goes back to ascending.
    struct Case {
        const char* current;
        const char* field;
        const char* next;
    };
    const Case cases[] = {{"ID_DOG", "NUM_DOG", "NUM_DOG"},
                          {"NUM_DOG", "NUM_DOG", "NUM_DOG DESC"},
                          {"num_dog", "NUM_DOG", "NUM_DOG DESC"},
                          {"NUM_DOG DESC", "NUM_DOG", "NUM_DOG"},
                          {"", "NUM_DOG", "NUM_DOG"}};
    for (const Case& c : cases)
        EXPECT_EQ(nextOrderField(c.current, c.field), QString::fromLatin1(c.next)) << c.current;
    // sortMarker gives Down for ascending on the field, Up for descending, None for another field,
    // and None whenever the last argument is false.
    EXPECT_EQ(sortMarker("NUM_DOG", "NUM_DOG", true), SortMarker::Down);
    EXPECT_EQ(sortMarker("NUM_DOG DESC", "NUM_DOG", true), SortMarker::Up);
    EXPECT_EQ(sortMarker("ID_DOG", "NUM_DOG", true), SortMarker::None);
    EXPECT_EQ(sortMarker("NUM_DOG", "NUM_DOG", false), SortMarker::None);
}

TEST(SheetsRules, ColourRules) {
    using namespace orv::app::gridcolors;
    using orv::data::FieldType;
    // The in-memory dataset carries every field any of the tested rules reads; each case appends
    // one row with only its listed fields set.
    orv::data::MemoryDataset ds;
    for (const char* f :
         {"ID_ORGANIZ", "UCHCNT", "ARCHIVED", "R_WHOPAID", "V_WHOPAID", "T_NDS_U", "T_AKCIZ_U", "CLOSED"})
        ds.addField(QString::fromLatin1(f), FieldType::Integer);
    for (const char* f : {"BR_DOG", "STATE", "ID_STAT"})
        ds.addField(QString::fromLatin1(f), FieldType::Text, 10);
    ds.addField("OSTATOK_RUB", FieldType::Decimal, 0, 2);
    ds.addField("OSTATOK_VAL", FieldType::Decimal, 0, 2);
    ds.addField("DATE_CLIENT", FieldType::Date);
    ds.addField("T_NDS", FieldType::Decimal, 0, 2);
    ds.addField("T_AKCIZ", FieldType::Decimal, 0, 2);
    ds.open();
    using Values = QList<QPair<QString, QVariant>>;
    // Appends a row, sets only the given fields, posts it and returns the posted record; the other
    // fields are left as append leaves them.
    auto row = [&](const Values& values) {
        ds.append();
        for (const auto& [name, v] : values)
            ds.fieldByName(name).setValue(v);
        ds.post();
        return ds.currentRecord();
    };
    using Rule = orv::data::TableModel::StyleRule;
    // A default-constructed QColor is invalid and stands for "no colour set" in the expected
    // styles.
    const QColor none;
    struct Case {
        const char* what;
        Rule rule;
        Values values;
        const char* cell;
        QColor fg, bg;
        bool bold;
    };
    // payRub receives a callable rather than a value, and the lambda captures invoicedGtd by
    // reference, so flipping the flag at the end changes the rule's result without building a new
    // rule.
    bool invoicedGtd = false;
    const Rule payRubRule = payRub([&] { return invoicedGtd; });
    // Pairs show precedence: a broker contract (BR_DOG set) is dark red even when closed, credit
    // state 2 is blue even with a client payment date, and a rule tied to one cell leaves other
    // cells of the same row unstyled.
    const Case cases[] = {
        {"brokerage itself bold", organiz, {{"ID_ORGANIZ", 0}}, "ID_ORGANIZ", none, none, true},
        {"client organisation plain", organiz, {{"ID_ORGANIZ", 5}}, "ID_ORGANIZ", none, none, false},
        {"broker contract dark red",
         organiz,
         {{"ID_ORGANIZ", 5}, {"BR_DOG", "1"}},
         "ID_ORGANIZ",
         kDarkRed,
         none,
         false},
        {"contract in force", dogovor, {{"STATE", "02"}, {"UCHCNT", 1}}, "STATE", none, none, false},
        {"closed contract red", dogovor, {{"STATE", "03"}}, "STATE", kRed, none, false},
        {"broker contract over closed",
         dogovor,
         {{"STATE", "03"}, {"BR_DOG", "1"}},
         "STATE",
         kDarkRed,
         none,
         false},
        {"two cards bold", dogovor, {{"STATE", "02"}, {"UCHCNT", 2}}, "STATE", none, none, true},
        {"archived card", uchCard, {{"ARCHIVED", 1}}, "ARCHIVED", kRed, none, false},
        {"invoiced declaration", getGTD, {{"ID_STAT", "7"}}, "ID_STAT", kGreen, none, false},
        {"client pays", payRubRule, {{"R_WHOPAID", 1}}, "R_WHOPAID", kRed, none, false},
        {"broker pays, not invoiced", payRubRule, {{"R_WHOPAID", 0}}, "R_WHOPAID", none, none, false},
        {"VAT paid by client red", gtdTov, {{"T_NDS_U", 1}}, "T_NDS", kRed, none, false},
        {"other cell stays", gtdTov, {{"T_NDS_U", 1}}, "T_AKCIZ", none, none, false},
        {"invoiced commission", comiss, {{"ID_STAT", "1"}}, "ID_STAT", kGreen, kAqua, false},
        {"order used up",
         pp,
         {{"OSTATOK_RUB", QVariant::fromValue(orv::Decimal(0, 2))}},
         "OSTATOK_RUB",
         kRed,
         none,
         false},
        {"order with remainder",
         pp,
         {{"OSTATOK_RUB", QVariant::fromValue(orv::Decimal(1, 2))}},
         "OSTATOK_RUB",
         none,
         none,
         false},
        {"application overdrawn",
         zp,
         {{"OSTATOK_VAL", QVariant::fromValue(orv::Decimal(-5, 2))}},
         "OSTATOK_VAL",
         kRed,
         none,
         false},
        {"invoice closed", credit, {{"CLOSED", 1}}, "CLOSED", kRed, none, false},
        {"invoice paid by client",
         credit,
         {{"CLOSED", 1}, {"DATE_CLIENT", QDate(2024, 1, 1)}},
         "CLOSED",
         kGreen,
         none,
         false},
        {"invoice state 2 wins",
         credit,
         {{"CLOSED", 2}, {"DATE_CLIENT", QDate(2024, 1, 1)}},
         "CLOSED",
         kBlue,
         none,
         false},
    };
    // Each case gets a fresh CellStyle, so nothing set by an earlier rule can leak into the
    // comparison.
    for (const Case& c : cases) {
        const orv::data::Record r = row(c.values);
        orv::data::CellStyle style;
        c.rule(r, ds.fieldByName(QString::fromLatin1(c.cell)), style);
        EXPECT_EQ(style.foreground, c.fg) << c.what;
        EXPECT_EQ(style.background, c.bg) << c.what;
        EXPECT_EQ(style.bold, c.bold) << c.what;
    }
    // With the flag now true, the same broker-pays row that stayed uncoloured above turns green.
    invoicedGtd = true;
    orv::data::CellStyle style;
    payRubRule(row({{"R_WHOPAID", 0}}), ds.fieldByName("R_WHOPAID"), style);
    EXPECT_EQ(style.foreground, kGreen) << "broker pays, declaration invoiced";
    // balance maps a negative amount to red and a zero amount to the fallback colour it is given.
    EXPECT_EQ(balance(QVariant::fromValue(orv::Decimal(-1, 2)), Qt::black), kRed);
    EXPECT_EQ(balance(QVariant::fromValue(orv::Decimal(0, 2)), Qt::black), QColor(Qt::black));
}

} // namespace

namespace {
// The footer counts only rows that have a PP_NUMBER, which is 2 of these 3. It sums the decimal
// columns exactly, prints them with a comma as the decimal separator, and shows 0,00 for R_KTS,
// which is not a field of this dataset.
TEST(SheetsRules, PaymentsFooterCountsOrdersAndSumsExactly) {
    orv::data::MemoryDataset ds;
    ds.addField("PP_NUMBER", orv::data::FieldType::Text, 10);
    ds.addField("R_TAMPROC", orv::data::FieldType::Decimal, 0, 2);
    ds.addField("R_NDS", orv::data::FieldType::Decimal, 0, 2);
    ds.open();
    const struct {
        const char* number;
        // Amounts are in kopecks at scale 2, so Decimal(10, 2) is 0.10; R_NDS sums 20 + 0 + 1 = 21
        // kopecks, printed as 0,21.
        qint64 tamproc, nds; // kopecks
    } rows[] = {{"117", 10, 20}, {nullptr, 20, 0}, {"98", 70, 1}};
    for (const auto& r : rows) {
        ds.append();
        if (r.number) ds.fieldByName("PP_NUMBER").setValue(QString::fromLatin1(r.number));
        ds.fieldByName("R_TAMPROC").setValue(QVariant::fromValue(orv::Decimal(r.tamproc, 2)));
        ds.fieldByName("R_NDS").setValue(QVariant::fromValue(orv::Decimal(r.nds, 2)));
        ds.post();
    }
    const QString footer = orv::app::gtdPaysFooter(ds);
    EXPECT_TRUE(footer.startsWith("Количество ГТД платежей : 2")) << footer.toStdString();
    // 0.10 + 0.20 + 0.70 is exactly 1.00 (no binary fractions on the way).
    EXPECT_TRUE(footer.contains("R_TAMPROC: 1,00")) << footer.toStdString();
    EXPECT_TRUE(footer.contains("R_NDS: 0,21")) << footer.toStdString();
    EXPECT_TRUE(footer.contains("R_KTS: 0,00")) << footer.toStdString();
}
} // namespace
