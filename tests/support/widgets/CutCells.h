#pragma once
// The cells and titles of a grid that its columns cut: "column 2 row 0: 10130010/..." for each
// value or title wider than its column. Empty when everything shows whole.

#include "platform/data/GridColumns.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>

namespace orv::test {

inline QStringList cutCells(const QTableView& grid) {
    QStringList out;
    const QAbstractItemModel* model = grid.model();
    const QHeaderView* header = grid.horizontalHeader();
    if (!model) return out;
    const QFontMetrics fm(grid.font());
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid.isColumnHidden(c)) continue;
        const int width = grid.columnWidth(c);
        if (orv::data::headerColumnWidth(header, c) > width)
            out << QStringLiteral("column %1 title: %2")
                       .arg(c)
                       .arg(model->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString text = model->index(r, c).data().toString();
            if (fm.horizontalAdvance(text) + 6 > width)
                out << QStringLiteral("column %1 row %2: %3").arg(c).arg(r).arg(text);
        }
    }
    return out;
}

} // namespace orv::test
