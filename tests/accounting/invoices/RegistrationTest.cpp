/*
 * Checks how the main window's record commands are wired to the invoice dialogs. Each modal dialog
 * is driven by an onNextModal handler that is queued before the command that opens it. The first
 * test registers the dialogs, edits a commission item and adds an invoice, then checks the
 * database and the list's current row. The second test stores a two-page copy for an invoice and
 * prints it again through the real report window.
 */
#include "InvoiceFixture.h"

#include "accounting/RecordCommands.h"
#include "accounting/invoices/InvoiceDialogs.h"
#include "accounting/invoices/InvoiceIssue.h"
#include "accounting/invoices/TfBFReport.h"
#include "platform/data/Query.h"
#include "platform/report/ReportPreview.h"
#include "ui_TfBF.h"
#include "ui_TfComiss.h"

using namespace orv::accounting;
using namespace orv::accounting::invoices;
using orv::accounting::invoices::test::InvoiceDb;
using orv::accounting::invoices::test::kRateDate;
using orv::accounting::invoices::test::onNextModal;
using orv::accounting::invoices::test::typeInto;

using RegistrationTest = InvoiceDb;

TEST_F(RegistrationTest, TheCommandsOpenTheCommissionAndInvoiceDialogsAndMoveToTheRowAfterOk) {
    QWidget owner;
    RecordCommands commands(context, &owner);
    // Before registration the commands know no commission dialog, so the edit below depends on
    // registerInvoiceDialogs.
    EXPECT_FALSE(commands.hasDialog(RecordList::Comiss));
    registerInvoiceDialogs(commands, *dm, *settings, answers);
    EXPECT_TRUE(commands.hasDialog(RecordList::Comiss));
    EXPECT_TRUE(commands.hasDialog(RecordList::VirtBillCredit));

    // A commission item edited through the main window's command.
    ASSERT_FALSE(dm->qComiss->isEmpty());
    // The handler is queued before edit() because the dialog runs modally inside that call; it
    // types 7 into the field and presses OK.
    onNextModal<TfComiss>([](TfComiss& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Редактирование статьи комиссионного вознаграждения"));
        typeInto(d.ui()->DBEdit2, QStringLiteral("7"));
        d.bOkClick();
    });
    EXPECT_TRUE(commands.edit(RecordList::Comiss));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COL_USL FROM COMISSION WHERE ID_COMISSION = 1")).toString(),
              QStringLiteral("7"));
    // After OK the list still stands on the edited item.
    EXPECT_EQ(dm->qComiss->currentRecord().value(QStringLiteral("ID_COMISSION")).toInt(), 1);

    // A new invoice: the list stands on it afterwards.
    settings->writeBool(QStringLiteral("Settings"), QStringLiteral("Beznal"), false);
    onNextModal<TfBF>([this](TfBF& d) {
        typeInto(d.ui()->DBEdit1, QStringLiteral("N7"));
        dm->qVirtBillCredit->fieldByName(QStringLiteral("DATE_BF")).setValue(kRateDate);
        d.bOkClick();
    });
    EXPECT_TRUE(commands.add(RecordList::VirtBillCredit));
    EXPECT_EQ(dm->qVirtBillCredit->currentRecord().value(QStringLiteral("NUM_BF")).toString(),
              QStringLiteral("N7"));
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join('\n').toStdString();
}

TEST_F(RegistrationTest, PrintingAgainShowsTheStoredCopyInTheReportWindow) {
    addInvoice(QStringLiteral("P1"), kRateDate, 1);
    orv::report::ReportPage page;
    orv::report::PageItem item;
    item.text = QStringLiteral("P1");
    page.items.push_back(item);
    {
        orv::fb::TransactionGuard tx(att());
        // The same page is packed twice, so the report window is expected to show two pages.
        StoreReportCopy(att(), tx, InvoiceKey{QStringLiteral("P1"), kRateDate}, PackReportCopy({page, page}));
        tx.commit();
    }
    // ShowInvoiceReport is the real display, so the stored copy goes through TfBFReport rather
    // than a test hook.
    TfBF d(context, InvoiceListsOf(*dm), InvoiceContext{.showReport = ShowInvoiceReport}, nullptr);
    d.PrepareEdit();
    // The act question comes during printing; answering No keeps the print to the preview.
    answers.yesNoAnswer = false; // no act
    int pages = -1;
    onNextModal<TfBFReport>([&pages](TfBFReport& w) {
        pages = w.preview()->pageCount();
        w.accept();
    });
    d.siPrintBFClick();
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(answers.questions, QStringList{QStringLiteral("Печатать АКТ приемки выполненных работ?")});
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join('\n').toStdString();
}
