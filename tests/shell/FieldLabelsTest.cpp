// Column titles, display formats and hidden keys of the data module's datasets, on the module
// itself and in the main window's grids.
#include "app/dm/DmFixture.h"

#include "SheetsSeed.h"
#include "SheetsTestSupport.h"

#include "app/TfmCore.h"
#include "app/dm/TDMFieldLabels.h"
#include "app/print/GridColumn.h"
#include "platform/data/TableModel.h"
#include "shell/SheetsDataModule.h"

#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

using orv::dm::TDM;
using namespace orv::dmtest;

// A no-break space (U+00A0). The expected money texts use it to group thousands, so an ordinary
// space in an expected string would not compare equal.
const QString kNbsp = QString(QChar(0x00A0));

// Collects the horizontal header text of every column, in column order, as a view would show it.
// Tests compare these lists before and after sorting or reopening to check that titles stay in
// place.
QStringList headerTitles(const QAbstractItemModel& model) {
    QStringList out;
    for (int c = 0; c < model.columnCount(); ++c)
        out << model.headerData(c, Qt::Horizontal).toString();
    return out;
}

// Builds the data module from DmFixture and runs DMCreate once per test. Every dataset the tests
// look up has therefore already been opened before the test body runs.
class LabelsOnModule : public ::testing::Test {
protected:
    void SetUp() override {
        dm = f.makeModule();
        // DMCreate reports its steps to a progress sink. The steps it records are not checked
        // here.
        RecordingProgress progress;
        dm->DMCreate(progress);
    }
    // Looks up a dataset by object name among the module's children. It returns nullptr when no
    // child Query has that name, and the callers turn that into a failed assertion naming the
    // dataset.
    orv::data::Query* byName(const QString& name) { return dm->findChild<orv::data::Query*>(name); }

    DmFixture f;
    std::unique_ptr<TDM> dm;
};

// A misspelt field name in a table would leave that column raw: every name must be a column
// (or a declared field) of its dataset once the module has opened it.
TEST_F(LabelsOnModule, EveryTableNamesFieldsItsDatasetHas) {
    // The dataset object names whose label tables are checked. Each name is both the child's
    // object name and the key passed to FieldLabelsOf.
    const char* names[] = {"qOrganiz",       "qOrganizVB",      "qDogovor",      "qUchCard", "qTovUchCard",
                           "qDocUchCard",    "qTovSklad",       "qUchCardCodes", "qGetGTD",  "qPayRub",
                           "qPaysRub",       "qPayVal",         "qGTDTov",       "qPP",      "qZP",
                           "qVirtBillDebit", "qVirtBillCredit", "qStorOrg",      "qComiss"};
    for (const char* n : names) {
        const QString name = QString::fromLatin1(n);
        orv::data::Query* q = byName(name);
        // An ASSERT inside the loop ends the whole test at the first missing or closed dataset,
        // because findField on such a dataset would prove nothing.
        ASSERT_NE(q, nullptr) << n;
        ASSERT_TRUE(q->isActive()) << n;
        // An empty list would mean the name has no table at all, so it counts as a failure rather
        // than as nothing to check.
        const QList<orv::dm::FieldLabel> labels = orv::dm::FieldLabelsOf(name);
        ASSERT_FALSE(labels.isEmpty()) << n;
        for (const auto& l : labels) {
            // findField returns nullptr for a name the opened result lacks, so a misspelt field
            // name fails here instead of crashing on the dereference below.
            const orv::data::Field* field = q->findField(l.field);
            ASSERT_NE(field, nullptr) << n << "." << l.field.toStdString();
            // Title and visibility must both match the table. A key listed with visible false must
            // also be hidden on the field itself.
            EXPECT_EQ(field->displayLabel(), l.title) << n << "." << l.field.toStdString();
            EXPECT_EQ(field->visible(), l.visible) << n << "." << l.field.toStdString();
        }
        // And every visible column of the grid has a Russian title rather than its name.
        for (const orv::data::Field* field : q->fields())
            if (field->visible()) {
                // A visible field whose label still equals its name never received a title. This
                // catches columns the table leaves out, not only misspelt ones.
                EXPECT_NE(field->displayLabel(), field->name()) << n << "." << field->name().toStdString();
            }
    }
}

