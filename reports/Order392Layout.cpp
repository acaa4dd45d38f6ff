/*
 * Shared building blocks of the order392 layouts. Options gathers the report switches and the
 * signature texts from the settings; the helpers add centred captions, the print time, resized and
 * numbered heads, totals and signature lines to a given band. Several components get text hooks
 * that run at print time. The customs office name comes from the session's officeNames keyed by
 * the current row's R_CUSTOMS_CODE, so officeLookup must run before printing. The rouble
 * statistical cost is reformatted through StatCostRubText. Hooks hold the session by reference, so
 * it must outlive printing.
 */
#include "reports/Order392Layout.h"

#include "app/helpers/StringHelpers.h"
#include "reports/Order392Reports.h"
#include "reports/ReportSession.h"

#include "platform/fb/Attachment.h"
#include "platform/settings/SettingsIni.h"

namespace orv::reports::order392 {

using orv::report::PrintContext;
using orv::report::Report;
using orv::report::ReportBand;
using orv::report::ReportComponent;

Options Options::read(const orv::SettingsIni& s) {
    Options o;
    o.chopCust = s.readBool(orv::cfg::Reports::PrilChopCust);
    o.statCostRub = s.readBool(orv::cfg::Reports::StatCostRub);
    o.statCostRubDiv1000 = s.readBool(orv::cfg::Reports::StatCostRubDiv1000);
    o.pril6Sum = s.readBool(orv::cfg::Reports::Pril6Sum);
    o.printTime = s.readBool(orv::cfg::Reports::PrilTime);
    // Each line is title, colon and name; empty settings still give ": ".
    o.chiefLine = s.readString(orv::cfg::BF::DirectorTitle) + QStringLiteral(": ") +
                  s.readString(orv::cfg::BF::Manager);
    o.accounterLine = s.readString(orv::cfg::BF::AccounterTitle) + QStringLiteral(": ") +
                      s.readString(orv::cfg::BF::Accounter);
    return o;
}

QString periodText(const ReportPeriod& p) {
    return S("за период: ") + p.d1 + QStringLiteral(" - ") + p.d2;
}

ReportComponent& centredLine(Report& report, ReportBand& band, const QString& name, const QString& text,
                             double y, bool bold) {
    // The label spans the whole printable width from x 0, so centring is across the page; only
    // bold lines then get 11 pt.
    ReportComponent& c = layout::addLabel(band, name, text, 0, y, report.printableWidth(), bold);
    c.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    if (bold) c.font.pointSize = 11;
    return c;
}

ReportComponent& printDateTime(Report& report, ReportBand& band, const QString& name, bool visible) {
    constexpr double width = 32;
    ReportComponent& dt = band.add(ReportComponent::Kind::SystemVar, name,
                                   QRectF(report.printableWidth() - width, 0, width, layout::RowHeight));
    dt.systemVar = ReportComponent::SystemVarKind::PrintDateTime;
    dt.displayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
    dt.alignment = Qt::AlignRight | Qt::AlignTop;
    dt.font.pointSize = 8;
    dt.visible = visible;
    return dt;
}

void officeLookup(ReportSession& s) {
    // qReport1 is closed and detached from any master first, so the new SQL runs on its own and
    // not per row of another query.
    s.qReport1().close();
    s.qReport1().setMaster(nullptr);
    s.qReport1().setSql(QStringList{QStringLiteral("SELECT ZZ.NAME"), QStringLiteral("FROM ZZTAM ZZ"),
                                    QStringLiteral("WHERE (ZZ.KOD = :R_CUSTOMS_CODE)")}
                            .join(QLatin1Char('\n')));
    // officeName reads what this leaves in officeNames, so this must run before the layout prints.
    s.fillOfficeNames(QStringLiteral("R_CUSTOMS_CODE"), QStringLiteral("R_CUSTOMS_CODE"));
}

QString officeName(ReportSession& s, const PrintContext& ctx) {
    // Before the first record (row below 0), the first row's code is used.
    const int row = ctx.row() < 0 ? 0 : ctx.row();
    const orv::report::ReportValue code = s.pipeReport().value(row, QStringLiteral("R_CUSTOMS_CODE"));
    return s.officeNames.value(code.isNull() ? QString() : code.variant().toString());
}

ReportComponent& addOfficeLabel(ReportSession& s, ReportBand& band, const QString& name, double x, double y,
                                double width) {
    ReportComponent& c = layout::addLabel(band, name, QString(), x, y, width, true);
    c.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    c.textHook = [&s](const QString&, const PrintContext& ctx) {
        const QString text = officeName(s, ctx);
        // A blank name prints as it is; any other gets " таможня" appended, so "X" prints "X
        // таможня".
        return text.trimmed().isEmpty() ? text : text + S(" таможня");
    };
    return c;
}

QString brokerName(ReportSession& s) {
    // Read once when the line is built, not at print time.
    return s.db()
        .scalar(QStringLiteral("SELECT NAME_ORGANIZ FROM V_ORGANIZ WHERE ID_ORGANIZ = 0"))
        .toVariant()
        .toString();
}

void brokerLine(ReportSession& s, Report& report, ReportBand& band, const QString& name) {
    // Placed at the band's current height, under what the band already holds; addLabel then grows
    // the band by a row.
    ReportComponent& c = layout::addLabel(band, name, brokerName(s), 0, band.height, report.printableWidth());
    c.font.italic = true;
}

QString statCostCaption(const QString& caption, const Options& o) {
    return o.statCostRub ? caption + QStringLiteral(" (USD/RUB)") : caption;
}

// Components at `top` (frames) take the full height and those at top + 0.5 (captions inset by
// addColumns) take height − 1, keeping each caption 0.5 mm inside its frame; the 0.01 tolerance
// absorbs rounding. Other components are left alone, and the band becomes exactly top + height,
// even if it was taller.
void setHeadHeight(ReportBand& band, double top, double height) {
    for (const auto& c : band.components()) {
        if (qAbs(c->rect.top() - top) < 0.01)
            c->rect.setHeight(height);
        else if (qAbs(c->rect.top() - (top + 0.5)) < 0.01)
            c->rect.setHeight(height - 1);
    }
    band.height = top + height;
}

void columnNumbers(ReportBand& band, const QList<layout::Column>& columns) {
    // The numbers row goes right under the band's current contents, so call this after
    // setHeadHeight.
    const double y = band.height;
    for (int i = 0; i < columns.size(); ++i) {
        ReportComponent& frame = band.add(ReportComponent::Kind::Frame, QStringLiteral("frNum%1").arg(i + 1),
                                          QRectF(layout::columnLeft(columns, i), y, columns[i].width, 4.5));
        frame.penWidth = 0.2;
        ReportComponent& n = band.add(ReportComponent::Kind::Label, QStringLiteral("lbNum%1").arg(i + 1),
                                      QRectF(layout::columnLeft(columns, i), y, columns[i].width, 4.5));
        n.text = QString::number(i + 1);
        n.font.pointSize = 8;
        n.alignment = Qt::AlignCenter;
    }
    band.height = y + 4.5;
}

ReportComponent& rubStatCostField(Report&, ReportBand& detail, const QString& name, double x, double width,
                                  const Options& o) {
    // Placed in a second line of the detail row (y = RowHeight), under the row's other fields.
    ReportComponent& f = detail.add(ReportComponent::Kind::Field, name,
                                    QRectF(x + 0.5, layout::RowHeight, width - 1, layout::RowHeight - 0.6));
    f.field = QStringLiteral("R_STATCOST_RUB");
    f.displayFormat = QString::fromLatin1(layout::AmountFormat);
    f.font.pointSize = 8;
    f.alignment = Qt::AlignRight | Qt::AlignVCenter;
    f.visible = o.statCostRub;
    // The Div1000 switch is copied into the hook, so later changes to `o` do not reach it.
    const bool div = o.statCostRubDiv1000;
    f.textHook = [div](const QString& text, const PrintContext&) { return StatCostRubText(text, div); };
    return f;
}

void inThousands(ReportComponent& c) {
    c.textHook = [](const QString& text, const PrintContext&) { return RubToThousands(text); };
}

ReportComponent& addTotal(ReportBand& footer, const QString& name, const QString& field,
                          const QList<layout::Column>& columns, int index, const Options& o, bool thousands) {
    // addSum may raise the footer to a row plus 1 mm; the height saved here is put back below.
    const double height = footer.height;
    ReportComponent& sum = layout::addSum(footer, name, field, layout::columnLeft(columns, index),
                                          columns[index].width, QString::fromLatin1(layout::AmountFormat), 0);
    footer.height = height; // the footer's height is set with the signature lines
    sum.tag = 1;
    sum.visible = o.pril6Sum;
    if (thousands) inThousands(sum);
    return sum;
}

ReportComponent& addRubStatCostTotal(ReportBand& footer, const QString& name,
                                     const QList<layout::Column>& columns, int index, const Options& o) {
    ReportComponent& sum = addTotal(footer, name, QStringLiteral("R_STATCOST_RUB"), columns, index, o, false);
    // Moved down one row, under the first total, matching the rouble field's second-line place in
    // the detail.
    sum.rect.moveTop(layout::RowHeight);
    sum.visible = o.pril6Sum && o.statCostRub;
    const bool div = o.statCostRubDiv1000;
    sum.textHook = [div](const QString& text, const PrintContext&) { return StatCostRubText(text, div); };
    return sum;
}

void signatureLines(ReportSession&, Report& report, ReportBand& footer, const QString& chiefName,
                    const QString& accounterName, const Options& o) {
    // With totals shown, the signatures drop below both total rows, which end at 11 mm (0.5 + 5.5,
    // then 5.5 + 5.5).
    const double y = o.pril6Sum ? 12.277 : 5.277;
    // The chief's line takes the left half less 5 mm, and the accountant's line takes the right
    // half.
    const double half = report.printableWidth() / 2;
    layout::addLabel(footer, chiefName, o.chiefLine, 0, y, half - 5);
    layout::addLabel(footer, accounterName, o.accounterLine, half, y, half);
    footer.height = o.pril6Sum ? 16.776 : 5;
}

void signatureBlock(Report& report, ReportBand& band, const QString& chiefName, const QString& accounterName,
                    const Options& o, double y) {
    layout::addLabel(band, chiefName, o.chiefLine, 0, y, report.printableWidth());
    // Stacked across the full width, the accountant's line a row plus 2 mm below the chief's.
    layout::addLabel(band, accounterName, o.accounterLine, 0, y + layout::RowHeight + 2,
                     report.printableWidth());
}

void setDocsTypeLabel(int variant, ReportComponent& label) {
    const QString text = docsTypeText(variant);
    // An empty text from docsTypeText leaves the label's existing text unchanged.
    if (!text.isEmpty()) label.text = text;
}

} // namespace orv::reports::order392
