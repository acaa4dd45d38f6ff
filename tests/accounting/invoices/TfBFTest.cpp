/*
 * Tests the invoice dialog TfBF across its main tasks. These are adding an invoice with its
 * contract and non-cash percent, building candidate lines once a date is known, and moving lines
 * between candidates and composition with the keyboard and the exchange button. They also cover
 * issuing and undoing through hooks for the parameters and report dialogs, the long number field,
 * and the saved column widths. The fixture turns off the percent question and installs a rate
 * check that records each call and refuses. As a result, a date without rates leaves the
 * candidates closed unless a test replaces that hook. composedInvoice gives a posted invoice A1
 * that holds every candidate line.
 */
#include "InvoiceFixture.h"

#include "accounting/invoices/InvoiceDialogs.h"
#include "accounting/invoices/InvoiceIssue.h"
#include "accounting/invoices/TfBF.h"
#include "accounting/invoices/TfBFParams.h"
#include "app/helpers/NumberParsing.h"
#include "platform/data/Query.h"
#include "ui_TfBF.h"
#include "ui_TfBFParams.h"

#include <QTableView>

using namespace orv::accounting::invoices;
using orv::accounting::invoices::test::InvoiceDb;
using orv::accounting::invoices::test::kG1;
using orv::accounting::invoices::test::kRateDate;
using orv::accounting::invoices::test::typeInto;

namespace {

class TfBFTest : public InvoiceDb {
protected:
    void SetUp() override {
        InvoiceDb::SetUp();
        settings->writeBool(QStringLiteral("Settings"), QStringLiteral("Beznal"), false);
        // Records each currency and date asked as code@date and returns false, the refusal after
        // which the dialog reports the error.
        hooks.checkKursOnDate = [this](const QString& code, const QDate& date) {
            rateChecks << code + QLatin1Char('@') + date.toString(Qt::ISODate);
            return false;
        };
    }
    std::unique_ptr<TfBF> make() {
        return std::make_unique<TfBF>(context, InvoiceListsOf(*dm), hooks, nullptr);
    }
    // STATIA of every row, or an empty list when the dataset is closed, so no closed dataset is
    // read.
    QStringList texts(orv::data::Dataset* ds) {
        QStringList out;
        if (!ds->isActive()) return out;
        for (int r = 0; r < ds->recordCount(); ++r)
            out << ds->record(r).value(QStringLiteral("STATIA")).toString();
        return out;
    }
    // A new invoice A1 of the rate date, posted, with every candidate moved in.
    std::unique_ptr<TfBF> composedInvoice() {
        auto d = make();
        d->PrepareAdd();
        typeInto(d->ui()->DBEdit1, QStringLiteral("A1"));
        dm->qVirtBillCredit->fieldByName(QStringLiteral("DATE_BF")).setValue(kRateDate);
        // Selecting all candidates and exchanging moves them into the composition, which also
        // posts the new invoice.
        d->ui()->grBFCandidat->selectAll();
        d->siExchangeClick();
        return d;
    }
    InvoiceContext hooks;
    QStringList rateChecks;
};

} // namespace