TEST_F(LabelsOnModule, TitlesFormatsAndHiddenKeys) {
    // Moves the module's datasets to a known record before display texts are read. The shown
    // values in the table below depend on this position, and 3 is what the seeded data gives for
    // these arguments.
    ASSERT_EQ(dm->cascade().Jump(1, 10, QStringLiteral("K10-1")), 3);
    // Describes one expected field. A null title means the field must be hidden, and a null shown
    // means its text is not compared.
    struct Case {
        const char* dataset;
        const char* field;
        const char* title; // nullptr: hidden
        const char* shown; // the current row's display text; nullptr: not checked
    };
    // The shown strings fix the display formats: dates as day.month.year, and money with a comma
    // and two decimals, for example "1,01", or "0,00" for zero.
    const Case cases[] = {
        {"qOrganiz", "ID_ORGANIZ", nullptr, nullptr},
        {"qOrganiz", "NAME_ORGANIZ", "Наименование", nullptr},
        {"qOrganiz", "INN", "ИНН", nullptr},
        {"qDogovor", "ID_DOG", nullptr, nullptr},
        {"qDogovor", "NUM_DOG", "Номер договора", "D10"},
        {"qDogovor", "NAME_DOGTYPE", "Тип договора", nullptr},
        {"qUchCard", "ID_UCHCARD", "№ УК", "K10-1"},
        {"qUchCard", "UCHCARD_DATE", "Дата УК", "10.01.2024"},
        {"qUchCard", "GRUZ_TO", nullptr, nullptr},
        {"qGetGTD", "ID_GTD", "№ ГТД", "10001010/010124/0000001"},
        {"qGetGTD", "GTD_DATE", "Дата ГТД", "01.01.2024"},
        {"qGetGTD", "ID_DOG", nullptr, nullptr},
        {"qGetGTD", "ID_STAT", nullptr, nullptr},
        {"qPayRub", "ID_RPAY", nullptr, nullptr},
        {"qPayRub", "ID_GTD", "№ ГТД", "10001010/010124/0000001"},
        {"qPayRub", "R_TAMPROC", "Там. сборы", "100,10"},
        {"qPayRub", "R_AKCIZ", "Акциз", "0,00"},
        {"qPayRub", "R_PENI", "Пени", "1,01"},
        {"qPayRub", "R_WHOPAID", "Кто платил", "Клиент"},
        {"qComiss", "ID_COMISSION", nullptr, nullptr},
        {"qComiss", "SUM_VAL", "Сумма в USD", "50,00"},
        {"qComiss", "NAME_VAL", "Валюта", "USD"},
    };
    for (const Case& c : cases) {
        // Every failure message carries dataset.field, so a broken row of the case table is named
        // directly.
        const std::string where = std::string(c.dataset) + "." + c.field;
        orv::data::Query* q = byName(QString::fromLatin1(c.dataset));
        ASSERT_NE(q, nullptr) << where;
        orv::data::Field* field = q->findField(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr) << where;
        // Visibility is derived from the title alone: a null title gives an expected value of
        // false.
        EXPECT_EQ(field->visible(), c.title != nullptr) << where;
        if (c.title) {
            EXPECT_EQ(field->displayLabel(), QString::fromUtf8(c.title)) << where;
        }
        if (c.shown) {
            // Display text needs a current row. An empty dataset therefore fails here instead of
            // being compared as empty text.
            ASSERT_FALSE(q->isEmpty()) << where;
            EXPECT_EQ(field->displayText(), QString::fromUtf8(c.shown)) << where;
        }
    }
    // Thousands are grouped in money columns.
    orv::data::Field& sum = dm->qPayRub->fieldByName(QStringLiteral("R_TAMPROC"));
    // formatDisplay formats a given value without needing a row. For example, 1234567.5 becomes "1
    // 234 567,50", with no-break spaces between the groups of three and two decimals after the
    // comma.
    EXPECT_EQ(sum.formatDisplay(QVariant::fromValue(orv::Decimal::parse(QStringLiteral("1234567.5")))),
              QStringLiteral("1") + kNbsp + QStringLiteral("234") + kNbsp + QStringLiteral("567,50"));
}

