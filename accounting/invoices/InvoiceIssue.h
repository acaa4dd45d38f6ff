#pragma once
// Issuing an invoice (DO_BF and the stored copy of the printed invoice in one transaction),
// returning it (UNDO_BF), the stored copy itself, and the texts the parameters window proposes.

#include "accounting/invoices/InvoiceLines.h"
#include "platform/core/Decimal.h"
#include "platform/report/ReportPage.h"

#include <QByteArray>
#include <functional>
#include <stdexcept>

namespace orv::fb {
class Attachment;
class Transaction;
} // namespace orv::fb
namespace orv::data {
class Query;
}

namespace orv::accounting::invoices {

// What the parameters window gives DO_BF.
struct IssueParams {
    int tamNds = 0;    // VAT on customs payments, whole percent
    int storgNds = 0;  // VAT on services of storage organisations
    int comissNds = 0; // VAT on the broker's own services
    bool fullBf = true; // "Полный счет-фактура": every line (FULL_BF 0), else the broker's own only
    Decimal useProcent; // the charge for the use of funds, percent
};

// A VAT text of the parameters window as a whole percent: two digits ("18", "00"). Throws
// orv::NumberConversionError for anything else (one digit, letters).
int VatFromText(const QString& text);
// The use-of-funds text ("01,5", "00.0") as a number. Throws orv::NumberConversionError.
Decimal PercentFromText(const QString& text);

// The parameters of qDoBF for the invoice.
void SetDoBFParams(orv::data::Query& qDoBF, const InvoiceKey& invoice, const IssueParams& params);

// Issues the invoice in one transaction: runs DO_BF through qDoBF (all rows fetched, then
// closed), then `report` with the transaction (the report window, which stores the copy and
// reports its own failures), then commits. Any error before the commit rolls back and is raised.
void IssueInvoice(orv::fb::Attachment& db, orv::data::Query& qDoBF, const InvoiceKey& invoice,
                  const IssueParams& params, const std::function<void(orv::fb::Transaction&)>& report);

// Returns an issued invoice to its composed state: UNDO_BF with CLEAR_DATE 1, in a transaction
// of its own. Errors roll back and are raised (the dialog does not show them).
void UndoInvoice(orv::fb::Attachment& db, const InvoiceKey& invoice);

// ---- the stored copy (BF_REPORT.REPORT) ----
// The generated pages in their stored form: the page archive, LZH-compressed behind the mark.
QByteArray PackReportCopy(const orv::report::ReportPages& pages);
// Back to pages. Throws LzError for a damaged or foreign compressed form and PageArchiveError
// for a damaged archive.
orv::report::ReportPages UnpackReportCopy(const QByteArray& stored);
// A stored copy that is missing or cannot be read back, in the clerk's words.
class ReportCopyError : public std::runtime_error {
public:
    ReportCopyError(const QString& number, const QDate& date);
};
// Writes the copy into the invoice's BF_REPORT row (made when missing) within `tx`.
void StoreReportCopy(orv::fb::Attachment& db, orv::fb::Transaction& tx, const InvoiceKey& invoice,
                     const QByteArray& stored);
// The stored bytes; empty when there is no row or no copy.
QByteArray ReadReportCopy(orv::fb::Attachment& db, const InvoiceKey& invoice);

// ---- texts proposed by the parameters window ----
// "Договор № " + the contract number, then, when the dollar has a rate on the invoice date,
// "; курс $ на dd.mm.yyyy=<rate>р." and, for a non-cash percent above 0.01,
// "+<percent>%=<rate raised by the percent, 0.0000>р."; both rates rounded to 4 places.
QString ContractAndRateText(orv::fb::Attachment& db, int idDog, const InvoiceKey& invoice);
// The invoice's declarations (GET_GTD_LIST); empty when none.
QString InvoiceGtdList(orv::fb::Attachment& db, const InvoiceKey& invoice);
// "name, address" of an organisation row.
QString NameAndAddress(const QString& name, const QString& address);
// The brokerage itself (organisation 0) as shipper.
QString BrokerShipper(orv::fb::Attachment& db);

} // namespace orv::accounting::invoices
