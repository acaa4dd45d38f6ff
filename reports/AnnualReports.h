#pragma once
// The annual report on settlements to the regional customs administration and the payment
// report for the reconciliation with the customs office. Both can be split by customs office,
// one office per page. The reconciliation is copied into memory (mdSverka), where the payments
// of temporary import and export get running numbers per declaration.

#include <QString>
#include <QStringList>

namespace orv::data {
class Dataset;
}

namespace orv::reports {

class ReportSession;

// "ppSZTUYear": the count, the sums charged and paid of the period's declarations; from
// REP_YEAR_PLAT with Reports\SZTUYear, else read from the declarations directly.
void PrepareSZTUYear(ReportSession& session);
// "ppSverka": the payments of REP_SVERKA, numbered in mdSverka (which dsReport reads).
void PrepareSverka(ReportSession& session);

// The abbreviations of the declaration types of temporary import and export: the ABBR of
// Types.db of every type whose condition in PTypes.db is 3. Errors reading the tables are
// raised.
QStringList temporaryImportTypes(const QString& nsiFolder);
// Numbers the payments in `rows` (ND, Decl_Type, ORDER_PLAT): with `on`, a row whose Decl_Type
// is one of `types` (compared without regard to case) gets "01", "02" ... within its
// declaration (ND), every other row an empty ORDER_PLAT.
void numberPayments(orv::data::Dataset& rows, bool on, const QStringList& types);

} // namespace orv::reports
