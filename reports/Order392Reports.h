#pragma once
// The Order 392 statements: the register of customs clearance operations (Приложение 6) in seven
// variants by declaration kind, the reports on clearance operations by declaration type, goods
// group and transport kind (Приложение 8-1, 8-2, 8-3), the annual report and the registers of
// contracts (Приложение 7). The figures come from the report procedures of the database; the
// builders choose the procedure, pass the period and the mode, and dress the layout from the
// settings. Amounts print in thousands of roubles (RubToThousands), which the Excel exports of
// these reports use as well.

#include <QString>
#include <QStringList>

namespace orv {
class SettingsIni;
}

namespace orv::reports {

class ReportSession;

// A rouble amount text ("1235,00", "123456.78") as thousands of roubles: tens of kopecks, then
// roubles, then tens of roubles, each step rounding by one digit only (upward from 6), and the
// result in thousands with at most two decimals and a decimal comma: 1235 -> "1,23",
// 123456.78 -> "123,46". An empty text gives "0".
QString RubToThousands(const QString& text);

// The rouble statistical cost as printed: with Reports\StatCostRubDiv1000 on (the default) a
// text that is not empty becomes thousands with two decimals, cut and not rounded (12345.67 ->
// "12,34"); otherwise the text stays as it is.
QString StatCostRubText(const QString& text, bool div1000);

// The declaration kinds of a variant 0..6 ("ГТД, ТПО, ДКД", "ГТД", "ТПО", "ДКД", "ГТД, ТПО",
// "ГТД, ДКД", "ТПО, ДКД"); empty for any other number.
QString docsTypeText(int variant);
// The procedure prefix of a variant ("REP_", "GTD_", "TPO_", "DKD_", "GTD_TPO_", "GTD_DKD_",
// "DKD_TPO_"); "REP_" for any other number.
QString procedurePrefix(int variant);
// The mode the Order 392 procedures take: Reports\PrilChopCust + 2 * Reports\StatCostRub.
int reportMode(const orv::SettingsIni& settings);

// Приложение 6 of the variant's kinds ("ppPril6"), rows of the variant's procedure ordered by
// R_DATESTRING, grouped by customs office.
void PreparePril6(ReportSession& session, int variant);
// Приложение 8-1 ("ppPril81"), 8-2 ("ppPril82"), 8-3 ("ppPril83") of the variant's kinds.
void PreparePril81(ReportSession& session, int variant);
void PreparePril82(ReportSession& session, int variant);
void PreparePril83(ReportSession& session, int variant);
// The annual report ("ppYear"): REP_YEAR of the period with the mode 0.
void PrepareYear(ReportSession& session);

// The registers of contracts. The kinds condition of the include flags over GTD G
// ("((G.TPO is Null) OR (G.TPO = '1'))"); all three kinds when no flag is on.
QString contractKindsCondition(bool includeGTD, bool includeTPO, bool includeDKD);
// The contract types of the section ExcludeFromPril7 (its values, in the order stored).
QStringList excludedContractTypes(const orv::SettingsIni& settings);
// The contracts in force (STATE "02") with a declaration of an included kind ("ppPril7").
void PreparePril7(ReportSession& session);
// The contracts whose term meets the period with a declaration of an included kind: "ppPril7"
// with dop 0, "ppPril7Dop" (with the client's INN and the goods codes) with dop 1.
void PreparePril7Period(ReportSession& session, int dop);

} // namespace orv::reports
