#pragma once
// The money reports: virtual-account balances, the use of the broker's payment orders (П/П)
// and transfer applications (З/П) with a detailed variant, the receipts of a period (debit),
// the unpaid invoices and the sales per organisation. They only read the database.

#include <QString>
#include <QStringList>

namespace orv::reports {

class ReportSession;

// Mode 0: every organisation; 1: debtors (balance below 0); 2: advances (above 0).
void PrepareVBSums(ReportSession& session, int mode);
// The use of payment orders (isPP) or transfer applications in the period; payment orders are
// split by customs office when Reports\PrilChopCust is on.
void PreparePPZPUse(ReportSession& session, bool isPP);
// The broker's payments of the period one by one with the order or application that paid them.
void PreparePPZPUseDetail(ReportSession& session, bool isPP);
// Receipts of the period less their reversals, per organisation.
void PrepareDebit(ReportSession& session);
// Invoices not yet paid (BF.CLOSED = 1), whatever the period.
void PrepareUnpayedBF(ReportSession& session);
// Sales per organisation of the invoices of the period.
void PrepareOrgRealiz(ReportSession& session);

// The contract types of Reports\IncludeRealiz ("01, 04", "'01','04'", "1,4"): each item with
// blanks and quotes around it removed; a one-digit number also in its two-digit form ("1"
// and "01"), since the types are two-character codes that the setting may give as numbers.
QStringList realizContractTypes(const QString& setting);

} // namespace orv::reports
