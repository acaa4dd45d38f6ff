/*
 * Lays out a grid on A4 landscape paper and builds the ruled list report from it. layoutColumns
 * keeps numbers and dates at their screen width and scales the other columns by a single factor to
 * fit the printable width. build uses that layout to place a title label, a page header of column
 * titles between rules, and a detail band with one field or wrapping memo per column, also between
 * rules. Positions are worked out in pixels and converted to millimetres as each component is
 * added.
 */
#include "app/print/GridReportBuilder.h"

#include "platform/report/PageFonts.h"

#include <cmath>

namespace orv::print {

using report::ReportComponent;
using K = ReportComponent::Kind;

namespace {
constexpr double kPointMm = 25.4 / 72.0;
constexpr double kLeftRuleWeight = 0.6545454; // points
constexpr double kRuleWeight = 0.75;          // points

// Every font of the report passes through here, the title's and the columns' alike.
report::PageFont printFont(report::PageFont f) {
    // The grid's fonts of the Windows program map to their metric twins here.
    f.family = report::PageFonts::resolveFamily(f.family);
    return f;
}

ReportComponent& rule(report::ReportBand& band, const QString& name, QRectF pxRect, bool vertical,
                      double weight) {
    const QRectF mm(GridReportBuilder::toMm(pxRect.x()), GridReportBuilder::toMm(pxRect.y()),
                    GridReportBuilder::toMm(pxRect.width()), GridReportBuilder::toMm(pxRect.height()));
    ReportComponent& c = band.add(K::Line, name, mm);
    c.vertical = vertical;
    // Weights are in points; 0.75 pt gives a pen of about 0.26 mm.
    c.penWidth = weight * kPointMm;
    return c;
}

QRectF mmRect(double x, double y, double w, double h) {
    return QRectF(GridReportBuilder::toMm(x), GridReportBuilder::toMm(y), GridReportBuilder::toMm(w),
                  GridReportBuilder::toMm(h));
}
} // namespace

QMarginsF GridReportBuilder::margins(const PrinterMargins& p) {
    // Without printer setup all four margins are the default, whatever values are stored.
    if (!p.usePrinterSetup) return QMarginsF(DefaultMargin, DefaultMargin, DefaultMargin, DefaultMargin);
    return QMarginsF(p.left, p.top, p.right, p.bottom);
}

ColumnLayout GridReportBuilder::layoutColumns(const GridDescription& grid, const QMarginsF& margins) {
    ColumnLayout out;
    const double w = grid.lineWidth;
    const int n = int(grid.columns.size());
    // 297 mm is the long side of A4, the width in landscape; with 6.35 mm margins that leaves
    // 284.3 mm, about 1074.5 px.
    out.printableWidth = toPx(297.0 - margins.left() - margins.right());
    for (const GridColumn& c : grid.columns)
        (isFixedKind(c.kind) ? out.fixedWidth : out.stretchWidth) += c.width;
    if (out.stretchWidth > 0) {
        // The width left after the fixed columns and the 3·w gaps (n+1 of them, less one w) is
        // shared by the stretch columns; P 1074.5, F 300, w 1, n 5 and S 900 give (1074.5 − 300 −
        // 18 + 1) / 900 ≈ 0.842.
        out.factor = (out.printableWidth - out.fixedWidth - 3 * w * (n + 1) + w) / out.stretchWidth;
        // Fixed columns wider than the paper would give a negative factor, and with it negative
        // widths; the narrowed columns then keep their smallest width instead.
        if (out.factor < 0) out.factor = 0;
        // Only a factor below 1 narrows; with room to spare the columns keep their screen widths
        // rather than growing.
        out.scaled = out.factor < 1;
    } else {
        // With no stretch columns nothing is scaled, even when the fixed ones overflow the paper.
        out.factor = 1;
    }
    // The first column starts two line widths in; each later one starts 3·w after the previous one
    // ends.
    double x = 2 * w;
    for (const GridColumn& c : grid.columns) {
        ColumnPlacement p;
        p.width = c.width;
        if (out.scaled && !isFixedKind(c.kind)) {
            // Narrowed widths are truncated and never drop below MinStretchWidth (100 px at factor
            // 0.842 gives 84), and such columns print as memos so their text wraps instead of
            // being cut.
            p.width = std::max(int(std::trunc(c.width * out.factor)), MinStretchWidth);
            p.memo = true;
        }
        p.left = x;
        x += p.width + 3 * w;
        out.columns << p;
    }
    return out;
}

std::unique_ptr<report::Report> GridReportBuilder::build(const GridDescription& grid, const QString& title,
                                                         const PrinterMargins& printer,
                                                         const report::ReportDataSource* data) {
    auto r = std::make_unique<report::Report>();
    r->name = QStringLiteral("LineReport");
    r->documentName = QStringLiteral("\"Отчет\"");
    r->paperSize = QSizeF(210, 297);
    r->orientation = report::Report::Orientation::Landscape;
    r->margins = margins(printer);
    r->dataSource = data;

    const ColumnLayout cols = layoutColumns(grid, r->margins);
    const double P = cols.printableWidth;
    const double w = grid.lineWidth;
    const int n = int(grid.columns.size());

    // Title: the caption centred on one line.
    report::ReportBand& t = r->title();
    t.height = 6.235;
    // The title spans the printable width; t.height is already in millimetres, unlike the pixel
    // sizes used elsewhere.
    ReportComponent& label = t.add(K::Label, QStringLiteral("TitleLabel"), QRectF(0, 0, toMm(P), t.height));
    label.text = title;
    label.alignment = Qt::AlignHCenter | Qt::AlignTop;
    label.font = report::PageFont{QStringLiteral("Arial"), 12, true, false, false};
    label.font = printFont(label.font);

    // Column heads, on every page; no head band when the grid shows no titles.
    report::ReportBand& h = r->pageHeader();
    // The header band is built even when hidden, so its layout does not depend on showTitles.
    h.visible = grid.showTitles;
    const double headH = grid.titleRowHeight + 3 * w;
    h.height = toMm(headH);
    rule(h, QStringLiteral("HeadTopRule"), QRectF(0, 0, P, w), false, kRuleWeight);
    rule(h, QStringLiteral("HeadLeftRule"), QRectF(0, 0, w, headH), true, kLeftRuleWeight);
    for (int i = 0; i < n; ++i) {
        const GridColumn& c = grid.columns[i];
        const ColumnPlacement& p = cols.columns[i];
        ReportComponent& l =
            h.add(K::Label, QStringLiteral("HeadLabel%1").arg(i), mmRect(p.left, w, p.width, headH - w));
        l.text = c.title;
        l.wrap = report::PageItem::Wrap::Words;
        l.alignment = (c.titleAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
        l.font = printFont(c.titleFont);
        // Each column's right rule sits one w past its right edge; the last one moves to the
        // printable edge so the frame closes there.
        const double ruleX = i == n - 1 ? P : p.left + p.width + 3 * w - 2 * w;
        rule(h, QStringLiteral("HeadRule%1").arg(i), QRectF(ruleX, 0, w, headH), true, kRuleWeight);
    }
    rule(h, QStringLiteral("HeadBottomRule"), QRectF(0, grid.titleRowHeight + w, P, w), false, kRuleWeight);

    // One ruled row per record; narrowed columns wrap and make their row taller.
    report::ReportBand& d = r->detail();
    // Data rows add 2·w of rules to the grid's row height, where headers add 3·w.
    const double rowH = grid.dataRowHeight + 2 * w;
    d.height = toMm(rowH);
    // Vertical rules stretch with the band, following a row that a wrapping memo makes taller.
    rule(d, QStringLiteral("RowLeftRule"), QRectF(0, 0, w, rowH), true, kLeftRuleWeight).stretchWithBand =
        true;
    for (int i = 0; i < n; ++i) {
        const GridColumn& c = grid.columns[i];
        const ColumnPlacement& p = cols.columns[i];
        const QRectF box = mmRect(p.left, 0, p.width, rowH);
        const int align = (c.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
        if (!p.memo) {
            ReportComponent& f = d.add(K::Field, QStringLiteral("DBText%1").arg(i), box);
            f.field = c.field;
            f.alignment = align;
            f.font = printFont(c.font);
            // Dates and date-times print as day/month/year, floats and decimals with two decimals;
            // other kinds have no display format.
            if (c.kind == GridFieldKind::Date || c.kind == GridFieldKind::DateTime)
                f.displayFormat = QStringLiteral("dd/mm/yyyy");
            if (c.kind == GridFieldKind::Float || c.kind == GridFieldKind::BCD)
                f.displayFormat = QStringLiteral("0.00");
        } else {
            // A narrowed column is a stretching region holding a memo at its origin; the memo
            // wraps anywhere, so even long words break, and both stretch so the row grows with the
            // text.
            auto region =
                std::make_unique<ReportComponent>(K::Region, QStringLiteral("Region%1").arg(i), box);
            region->stretch = true;
            auto memo = std::make_unique<ReportComponent>(K::Memo, QStringLiteral("DBMemo%1").arg(i),
                                                          QRectF(0, 0, box.width(), box.height()));
            memo->field = c.field;
            memo->alignment = align;
            memo->font = printFont(c.font);
            memo->wrap = report::PageItem::Wrap::Anywhere;
            memo->stretch = true;
            region->add(std::move(memo));
            d.add(std::move(region));
        }
        const double ruleX = i == n - 1 ? P : p.left + p.width + 3 * w - 2 * w;
        rule(d, QStringLiteral("RowRule%1").arg(i), QRectF(ruleX, 0, w, rowH), true, kRuleWeight)
            .stretchWithBand = true;
    }
    // The closing rule stays at the row's bottom when the row grows.
    rule(d, QStringLiteral("RowBottomRule"), QRectF(0, grid.dataRowHeight + w, P, w), false, kRuleWeight)
        .anchorBottom = true;

    // The page footer only reserves space; it holds no components.
    r->pageFooter().height = 13.229;
    return r;
}

} // namespace orv::print
