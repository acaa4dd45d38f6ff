/*
 * Computes column widths for a QTableView and applies them. Each column gets the largest of four
 * widths: the view's content hint, the header's section hint, the bold title width and a sample of
 * its field's displayed form. That width is clamped to 40..320 pixels. fitColumns sets these
 * widths and makes the last section stretch. widenToColumns reads the section sizes as they stand
 * and grows the window by whatever the columns lack, capped by the screen's available area, so it
 * reflects fitColumns' widths only when called after it.
 */
#include "platform/data/GridColumns.h"

#include "platform/data/Field.h"
#include "platform/data/TableModel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace orv::data {

// Measures a sample string chosen by field type in the given font and adds 16 pixels of padding.
// Types with no sample take the default branch and give 0, so they never raise a column's width.
// For example, an Integer field measures "000000".
int formatColumnWidth(const QFontMetrics& fm, const Field* field) {
    if (!field) return 0;
    QString sample;
    switch (field->type()) {
    case FieldType::Date:
        sample = QStringLiteral("00.00.0000");
        break;
    case FieldType::Timestamp:
        sample = QStringLiteral("00.00.0000 00:00");
        break;
    case FieldType::Time:
        sample = QStringLiteral("00:00:00");
        break;
    case FieldType::Decimal:
    case FieldType::Double:
        sample = QStringLiteral("0 000 000,00");
        break;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
        sample = QStringLiteral("000000");
        break;
    case FieldType::Text:
        // A Text field gets one '0' per declared character, clamped to 2..24. A size of 100 gives
        // 24 zeros, and a size of 0 or below gives 2.
        sample = QString(std::clamp(field->size(), 2, 24), QLatin1Char('0'));
        break;
    default:
        return 0;
    }
    return fm.horizontalAdvance(sample) + 16;
}

// Measures the section's display title in a bold copy of the header font, then adds four header
// margins and the sort-mark size. Gives 0 when there is no header or no model.
int headerColumnWidth(const QHeaderView* header, int section) {
    if (!header || !header->model()) return 0;
    const QString title =
        header->model()->headerData(section, header->orientation(), Qt::DisplayRole).toString();
    QFont bold = header->font();
    bold.setBold(true);
    const QStyle* style = header->style();
    const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int mark = style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    return QFontMetrics(bold).horizontalAdvance(title) + 4 * margin + mark;
}

namespace {

// The width column `c` needs for its rows, its field's displayed form and its title.
int columnNeed(QTableView* grid, int c) {
    QHeaderView* h = grid->horizontalHeader();
    const auto* model = qobject_cast<const TableModel*>(grid->model());
    // The cast reaches sizeHintForColumn through the public QAbstractItemView declaration. The
    // virtual call still runs the table view's own measurement of the rows it has shown.
    int need = std::max({static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(c),
                         h->sectionSizeHint(c), headerColumnWidth(h, c)});
    // Without a TableModel the field's displayed form is not consulted, only rows and title.
    if (model) need = std::max(need, formatColumnWidth(grid->fontMetrics(), model->fieldAt(c)));
    // However long its rows or title, one column stays between 40 and 320 pixels.
    return std::clamp(need, 40, 320);
}

} // namespace

void fitColumns(QTableView* grid) {
    QHeaderView* h = grid->horizontalHeader();
    for (int c = 0; c < h->count(); ++c)
        h->resizeSection(c, columnNeed(grid, c));
    // Set after the resizes, so the last section then fills whatever width remains.
    h->setStretchLastSection(true);
}

void widenToColumns(QTableView* grid) {
    QWidget* window = grid->window();
    // A window that has not been shown yet has no laid-out sizes. Activating its layout first
    // gives the grid and the window real widths to compare.
    if (!window->isVisible() && window->layout()) window->layout()->activate();
    QHeaderView* h = grid->horizontalHeader();
    int columns = 0;
    int last = -1;
    for (int c = 0; c < h->count(); ++c) {
        // Hidden sections add no width; last ends as the last visible section, or -1 when none is
        // visible.
        if (h->isSectionHidden(c)) continue;
        columns += h->sectionSize(c);
        last = c;
    }
    // The last column is stretched to the grid: it counts with what it needs.
    if (last >= 0 && h->stretchLastSection()) columns += columnNeed(grid, last) - h->sectionSize(last);
    // Width the grid spends on other than columns: its frame on both sides, the row header when it
    // is visible, and room for a vertical scroll bar.
    const int around = 2 * grid->frameWidth() +
                       (grid->verticalHeader()->isVisible() ? grid->verticalHeader()->width() : 0) +
                       grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    // Pixels missing: for example, columns of 900 plus 40 around, in a grid 800 wide, gives 140 to
    // add to the window.
    const int extra = columns + around - grid->width();
    if (extra <= 0) return;
    const QScreen* screen = window->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // The width of the window's decoration, so that the capped width keeps the whole frame inside
    // the available area.
    const int frame = window->frameGeometry().width() - window->width();
    int width = window->width() + extra;
    if (area.isValid()) width = std::min(width, area.width() - frame);
    // The screen cap may leave no growth at all; the window then keeps its width.
    if (width <= window->width()) return;
    window->resize(width, window->height());
    // Kept on the screen: a window that now reaches past its right edge moves left.
    if (area.isValid() && window->isWindow() && window->frameGeometry().right() > area.right())
        window->move(std::max(area.left(), window->x() - (window->frameGeometry().right() - area.right())),
                     window->y());
}

} // namespace orv::data
