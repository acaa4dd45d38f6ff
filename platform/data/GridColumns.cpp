#include "platform/data/GridColumns.h"

#include "platform/data/Field.h"
#include "platform/data/TableModel.h"

#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <typeinfo>

namespace orv::data {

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
        sample = QString(std::clamp(field->size(), 2, 24), QLatin1Char('0'));
        break;
    default:
        return 0;
    }
    return fm.horizontalAdvance(sample) + 16;
}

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

// The width of a cell's text as the item view style lays it out: the widest of its lines.
qreal textWidth(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    qreal width = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::numeric_limits<int>::max() / 256.0);
        width = std::max(width, line.naturalTextWidth());
    }
    layout.endLayout();
    return width;
}

// The options the view gives its delegate for a cell, as it measures a column.
struct OptionOfView : QTableView {
    using QTableView::initViewItemOption;
};

// A text of one line: a font metric measures it as the layout does.
bool oneLine(const QString& text) {
    for (QChar ch : text)
        if (ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator || ch == QLatin1Char('\n') ||
            ch == QLatin1Char('\r'))
            return false;
    return true;
}

// The view's own measure: each cell's size from its delegate.
int qtMeasure(const QTableView* grid, int c) {
    return static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(c);
}

} // namespace

// A cell with a picture, a check box, a size of its own or another delegate, a grid whose rows
// Qt would not all measure, or a style that does not frame a text as measured here (compared on
// a column's first text) takes the delegate's own measure.
int rowsWidth(const QTableView* grid, int c) {
    const QAbstractItemModel* model = grid->model();
    const QHeaderView* rows = grid->verticalHeader();
    const int count = model ? model->rowCount(grid->rootIndex()) : 0;
    const int precision = grid->horizontalHeader()->resizeContentsPrecision();
    if (precision >= 0 && count > precision) return qtMeasure(grid, c);

    grid->ensurePolished();
    QStyleOptionViewItem option;
    (grid->*&OptionOfView::initViewItemOption)(&option);
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, grid) + 1);

    std::array<QModelRoleData, 5> roles = {
        QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::FontRole), QModelRoleData(Qt::DecorationRole),
        QModelRoleData(Qt::CheckStateRole), QModelRoleData(Qt::SizeHintRole)};
    QHash<QFont, QSet<QString>> measured;
    bool checked = false; // the style's frame compared with the delegate's on one cell
    int hint = 0;
    for (int r = 0; r < count; ++r) {
        if (rows->isSectionHidden(r)) continue;
        const QModelIndex index = model->index(r, c, grid->rootIndex());
        QAbstractItemDelegate* delegate = grid->itemDelegateForIndex(index);
        if (!delegate || typeid(*delegate) != typeid(QStyledItemDelegate) ||
            grid->isPersistentEditorOpen(index))
            return qtMeasure(grid, c);
        model->multiData(index, roles);
        if (roles[2].data().isValid() || roles[3].data().isValid() || roles[4].data().isValid()) {
            hint = std::max(hint, delegate->sizeHint(option, index).width());
            continue;
        }
        const QVariant& value = roles[0].data();
        if (!value.isValid() || value.isNull()) continue; // no text: the frame alone, 0 wide
        const QString text = static_cast<QStyledItemDelegate*>(delegate)->displayText(value, option.locale);
        const QFont font = roles[1].data().isValid()
                               ? qvariant_cast<QFont>(roles[1].data()).resolve(option.font)
                               : option.font;
        QSet<QString>& seen = measured[font];
        if (seen.contains(text)) continue;
        seen.insert(text);
        const qreal width =
            oneLine(text) ? QFontMetricsF(font).horizontalAdvance(text) : textWidth(text, font);
        const int cell = int(std::ceil(width)) + margin;
        if (!checked) {
            if (delegate->sizeHint(option, index).width() != cell) return qtMeasure(grid, c);
            checked = true;
        }
        hint = std::max(hint, cell);
    }
    return grid->showGrid() ? hint + 1 : hint;
}

namespace {

// The width column `c` needs for its rows, its field's displayed form and its title.
int columnNeed(QTableView* grid, int c) {
    QHeaderView* h = grid->horizontalHeader();
    const auto* model = qobject_cast<const TableModel*>(grid->model());
    int need = std::max({rowsWidth(grid, c), h->sectionSizeHint(c), headerColumnWidth(h, c)});
    if (model) need = std::max(need, formatColumnWidth(grid->fontMetrics(), model->fieldAt(c)));
    return std::clamp(need, 40, 320);
}

} // namespace

void fitColumns(QTableView* grid) {
    QHeaderView* h = grid->horizontalHeader();
    for (int c = 0; c < h->count(); ++c)
        h->resizeSection(c, columnNeed(grid, c));
    h->setStretchLastSection(true);
}

void widenToColumns(QTableView* grid) {
    QWidget* window = grid->window();
    if (!window->isVisible() && window->layout()) window->layout()->activate();
    QHeaderView* h = grid->horizontalHeader();
    int columns = 0;
    int last = -1;
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c)) continue;
        columns += h->sectionSize(c);
        last = c;
    }
    // The last column is stretched to the grid: it counts with what it needs.
    if (last >= 0 && h->stretchLastSection()) columns += columnNeed(grid, last) - h->sectionSize(last);
    const int around = 2 * grid->frameWidth() +
                       (grid->verticalHeader()->isVisible() ? grid->verticalHeader()->width() : 0) +
                       grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    const int extra = columns + around - grid->width();
    if (extra <= 0) return;
    const QScreen* screen = window->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const int frame = window->frameGeometry().width() - window->width();
    int width = window->width() + extra;
    if (area.isValid()) width = std::min(width, area.width() - frame);
    if (width <= window->width()) return;
    window->resize(width, window->height());
    // Kept on the screen: a window that now reaches past its right edge moves left.
    if (area.isValid() && window->isWindow() && window->frameGeometry().right() > area.right())
        window->move(std::max(area.left(), window->x() - (window->frameGeometry().right() - area.right())),
                     window->y());
}

} // namespace orv::data
