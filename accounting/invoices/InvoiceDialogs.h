#pragma once
// The entry points of the commission and invoice dialogs for the main window: the openers of
// the commission list (RecordList::Comiss) and of the invoice list (RecordList::VirtBillCredit).

#include "accounting/invoices/TfBF.h"
#include "accounting/invoices/TfComiss.h"

namespace orv {
class SettingsIni;
}
namespace orv::dm {
class TDM;
}

namespace orv::accounting {
class RecordCommands;
class UserQuestions;
} // namespace orv::accounting

namespace orv::accounting::invoices {

// The commission item's and the invoice's lists of the data module.
CommissionLists CommissionListsOf(orv::dm::TDM& dm);
InvoiceLists InvoiceListsOf(orv::dm::TDM& dm);

// The default report window of the invoice dialog (the printed invoice, its stored copy and
// the acceptance act).
void ShowInvoiceReport(TfBF& dialog, ReportMode mode, orv::fb::Transaction* tx, TfBFParams* params);

// Registers TfComiss and TfBF as the openers of their lists. `hooks.checkKursOnDate` is the main
// window's rate check (CheckKursOnDate); the other hooks default to the program's windows.
void registerInvoiceDialogs(orv::accounting::RecordCommands& commands, orv::dm::TDM& dm,
                            orv::SettingsIni& settings, orv::accounting::UserQuestions& questions,
                            InvoiceContext hooks = {});

} // namespace orv::accounting::invoices