// Reopening rebuilds the columns from the new result: the titles must come back, and sorting
// by a title click must still name the field, not its title.
TEST_F(LabelsOnModule, TitlesSurviveReopeningAndSortingUsesFieldNames) {
    // The model shows only qOrganiz's visible fields, which is why the hidden ID_ORGANIZ has no
    // column and columnOf returns -1 for it.
    orv::data::TableModel model(dm->qOrganiz);
    // Allows sorting by INN through the ORDERFIELD macro. setSortMacro then makes the model's sort
    // write into that macro.
    dm->qOrganiz->allowSortFields(QStringLiteral("ORDERFIELD"), {QStringLiteral("INN")});
    model.setSortMacro();
    const int inn = model.columnOf(QStringLiteral("INN"));
    ASSERT_GE(inn, 0);
    EXPECT_EQ(model.columnOf(QStringLiteral("ID_ORGANIZ")), -1);
    const QStringList before = headerTitles(model);
    EXPECT_TRUE(before.contains(QStringLiteral("Наименование")));
    EXPECT_FALSE(before.contains(QStringLiteral("NAME_ORGANIZ")));

    // A descending sort on the INN column must write the field name into the macro as "INN DESC",
    // never the title "ИНН".
    model.sort(inn, Qt::DescendingOrder);
    EXPECT_EQ(dm->qOrganiz->macro(QStringLiteral("ORDERFIELD")), QStringLiteral("INN DESC"));
    // The sort column is looked up again by field name after sorting, because the sort may have
    // reopened the query.
    EXPECT_EQ(model.sortColumn(), model.columnOf(QStringLiteral("INN")));
    EXPECT_EQ(headerTitles(model), before);

    // Closing and opening rebuild the fields. Titles and hidden keys must be applied again at
    // open, or the headers would fall back to raw names.
    dm->qOrganiz->close();
    dm->qOrganiz->open();
    EXPECT_EQ(headerTitles(model), before);
    EXPECT_FALSE(dm->qOrganiz->fieldByName(QStringLiteral("ID_ORGANIZ")).visible());
}

// A dataset opened for the first time after creation (a statement changed at run time, as
// the searches do with their own queries) gets its titles at that open.
TEST(FieldLabelsAttach, AppliesAtEachOpenOfANamedDataset) {
    // Runs without the data module. A plain parent object holds two child queries: "qOrganiz",
    // which has a table, and "QQ", which has none.
    DmFixture f;
    QObject module;
    auto* q =
        new orv::data::Query(&f.database.attachment(),
                             QStringLiteral("SELECT ID_ORGANIZ, NAME_ORGANIZ, INN FROM ORGANIZ"), &module);
    q->setObjectName(QStringLiteral("qOrganiz"));
    auto* other = new orv::data::Query(&f.database.attachment(),
                                       QStringLiteral("SELECT ID_ORGANIZ FROM ORGANIZ"), &module);
    other->setObjectName(QStringLiteral("QQ"));
    // The labels are attached before either query opens. The checks after open show that they take
    // effect when the query opens.
    orv::dm::AttachFieldLabels(module);
    q->open();
    other->open();
    EXPECT_EQ(q->fieldByName(QStringLiteral("NAME_ORGANIZ")).displayLabel(), QStringLiteral("Наименование"));
    EXPECT_FALSE(q->fieldByName(QStringLiteral("ID_ORGANIZ")).visible());
    // A dataset without a table keeps its raw columns.
    EXPECT_TRUE(other->fieldByName(QStringLiteral("ID_ORGANIZ")).visible());
    // A field that got no title keeps its name as its label.
    EXPECT_EQ(other->fieldByName(QStringLiteral("ID_ORGANIZ")).displayLabel(), QStringLiteral("ID_ORGANIZ"));
    // A new statement brings new columns; the table reaches them at the next open.
    q->close();
    // The statement is changed while the query is closed. The next open brings the new column
    // ADR_ORGANIZ, and the same table gives it its title.
    q->setSql(QStringLiteral("SELECT ID_ORGANIZ, ADR_ORGANIZ FROM ORGANIZ"));
    q->open();
    EXPECT_EQ(q->fieldByName(QStringLiteral("ADR_ORGANIZ")).displayLabel(), QStringLiteral("Адрес"));
}

// ---------------------------------------------------------------- the main window

struct NoProgress : orv::app::StartupProgress {
    // A progress sink that ignores both calls, used for DMCreate in the window fixture.
    void SetProgressMax(int) override {}
    void StepProgress() override {}
};

// Builds the full main window over a seeded database, with a data module whose datasets are bound
// to the window's grids.
class LabelsInMainWindow : public SheetsWindow {
protected:
    void SetUp() override {
        SheetsWindow::SetUp();
        settings->writeBool("Settings", "USDKursQueryOnStartup", false);
        sheetsdemo::seed(db.attachment());
        makeWindow();
        // bindDataSources hands the module to BindSheetsToDataModule together with the window.
        // rateMissingForToday is set to do nothing.
        orv::dm::TDM::Context hooks;
        hooks.bindDataSources = [this](orv::dm::TDM& m) { orv::app::BindSheetsToDataModule(*window, m); };
        hooks.rateMissingForToday = [] {};
        // The module is built after makeWindow, because the binding hook dereferences window.
        dm = std::make_unique<orv::dm::TDM>(db.attachment(), *settings, hooks);
        NoProgress progress;
        dm->DMCreate(progress);
    }
    void TearDown() override {
        // The window, whose grids show the module's datasets, is destroyed before the module.
        window.reset();
        dm.reset();
        SheetsWindow::TearDown();
    }
    orv::test::TestDatabase db;
    std::unique_ptr<orv::dm::TDM> dm;
};

