/*
 * Connects the commission and invoice dialogs to the record commands. The two *ListsOf functions
 * copy the needed dataset pointers out of the data module. ShowInvoiceReport gathers the invoice
 * dialog's context, its invoice key and the current invoice row into a BFReportContext, then runs
 * the report window modally. registerInvoiceDialogs installs openers that build a new dialog on
 * each call, prepare it for Add or Edit, and report whether the user accepted it.
 */
#include "accounting/invoices/InvoiceDialogs.h"

#include "accounting/DmRecordLists.h"
#include "accounting/RecordCommands.h"
#include "accounting/invoices/TfBFReport.h"
#include "app/dm/TDM.h"

namespace orv::accounting::invoices {

CommissionLists CommissionListsOf(orv::dm::TDM& dm) {
    CommissionLists l;
    l.qComiss = dm.qComiss;
    l.qUchCard = dm.qUchCard;
    l.qDogovor = dm.qDogovor;
    l.tComissCatalog = dm.tComissCatalog;
    l.tComissCatalogEdit = dm.tComissCatalogEdit;
    return l;
}

InvoiceLists InvoiceListsOf(orv::dm::TDM& dm) {
    InvoiceLists l;
    l.qVirtBillCredit = dm.qVirtBillCredit;
    l.qDoBF = dm.qDoBF;
    l.qOrganizVB = dm.qOrganizVB;
    l.qDogovor = dm.qDogovor;
    l.qOrganiz = dm.qOrganiz;
    l.qGetGTD = dm.qGetGTD;
    l.qComiss = dm.qComiss;
    l.qStorOrg = dm.qStorOrg;
    return l;
}

void ShowInvoiceReport(TfBF& dialog, ReportMode mode, orv::fb::Transaction* tx, TfBFParams* params) {
    BFReportContext c;
    c.db = dialog.context().db;
    c.settings = dialog.context().settings;
    c.questions = dialog.context().questions;
    c.qDoBF = dialog.lists().qDoBF;
    c.mode = mode;
    c.invoice = dialog.invoiceKey();
    const orv::data::Dataset* bf = dialog.lists().qVirtBillCredit;
    // NUM_BF20 and ID_DOG are read only while the invoice list is open and on a row; otherwise
    // they keep whatever BFReportContext starts with.
    if (bf->isActive() && bf->recNo() >= 0) {
        c.numBf20 = bf->currentRecord().value(QStringLiteral("NUM_BF20")).toString();
        c.idDog = bf->currentRecord().value(QStringLiteral("ID_DOG")).toInt();
    }
    c.tx = tx;
    c.params = params;
    // The window is modal, and FormDestroy runs after exec returns, while the window still exists.
    TfBFReport window(c, &dialog);
    window.exec();
    window.FormDestroy();
}

void registerInvoiceDialogs(orv::accounting::RecordCommands& commands, orv::dm::TDM& dm,
                            orv::SettingsIni& settings, orv::accounting::UserQuestions& questions,
                            InvoiceContext hooks) {
    // The record context and the list structs are built once here and captured by value, so every
    // dialog opened later gets the same database, settings and questions.
    const RecordContext context = RecordContextOf(dm, settings, questions);
    // Only an empty report hook is replaced, with ShowInvoiceReport; the other hooks are passed
    // through as the caller gave them.
    if (!hooks.showReport) hooks.showReport = ShowInvoiceReport;
    commands.setDialogOpener(RecordList::Comiss,
                             [context, lists = CommissionListsOf(dm)](QWidget* owner, DialogMode mode) {
                                 TfComiss dialog(context, lists, owner);
                                 if (mode == DialogMode::Add)
                                     dialog.PrepareAdd();
                                 else
                                     dialog.PrepareEdit();
                                 // The opener returns true only when the dialog is accepted. Add
                                 // and Edit differ only in which Prepare method runs before exec.
                                 return dialog.exec() == QDialog::Accepted;
                             });
    commands.setDialogOpener(RecordList::VirtBillCredit,
                             [context, lists = InvoiceListsOf(dm), hooks](QWidget* owner, DialogMode mode) {
                                 TfBF dialog(context, lists, hooks, owner);
                                 if (mode == DialogMode::Add)
                                     dialog.PrepareAdd();
                                 else
                                     dialog.PrepareEdit();
                                 return dialog.exec() == QDialog::Accepted;
                             });
}

} // namespace orv::accounting::invoices
