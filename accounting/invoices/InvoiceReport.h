#pragma once
// The printed invoice: two blanks (0: A4 portrait, 1: A4 landscape) over the lines DO_BF gives,
// columns numbered 1 to 11, with the seller (the brokerage), the buyer, the texts of the issue,
// the totals and the signatures.

#include "platform/core/Decimal.h"
#include "platform/report/MemoryDataSource.h"
#include "platform/report/Report.h"

#include <QHash>
#include <QMarginsF>
#include <memory>
#include <optional>

namespace orv::data {
class Dataset;
}

namespace orv::accounting::invoices {

// An organisation's row as the blanks print it (NAME_ORGANIZ, ADR_ORGANIZ, PHONE_ORGANIZ, INN,
// KPP, BANK, BANK_RS, BANK_KS, BANK_BIK, BANK_CITY).
using OrganizFields = QHash<QString, QString>;

struct InvoiceReportData {
    int blank = 0;    // BF\BFBlankType: 0 or 1
    QString heading;  // by BF\Zagolovok
    QString number;   // NUM_BF, or NUM_BF20 when that is not empty
    QString dateText; // the invoice date written out
    OrganizFields seller, buyer;
    QString paymentDocument; // "К платежно-расчетному документу №"
    QString shipper, consignee;
    QString addition; // blank 0: "Дополнение"
    QString dogNum;   // blank 1: "Договор №"
    QString gtdNums;  // blank 1: "№ ГТД"
    QString chief, accounter, cashier;
    QString directorTitle, accounterTitle; // memo texts (one or two lines)
    bool localNalog = true;                // BF\LocalNalog: the sales-tax note
    bool getGive = true;                   // BF\GetGive: "Получил" / "Выдал"
    bool printSum5 = false;                // BF\printSum5: the sum of column 5
    std::optional<QMarginsF> margins;      // the printer margins, mm (left, top, right, bottom)
};

// The sums over all lines of the invoice.
struct InvoiceTotals {
    Decimal sum5;  // SUMMA: cost without tax
    Decimal sum8;  // SUMMA_NDS: tax
    Decimal itogo; // ITOGO: cost with tax
    // The total label: sum5 + sum8 as "#,0.00;-#,0.00".
    QString totalText() const;
    // The tax total as shown: empty for zero.
    QString vatText() const;
};

// The rows of the DO_BF lines of a dataset (qDoBF), copied for the report.
std::unique_ptr<orv::report::MemoryDataSource> InvoiceLinesSource(const orv::data::Dataset& qDoBF);
InvoiceTotals TotalsOf(const orv::report::ReportDataSource& lines);

// The layout of the blank over the lines (which must outlive the report).
std::unique_ptr<orv::report::Report> BuildInvoiceReport(const InvoiceReportData& data,
                                                        const orv::report::ReportDataSource* lines);

} // namespace orv::accounting::invoices
