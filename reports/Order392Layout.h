#pragma once
// The parts the Order 392 layouts, the annual reports and the registers of contracts share:
// the settings that dress them, centred title lines, the customs office's name, the
// brokerage's own name, group totals shown with Reports\Pril6Sum, amounts in thousands and the
// signature lines of the head and the accountant.

#include "reports/LayoutKit.h"

#include "platform/report/Report.h"

#include <QString>

namespace orv {
class SettingsIni;
}

namespace orv::reports {

class ReportSession;
struct ReportPeriod;

namespace order392 {

struct Options {
    bool chopCust = false;          // Reports\PrilChopCust: split by customs office
    bool statCostRub = false;       // Reports\StatCostRub: the statistical cost also in roubles
    bool statCostRubDiv1000 = true; // Reports\StatCostRubDiv1000
    bool pril6Sum = false;          // Reports\Pril6Sum: group totals shown
    bool printTime = false;         // Reports\PrilTime
    QString chiefLine;              // BF\DirectorTitle + ": " + BF\Manager
    QString accounterLine;          // BF\AccounterTitle + ": " + BF\Accounter

    static Options read(const orv::SettingsIni& settings);
};

// "за период: " + d1 + " - " + d2.
QString periodText(const ReportPeriod& period);

// A label across the printable width, centred, at `y` of `band`.
orv::report::ReportComponent& centredLine(orv::report::Report& report, orv::report::ReportBand& band,
                                          const QString& name, const QString& text, double y, bool bold);
// The print date and time ("dd/mm/yyyy hh:nn") at the top right of `band`.
orv::report::ReportComponent& printDateTime(orv::report::Report& report, orv::report::ReportBand& band,
                                            const QString& name, bool visible);

// qReport1 as the customs office lookup ("SELECT ZZ.NAME FROM ZZTAM ZZ WHERE (ZZ.KOD =
// :R_CUSTOMS_CODE)") run for the offices of qReport's rows.
void officeLookup(ReportSession& session);
// The name of the office of the current row (the first row before any); empty when the office
// has no name.
QString officeName(ReportSession& session, const orv::report::PrintContext& context);
// A bold label with the office's name, followed by " таможня" when the name is not blank.
orv::report::ReportComponent& addOfficeLabel(ReportSession& session, orv::report::ReportBand& band,
                                             const QString& name, double x, double y, double width);

// The brokerage's own name (organisation 0).
QString brokerName(ReportSession& session);
// The brokerage's name in italics across the top of `band`.
void brokerLine(ReportSession& session, orv::report::Report& report, orv::report::ReportBand& band,
                const QString& name);

// The caption of the statistical cost, with " (USD/RUB)" when it is also shown in roubles.
QString statCostCaption(const QString& caption, const Options& options);
// Makes the column heads that addColumns placed at `top` of `band` `height` mm high (long
// heads wrap over several lines).
void setHeadHeight(orv::report::ReportBand& band, double top, double height);
// A row with the column numbers 1, 2, 3 ... under the heads of `band`.
void columnNumbers(orv::report::ReportBand& band, const QList<layout::Column>& columns);
// The rouble statistical cost under the statistical cost in the detail band: shown with
// Reports\StatCostRub, as thousands with Reports\StatCostRubDiv1000.
orv::report::ReportComponent& rubStatCostField(orv::report::Report& report, orv::report::ReportBand& detail,
                                               const QString& name, double x, double width,
                                               const Options& options);
// The component's text becomes thousands of roubles (RubToThousands).
void inThousands(orv::report::ReportComponent& component);
// A group total (tag 1, shown with Reports\Pril6Sum) of column `index` of `columns`; in
// thousands it is the money of its lines, summed and then shown in thousands (RubToThousands).
orv::report::ReportComponent& addTotal(orv::report::ReportBand& footer, const QString& name,
                                       const QString& field, const QList<layout::Column>& columns, int index,
                                       const Options& options, bool thousands);
// The group total of the rouble statistical cost under the total of column `index`: the sum of
// its lines, with Reports\StatCostRubDiv1000 shown in thousands cut as the lines are.
orv::report::ReportComponent& addRubStatCostTotal(orv::report::ReportBand& footer, const QString& name,
                                                  const QList<layout::Column>& columns, int index,
                                                  const Options& options);
// The head's and the accountant's lines; with Reports\Pril6Sum the footer is 16.776 mm high
// and they stand 12.277 mm from its top, without it 5 mm and 5.277 mm.
void signatureLines(ReportSession& session, orv::report::Report& report, orv::report::ReportBand& footer,
                    const QString& chiefName, const QString& accounterName, const Options& options);
// The two signature lines one under the other from `y` (the annual reports and registers).
void signatureBlock(orv::report::Report& report, orv::report::ReportBand& band, const QString& chiefName,
                    const QString& accounterName, const Options& options, double y);

// The kinds text of `variant` into `label`; any other number leaves the label unchanged.
void setDocsTypeLabel(int variant, orv::report::ReportComponent& label);

} // namespace order392
} // namespace orv::reports
