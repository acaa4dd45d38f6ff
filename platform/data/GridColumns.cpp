#include "platform/data/GridColumns.h"

#include "platform/data/Field.h"
#include "platform/data/TableModel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>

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

void fitColumns(QTableView* grid) {
    grid->resizeColumnsToContents();
    QHeaderView* h = grid->horizontalHeader();
    const auto* model = qobject_cast<const TableModel*>(grid->model());
    for (int c = 0; c < h->count(); ++c) {
        int need = std::max(h->sectionSize(c), headerColumnWidth(h, c));
        if (model) need = std::max(need, formatColumnWidth(grid->fontMetrics(), model->fieldAt(c)));
        h->resizeSection(c, std::clamp(need, 40, 320));
    }
    h->setStretchLastSection(true);
}

} // namespace orv::data
