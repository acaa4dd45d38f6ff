#pragma once
// The reports on declaration blanks: those the declarations of a period used, the free ones
// with a count per kind, and those written off in a period.

namespace orv::reports {

class ReportSession;

// "Использование бланков": blanks taken by declarations dated in the period, by kind and number.
void PrepareBlankUse(ReportSession& session);
// "Свободные бланки": blanks neither used nor spoilt, whatever the period; the totals per kind
// come from qReport1.
void PrepareBlankFree(ReportSession& session);
// "Испорченные бланки": blanks written off in the period, by kind and write-off date.
void PrepareBlankBad(ReportSession& session);

} // namespace orv::reports