TEST_F(LabelsInMainWindow, GridsShowRussianTitlesAndKeepFieldNamesForSortingAndLayout) {
    // Positions the module on a seeded record so that the bound grids have rows to show.
    ASSERT_EQ(dm->cascade().Jump(1, 10, QStringLiteral("0001/0124")), 3);
    QTableView* gtd = window->grid("grGTD");
    ASSERT_NE(gtd->model(), nullptr);
    // The titles are read through the grid's own model, so this checks the binding to the window
    // as well as the datasets.
    const QStringList titles = headerTitles(*gtd->model());
    EXPECT_TRUE(titles.contains(QStringLiteral("№ ГТД"))) << titles.join('|').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("Брокер (руб.)")));
    EXPECT_FALSE(titles.contains(QStringLiteral("ID_GTD")));
    EXPECT_FALSE(titles.contains(QStringLiteral("Код договора"))); // ID_DOG hidden

    QTableView* pays = window->grid("grPayRub");
    auto* model = qobject_cast<orv::data::TableModel*>(pays->model());
    ASSERT_NE(model, nullptr);
    // ID_RPAY is hidden, so the payments grid's model gives it no column.
    EXPECT_EQ(model->columnOf(QStringLiteral("ID_RPAY")), -1);
    const int fee = model->columnOf(QStringLiteral("R_TAMPROC"));
    ASSERT_GE(fee, 0);
    // The header is read through the header view's model, which is what the grid paints.
    EXPECT_EQ(pays->horizontalHeader()->model()->headerData(fee, Qt::Horizontal).toString(),
              QStringLiteral("Там. сборы"));
    QStringList fees;
    // Collects the fee column's text from every row. One row must show 5500 as "5 500,00", with a
    // no-break space between the groups.
    for (int r = 0; r < model->rowCount(); ++r)
        fees << model->index(r, fee).data().toString();
    EXPECT_TRUE(fees.contains(QStringLiteral("5") + kNbsp + QStringLiteral("500,00")))
        << fees.join('|').toStdString();

    // The layout memory names columns by field, never by title.
    const QStringList layout = orv::app::gridLayoutLines(pays);
    ASSERT_FALSE(layout.isEmpty());
    // Exactly one stored line must contain "=R_TAMPROC:", the field name followed by its width. No
    // line may contain the column's title.
    EXPECT_TRUE(layout.filter(QStringLiteral("=R_TAMPROC:")).size() == 1) << layout.join('|').toStdString();
    EXPECT_TRUE(layout.filter(QStringLiteral("Там. сборы")).isEmpty());

    // The print preview heads its columns with the titles and exports them under the names.
    const orv::print::GridDescription printed = orv::print::GridDescription::fromView(*pays);
    bool feeColumn = false;
    for (const orv::print::GridColumn& c : printed.columns) {
        // Every printed column's title must differ from its field name, so no column fell back to
        // a raw name.
        EXPECT_NE(c.field, c.title) << c.field.toStdString();
        if (c.field == QLatin1String("R_TAMPROC")) {
            feeColumn = true;
            EXPECT_EQ(c.title, QStringLiteral("Там. сборы"));
        }
    }
    EXPECT_TRUE(feeColumn);

    // A title click on the organisations grid sorts by the field's name.
    QTableView* org = window->grid("grOrganiz");
    auto* orgModel = qobject_cast<orv::data::TableModel*>(org->model());
    ASSERT_NE(orgModel, nullptr);
    const int name = orgModel->columnOf(QStringLiteral("NAME_ORGANIZ"));
    ASSERT_GE(name, 0);
    EXPECT_EQ(org->model()->headerData(name, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    // The signal is emitted the way a real click would emit it. The expected result is the macro
    // holding "NAME_ORGANIZ DESC", the field name rather than the title.
    emit org->horizontalHeader()->sectionClicked(name);
    EXPECT_EQ(dm->qOrganiz->macro(QStringLiteral("ORDERFIELD")), QStringLiteral("NAME_ORGANIZ DESC"));
    EXPECT_EQ(org->model()
                  ->headerData(orgModel->columnOf(QStringLiteral("NAME_ORGANIZ")), Qt::Horizontal)
                  .toString(),
              QStringLiteral("Наименование"));
    // errors is collected by the SheetsWindow fixture and must stay empty for the whole test.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