TEST_F(TfBFTest, ANewInvoiceTakesTheContractAndPercentAndBuildsItsCandidatesWithTheDateOnceGiven) {
    // With the Settings flag off, the percent is read from this text value; BEZNAL becomes 1.5.
    settings->writeString(QStringLiteral("BF"), QStringLiteral("Beznal"), QStringLiteral("1.5"));
    auto d = make();
    d->PrepareAdd();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Добавление счета-фактуры"));
    orv::data::Query* bf = dm->qVirtBillCredit;
    ASSERT_EQ(bf->state(), orv::data::DatasetState::Insert);
    EXPECT_EQ(bf->fieldByName(QStringLiteral("ID_DOG")).asInteger(), 10);
    EXPECT_EQ(bf->fieldByName(QStringLiteral("CLOSED")).asInteger(), 0);
    EXPECT_EQ(bf->fieldByName(QStringLiteral("BEZNAL")).asDecimal(), orv::Decimal(15, 1));
    // No date yet: the candidates are asked for today, which has no rates in this database;
    // the rates are checked (the refusal ends it) and the error is shown.
    EXPECT_TRUE(d->qBFCandidat()->param(QStringLiteral("DAT")).isNull());
    EXPECT_FALSE(rateChecks.isEmpty());
    // The refused rate check ends in one message; the candidates stay closed while the empty
    // composition is open.
    EXPECT_EQ(answers.messages.size(), 1);
    EXPECT_FALSE(d->qBFCandidat()->isActive());
    EXPECT_TRUE(d->qBFSostav()->isActive());
    EXPECT_TRUE(d->qBFSostav()->isEmpty());

    // Entering the date builds the candidates of that date.
    bf->fieldByName(QStringLiteral("DATE_BF")).setValue(kRateDate);
    // Setting DATE_BF alone reruns the candidate query with that date.
    EXPECT_EQ(d->qBFCandidat()->param(QStringLiteral("DAT")).toDate(), kRateDate);
    ASSERT_TRUE(d->qBFCandidat()->isActive());
    EXPECT_EQ(d->qBFCandidat()->recordCount(), 3);
    // The commission item in dollars is raised by the non-cash percent.
    const int row = d->qBFCandidat()->findRow(QStringLiteral("ID_COMISSION"), 1);
    ASSERT_GE(row, 0);
    EXPECT_EQ(d->qBFCandidat()->record(row).value(QStringLiteral("SUM_RUB")).value<orv::Decimal>(),
              orv::Decimal(459288, 2)); // 50 x round(90.5 x 1.015, 4)
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join('\n').toStdString();
}

TEST_F(TfBFTest, APercentThatIsNoNumberStopsTheAddBeforeTheRowIsAppended) {
    settings->writeBool(QStringLiteral("Settings"), QStringLiteral("Beznal"), true);
    // With the flag on, the percent comes from askBeznal, and "x,y" is no number.
    hooks.askBeznal = [](QWidget*) { return QStringLiteral("x,y"); };
    auto d = make();
    EXPECT_THROW(d->PrepareAdd(), orv::NumberConversionError);
    // The throw comes before the append, so the list is not left editing.
    EXPECT_FALSE(dm->qVirtBillCredit->isEditing());
}

TEST_F(TfBFTest, MovingPostsTheInvoiceAndSwapsTheSelectedLines) {
    auto d = composedInvoice();
    ASSERT_TRUE(errors->messages.isEmpty()) << errors->messages.join('\n').toStdString();
    // Moving the lines posted the invoice as one BF row A1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BF WHERE NUM_BF = 'A1'")).toInt(), 1);
    EXPECT_EQ(d->qBFSostav()->recordCount(), 3);
    EXPECT_TRUE(d->qBFCandidat()->isEmpty());
    // Nothing stays marked, though each list stands on a row.
    EXPECT_TRUE(d->ui()->grBFSostav->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(d->ui()->grBFSostav->currentIndex().isValid());
    EXPECT_TRUE(d->ui()->grBFCandidat->selectionModel()->selectedRows().isEmpty());
    // The list of the main window stands on the invoice.
    EXPECT_EQ(dm->qVirtBillCredit->currentRecord().value(QStringLiteral("NUM_BF")).toString(),
              QStringLiteral("A1"));

    // The declaration's line back out.
    const int row = d->qBFSostav()->findRow(QStringLiteral("ID_GTD"), kG1);
    ASSERT_GE(row, 0);
    QTableView* grid = d->ui()->grBFSostav;
    grid->selectionModel()->select(grid->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    d->siExchangeClick();
    EXPECT_EQ(d->qBFSostav()->recordCount(), 2);
    EXPECT_EQ(d->qBFCandidat()->recordCount(), 1);
    // Moving the line back releases the declaration, so its ID_STAT is null again.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT ID_STAT FROM GTD WHERE ID_GTD = :G"), {{"G", kG1}}).isNull());
}

TEST_F(TfBFTest, SpaceOnADeclarationsLineSelectsItsOtherKindsToo) {
    // SeparateDopplat 1 plus a penalty for kG1 give the declaration a fourth candidate line of
    // another kind.
    settings->writeInteger(QStringLiteral("BF"), QStringLiteral("SeparateDopplat"), 1);
    exec(QStringLiteral(
             "INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_PENI) VALUES (902, :G, 0, 12.5)"),
         {{"G", kG1}});
    addInvoice(QStringLiteral("B1"), kRateDate);
    auto d = make();
    d->PrepareEdit();
    ASSERT_EQ(d->qBFCandidat()->recordCount(), 4);
    QTableView* grid = d->ui()->grBFCandidat;
    const int red = d->qBFCandidat()->findRow(QStringLiteral("STATUS"), 1);
    grid->setCurrentIndex(grid->model()->index(red, 0));
    grid->clearSelection();
    // Space on a status 1 line selects it together with its declaration's other line; other keys
    // leave the selection alone, and a second Space clears both.
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 2);
    QTest::keyClick(grid, Qt::Key_A);
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 2);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());
    // A commission line toggles alone.
    const int blue = d->qBFCandidat()->findRow(QStringLiteral("STATUS"), 3);
    grid->setCurrentIndex(grid->model()->index(blue, 0));
    grid->clearSelection();
    // Space on a status 3 line selects only that line.
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);
}

