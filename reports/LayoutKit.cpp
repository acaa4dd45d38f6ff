/*
 * Builds report layouts in code: newLayout makes an empty Report, and the helpers add components
 * into its bands, growing each band to cover what they add but never shrinking it. addColumns lays
 * columns side by side from x 0, with a framed caption in the head band and a field, memo or row
 * number at the same x in the detail band, so heads and values line up. columnLeft and addSum let
 * callers place totals under a given column. Sizes are millimetres, a text row being RowHeight
 * high.
 */
#include "reports/LayoutKit.h"

#include "platform/report/PrintContext.h"

namespace orv::reports::layout {

using orv::report::Report;
using orv::report::ReportBand;
using orv::report::ReportComponent;

namespace {
constexpr double kRow = RowHeight;
constexpr double kHead = 9; // height of the column heads
} // namespace

std::unique_ptr<Report> newLayout(const QString& name, const QString& jobName,
                                  Report::Orientation orientation) {
    auto r = std::make_unique<Report>();
    r->name = name;
    // The job name is wrapped in double quotes, so jobName Приложение 7 becomes "Приложение 7".
    r->documentName = QLatin1Char('"') + jobName + QLatin1Char('"');
    r->orientation = orientation;
    return r;
}

ReportComponent& addLabel(ReportBand& band, const QString& name, const QString& text, double x, double y,
                          double width, bool bold, bool right) {
    ReportComponent& c = band.add(ReportComponent::Kind::Label, name, QRectF(x, y, width, kRow));
    c.text = text;
    c.font.bold = bold;
    c.alignment = (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    // The band only grows to hold the label, so labels may be added in any order.
    band.height = std::max(band.height, y + kRow);
    return c;
}

void addTitle(Report& report, const QString& captionName, const QString& caption, const QString& dtName,
              bool showTime) {
    ReportBand& title = report.title();
    const double width = report.printableWidth();
    constexpr double dtWidth = 32;
    // The caption leaves a 32 mm strip at each side, so it stays centred on the page and clear of
    // the date and time at the right.
    ReportComponent& label =
        title.add(ReportComponent::Kind::Memo, captionName, QRectF(dtWidth, 2, width - 2 * dtWidth, 7));
    label.text = caption;
    label.font.bold = true;
    label.font.pointSize = 12;
    label.alignment = Qt::AlignHCenter | Qt::AlignTop;
    label.wrap = orv::report::PageItem::Wrap::Words;
    label.stretch = true;
    ReportComponent& dt =
        title.add(ReportComponent::Kind::SystemVar, dtName, QRectF(width - dtWidth, 2, dtWidth, kRow));
    dt.systemVar = ReportComponent::SystemVarKind::PrintDateTime;
    dt.displayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
    dt.alignment = Qt::AlignRight | Qt::AlignTop;
    dt.font.pointSize = 8;
    dt.visible = showTime;
    title.height = std::max(title.height, 12.0);
}

// Sums the widths before `index`, stopping at the list's end; widths 12, 90, 35 with index 2 give
// 102, and an index past the end gives the full width.
double columnLeft(const QList<Column>& columns, int index) {
    double x = 0;
    for (int i = 0; i < index && i < columns.size(); ++i)
        x += columns[i].width;
    return x;
}

void addColumns(ReportBand& head, ReportBand& detail, const QList<Column>& columns, double padding) {
    // The heads start below whatever the head band already holds, so a caption added earlier stays
    // above them.
    const double headTop = head.height;
    double x = 0;
    for (const Column& col : columns) {
        // A column without a field is named after its component's name.
        const QString key = col.field.isEmpty() && !col.rowNumber ? col.name : col.field;
        ReportComponent& frame = head.add(ReportComponent::Kind::Frame, QStringLiteral("fr") + key,
                                          QRectF(x, headTop, col.width, kHead));
        frame.penWidth = 0.2;
        ReportComponent& cap = head.add(ReportComponent::Kind::Memo, QStringLiteral("lb") + key,
                                        QRectF(x + 0.5, headTop + 0.5, col.width - 1, kHead - 1));
        cap.text = col.caption;
        cap.font.bold = true;
        cap.font.pointSize = 8;
        cap.wrap = orv::report::PageItem::Wrap::Words;
        cap.alignment = Qt::AlignCenter;
        // Such a column gets only its head; the detail band keeps an empty gap of its width.
        if (col.field.isEmpty() && !col.rowNumber) {
            x += col.width;
            continue;
        }

        const ReportComponent::Kind kind = col.rowNumber ? ReportComponent::Kind::RowNumber
                                           : col.memo    ? ReportComponent::Kind::Memo
                                                         : ReportComponent::Kind::Field;
        ReportComponent& f =
            detail.add(kind, col.name.isEmpty() ? QStringLiteral("db") + col.field : col.name,
                       QRectF(x + padding, 0.3, col.width - 2 * padding, kRow - 0.6));
        if (!col.rowNumber) f.field = col.field;
        f.resetGroup = col.resetGroup;
        f.displayFormat = col.format;
        f.font.pointSize = 8;
        f.alignment = (col.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        if (col.blankZero) {
            const QString field = col.field;
            // The hook reads the row's own value by field name, so a zero prints blank whatever
            // the display format makes of it; a value that gives no decimal keeps its text.
            f.textHook = [field](const QString& text, const orv::report::PrintContext& ctx) {
                const auto d = ctx.value(field).toDecimal();
                return d && d->isZero() ? QString() : text;
            };
        }
        if (col.memo) {
            f.wrap = orv::report::PageItem::Wrap::Words;
            f.stretch = true;
            f.alignment = Qt::AlignLeft | Qt::AlignTop;
        }
        x += col.width;
    }
    // The head grows to its top plus 9 mm and the detail to at least one row.
    head.height = std::max(head.height, headTop + kHead);
    detail.height = std::max(detail.height, kRow);
    ReportComponent& rule =
        detail.add(ReportComponent::Kind::Line, QStringLiteral("lnDetail"), QRectF(0, detail.height, x, 0));
    rule.anchorBottom = true;
    rule.penWidth = 0.1;
}

ReportComponent& addSum(ReportBand& band, const QString& name, const QString& field, double x, double width,
                        const QString& format, int resetGroup) {
    // Inset 0.5 mm inside the column like the head captions, which is why the band is raised to a
    // row plus 1 mm.
    ReportComponent& s = band.add(ReportComponent::Kind::Sum, name, QRectF(x + 0.5, 0.5, width - 1, kRow));
    s.field = field;
    s.displayFormat = format;
    s.resetGroup = resetGroup;
    s.font.bold = true;
    s.font.pointSize = 8;
    s.alignment = Qt::AlignRight | Qt::AlignVCenter;
    band.height = std::max(band.height, kRow + 1);
    return s;
}

} // namespace orv::reports::layout
