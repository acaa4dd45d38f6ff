/*
 * Turns a table view into a GridDescription for the grid print: header visibility and heights,
 * grid lines, and for each visible column in on-screen order its title, field, width, kind,
 * alignments and fonts. A column's kind comes from the model's field-kind header role or, failing
 * that, from the column's first non-null value through kindOfValue. isFixedKind then picks the
 * default alignment here and decides which columns the print layout may narrow.
 */
#include "app/print/GridColumn.h"

#include "platform/report/ModelDataSource.h"

#include <QHeaderView>
#include <QTableView>

namespace orv::print {

// Numbers and dates are fixed; strings, memos, booleans, times and Other are not, so a Time column
// is left-aligned and may be narrowed.
bool isFixedKind(GridFieldKind kind) {
    switch (kind) {
    case GridFieldKind::SmallInt:
    case GridFieldKind::Integer:
    case GridFieldKind::Word:
    case GridFieldKind::Float:
    case GridFieldKind::Currency:
    case GridFieldKind::BCD:
    case GridFieldKind::Date:
    case GridFieldKind::DateTime:
        return true;
    default:
        return false;
    }
}

namespace {
report::PageFont pageFont(const QFont& f) {
    report::PageFont pf;
    pf.family = f.family();
    // A font set in pixels has no point size (pointSizeF gives -1), so pixels are turned into
    // points at 96 per inch: 16 px gives 12 pt.
    pf.pointSize = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / 96.0;
    pf.bold = f.bold();
    pf.italic = f.italic();
    pf.underline = f.underline();
    return pf;
}

GridFieldKind kindOfValue(const QVariant& v) {
    // The decimal type is recognised by its registered name, since a user type has no fixed id for
    // the switch below; unsigned integers map to Word.
    if (qstrcmp(v.metaType().name(), "orv::Decimal") == 0) return GridFieldKind::BCD;
    switch (v.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
        return GridFieldKind::SmallInt;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return GridFieldKind::Integer;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return GridFieldKind::Word;
    case QMetaType::Double:
    case QMetaType::Float:
        return GridFieldKind::Float;
    case QMetaType::QDate:
        return GridFieldKind::Date;
    case QMetaType::QDateTime:
        return GridFieldKind::DateTime;
    case QMetaType::QTime:
        return GridFieldKind::Time;
    case QMetaType::Bool:
        return GridFieldKind::Boolean;
    case QMetaType::QString:
        return GridFieldKind::String;
    default:
        return GridFieldKind::Other;
    }
}

int alignmentOf(const QVariant& v, int fallback) {
    return v.isValid() ? v.toInt() : fallback;
}
} // namespace

GridDescription GridDescription::fromView(const QTableView& view) {
    GridDescription g;
    const QAbstractItemModel* model = view.model();
    const QHeaderView* header = view.horizontalHeader();
    // isHidden is the header's own flag, so the header of a view not yet on screen still counts as
    // shown.
    g.showTitles = !header->isHidden();
    // Before the view is on screen the header may have no height, and its size hint is used
    // instead.
    g.titleRowHeight =
        header->height() > 0 && header->isVisible() ? header->height() : header->sizeHint().height();
    g.dataRowHeight = view.verticalHeader()->defaultSectionSize();
    g.lineWidth = view.showGrid() ? 1 : 0;
    if (!model) return g;
    // Walks visual positions so columns print in the order the user sees them, moved sections
    // included; hidden sections are skipped.
    for (int vis = 0; vis < header->count(); ++vis) {
        const int c = header->logicalIndex(vis);
        if (header->isSectionHidden(c)) continue;
        GridColumn col;
        col.title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        col.field = model->headerData(c, Qt::Horizontal, report::ModelDataSource::FieldNameRole).toString();
        // A model without the field-name role gives the title as the field, so the report looks
        // the column up by its caption.
        if (col.field.isEmpty()) col.field = col.title;
        col.width = view.columnWidth(c);
        const QVariant kind = model->headerData(c, Qt::Horizontal, FieldKindRole);
        if (kind.isValid()) {
            col.kind = GridFieldKind(kind.toInt());
        } else {
            col.kind = GridFieldKind::String;
            // The scan stops at the first valid, non-null value; an empty or all-null column stays
            // String.
            for (int r = 0; r < model->rowCount(); ++r) {
                const QVariant v = model->data(model->index(r, c), Qt::EditRole);
                if (v.isValid() && !v.isNull()) {
                    col.kind = kindOfValue(v);
                    break;
                }
            }
        }
        // Dates are fixed kinds but default to left alignment like text; the other fixed kinds
        // default to right.
        const int defaultAlign =
            isFixedKind(col.kind) && col.kind != GridFieldKind::Date && col.kind != GridFieldKind::DateTime
                ? int(Qt::AlignRight)
                : int(Qt::AlignLeft);
        // Only the first row's alignment is read and only its horizontal bits kept; a model with
        // no rows or an unset role gives the default, and a value that masks to zero, such as a
        // purely vertical alignment, falls back to it as well.
        col.alignment =
            alignmentOf(model->rowCount() > 0 ? model->data(model->index(0, c), Qt::TextAlignmentRole)
                                              : QVariant(),
                        defaultAlign) &
            Qt::AlignHorizontal_Mask;
        if (!col.alignment) col.alignment = defaultAlign;
        // The title's alignment is read the same way from the header, left by default.
        col.titleAlignment =
            alignmentOf(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole), Qt::AlignLeft) &
            Qt::AlignHorizontal_Mask;
        if (!col.titleAlignment) col.titleAlignment = Qt::AlignLeft;
        col.font = pageFont(view.font());
        col.titleFont = pageFont(header->font());
        g.columns << col;
    }
    return g;
}

} // namespace orv::print