TEST_F(TfBFTest, IssuingReturningAndPrintingAgain) {
    int reports = 0;
    hooks.showParams = [](TfBFParams& p) {
        // Typing into MaskEdit3 and returning true stand for the user filling the dialog and
        // pressing OK.
        typeInto(p.ui()->MaskEdit3, QStringLiteral("20"));
        return true;
    };
    hooks.showReport = [&](TfBF&, ReportMode mode, orv::fb::Transaction* tx, TfBFParams* params) {
        ++reports;
        EXPECT_EQ(mode, ReportMode::Issue);
        ASSERT_NE(tx, nullptr);
        ASSERT_NE(params, nullptr);
        // The parameters show the contract and rate line, the declaration list, and the consignee
        // built from the customer's name, city and street.
        EXPECT_EQ(params->contractAndRate(), QStringLiteral("Договор № D10; курс $ на 10.03.2026=90,5р."));
        EXPECT_EQ(params->gtdList(), kG1);
        EXPECT_EQ(params->consignee(), QStringLiteral("Альфа ЗАО, Тверь, Советская 5"));
    };
    auto d = composedInvoice();
    // Not issued yet: printing again is refused.
    try {
        // A composed invoice is not yet issued, so printing again throws InvoiceError with help
        // context 59.
        d->siPrintBFClick();
        ADD_FAILURE() << "printing a composed invoice";
    } catch (const InvoiceError& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("Счет-фактура еще не выставлен!"));
        EXPECT_EQ(e.helpContext(), 59);
    }
    d->siDoBFClick();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(dm->qVirtBillCredit->currentRecord().value(QStringLiteral("CLOSED")).toInt(), 1);
    // 1000 + 4525 + 300: the sum of the lines.
    EXPECT_EQ(dm->qVirtBillCredit->currentRecord().value(QStringLiteral("SUM_FACT")).value<orv::Decimal>(),
              orv::Decimal(582500, 2));
    // The read falls back to "00" when NDSComiss is absent, so this holds both when the issue
    // writes "00" and when it writes nothing.
    EXPECT_EQ(settings->readString(QStringLiteral("BF"), QStringLiteral("NDSComiss"), QStringLiteral("00")),
              QStringLiteral("00"));

    // Cleared before the undo so the Issue-mode checks above no longer run.
    hooks.showReport = nullptr;
    d->siUndoBFClick();
    EXPECT_EQ(dm->qVirtBillCredit->currentRecord().value(QStringLiteral("CLOSED")).toInt(), 0);
    // Undoing reopens the invoice but keeps its three lines.
    EXPECT_EQ(d->qBFSostav()->recordCount(), 3);
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join('\n').toStdString();
}

