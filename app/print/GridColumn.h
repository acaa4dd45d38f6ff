#pragma once
// What the grid print needs to know of a grid: its columns (title, field, width, alignment,
// fonts and the kind of their field), its row heights and line width, all in screen pixels.

#include "platform/report/ReportPage.h"

#include <QList>
#include <QString>

class QTableView;

namespace orv::print {

// The kinds of field a grid column can show; numbers and dates keep their width on paper.
enum class GridFieldKind {
    SmallInt,
    Integer,
    Word,
    Float,
    Currency,
    BCD,
    Date,
    DateTime,
    String,
    Memo,
    Boolean,
    Time,
    Other
};

// Whether a column of this kind keeps the grid's width (numbers and dates) or may be narrowed.
bool isFixedKind(GridFieldKind kind);

struct GridColumn {
    QString title;
    QString field;
    int width = 64; // screen pixels
    GridFieldKind kind = GridFieldKind::String;
    int alignment = 0x0001; // Qt::AlignLeft
    int titleAlignment = 0x0001;
    report::PageFont font;
    report::PageFont titleFont;
};

struct GridDescription {
    QList<GridColumn> columns;
    bool showTitles = true;
    int titleRowHeight = 18; // screen pixels
    int dataRowHeight = 18;
    int lineWidth = 1;

    // The visible columns of a table view and its model. A column's field is the header's
    // field-name role when the model gives one, else its title; its kind is the header's
    // field-kind role when given, else read from the type of the first value in the column.
    static GridDescription fromView(const QTableView& view);
    // The header role under which a model may give each column's GridFieldKind (as int).
    static constexpr int FieldKindRole = 0x0100 + 0x4F53; // Qt::UserRole + ...
};

} // namespace orv::print