TEST_F(TfBFTest, CancellingTheParametersIssuesNothing) {
    // Returning false stands for a cancelled dialog; the report hook fails the test if it is
    // called.
    hooks.showParams = [](TfBFParams&) { return false; };
    hooks.showReport = [](TfBF&, ReportMode, orv::fb::Transaction*, TfBFParams*) {
        ADD_FAILURE() << "report shown";
    };
    auto d = composedInvoice();
    d->siDoBFClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT CLOSED FROM BF WHERE NUM_BF = 'A1'")).toInt(), 0);
    // A VAT rate of one digit fails the issue with the conversion error.
    hooks.showParams = [](TfBFParams& p) {
        // One digit in MaskEdit1 fails its conversion, so the issue stops and CLOSED stays 0.
        typeInto(p.ui()->MaskEdit1, QStringLiteral("5"));
        return true;
    };
    auto again = make();
    again->PrepareEdit();
    EXPECT_THROW(again->siDoBFClick(), orv::NumberConversionError);
    EXPECT_EQ(scalar(QStringLiteral("SELECT CLOSED FROM BF WHERE NUM_BF = 'A1'")).toInt(), 0);
}

TEST_F(TfBFTest, TheLongNumberTakesThePlaceOfTheShortOne) {
    {
        auto d = make();
        // By default the short number field shows and the long one is hidden; UseNUM_BF20 swaps
        // them.
        EXPECT_FALSE(d->ui()->DBEdit1->isHidden());
        EXPECT_TRUE(d->ui()->DBEdit3->isHidden());
    }
    settings->writeBool(QStringLiteral("BF"), QStringLiteral("UseNUM_BF20"), true);
    auto d = make();
    d->PrepareAdd();
    EXPECT_TRUE(d->ui()->DBEdit1->isHidden());
    EXPECT_FALSE(d->ui()->DBEdit3->isHidden());
    // Written when the editor is left: the short number is made from the whole long one.
    typeInto(d->ui()->DBEdit3, QStringLiteral("2026-000145"));
    // Typing alone does not write NUM_BF; editingFinished does.
    EXPECT_TRUE(dm->qVirtBillCredit->fieldByName(QStringLiteral("NUM_BF")).isNull());
    emit d->ui()->DBEdit3->editingFinished();
    // The 11-character "2026-000145" gives the 10-character "026-000145", dropping its first
    // character.
    EXPECT_EQ(dm->qVirtBillCredit->fieldByName(QStringLiteral("NUM_BF")).asString(),
              QStringLiteral("026-000145"));
    EXPECT_EQ(d->ui()->DBEdit1->text(), QStringLiteral("026-000145"));
}

TEST_F(TfBFTest, WhenTheRateCheckSuppliesTheRateTheCandidatesOpenOnTheSecondTry) {
    hooks.checkKursOnDate = [this](const QString& code, const QDate& date) {
        rateChecks << code;
        // What the main window's check does when the user takes an earlier rate: the rate is
        // stored for the date asked.
        exec(QStringLiteral("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (:D, :V, 91, 1)"),
             {{"D", date}, {"V", code}});
        return true;
    };
    auto d = make();
    d->PrepareAdd();
    // Currency 840 is checked once, and no message is shown.
    EXPECT_EQ(rateChecks, QStringList{"840"});
    EXPECT_TRUE(answers.messages.isEmpty());
    ASSERT_TRUE(d->qBFCandidat()->isActive());
    EXPECT_EQ(d->qBFCandidat()->recordCount(), 3);
}

TEST_F(TfBFTest, TheListsColumnLayoutsAreKeptBetweenDialogs) {
    // With EnvirRestSave on, column widths are written when the dialog closes and read back when
    // it is shown.
    settings->writeBool(QStringLiteral("Settings"), QStringLiteral("EnvirRestSave"), true);
    addInvoice(QStringLiteral("L1"), kRateDate);
    {
        auto d = make();
        d->PrepareEdit();
        d->ui()->grBFCandidat->setColumnWidth(0, 321);
        // reject() closes the dialog and saves the widths under Grids\grBFCandidat, where column 0
        // appears as STATIA:321.
        d->reject();
    }
    QStringList lines;
    settings->readSectionValues(QStringLiteral("Grids\\grBFCandidat"), lines);
    EXPECT_TRUE(lines.join(';').contains(QStringLiteral("STATIA:321"))) << lines.join(';').toStdString();
    auto d = make();
    d->PrepareEdit();
    // show() applies the saved widths, so column 0 comes back at 321.
    d->show();
    EXPECT_EQ(d->ui()->grBFCandidat->columnWidth(0), 321);
    d->reject();
}
