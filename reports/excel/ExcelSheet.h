#pragma once
// What the Excel exports do to the sheet they fill: cell contents, the layout of cells and
// ranges, page breaks, comments and the page orientation. CalcExcelSheet does it on a
// LibreOffice Calc sheet, MemoryExcelSheet in memory, so the code that decides which cell gets
// which value and which format runs in tests without the office. Rows and columns count from 1.

#include "platform/office/CellAddress.h"
#include "platform/office/Worksheet.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace orv::excelexport {

using office::CellRange;
using office::FontSpec;
using office::HorizontalAlignment;
using office::VerticalAlignment;

class ExcelSheet {
public:
    virtual ~ExcelSheet() = default;

    // The cell's content as the user would type it: a number or a date is read as one unless
    // the cell's number format is text ("@"). A text that starts with "=" is kept as a text,
    // never made a formula: the exports copy names and numbers from the database, not formulas.
    virtual void put(int row, int column, const QString& text) = 0;
    // A text kept as it is.
    virtual void putText(int row, int column, const QString& text) = 0;
    // A block of cells from (row, column) on, written in one call: a QString is kept as a text
    // as it stands, numbers and QDate values go in as numbers and dates, an invalid QVariant
    // leaves its cell empty. Short lines are padded with empty cells.
    virtual void writeBlock(int row, int column, const QList<QVariantList>& lines) = 0;
    // The cell's value as text, as the exports read written amounts back ("12,5"); empty for an
    // empty cell.
    virtual QString valueText(int row, int column) const = 0;

    virtual void merge(const CellRange& range) = 0;
    virtual void setNumberFormat(const CellRange& range, const QString& format) = 0;
    virtual void setFont(const CellRange& range, const FontSpec& font) = 0;
    virtual void setHorizontalAlignment(const CellRange& range, HorizontalAlignment alignment) = 0;
    virtual void setVerticalAlignment(const CellRange& range, VerticalAlignment alignment) = 0;
    virtual void setWrap(const CellRange& range, bool wrap) = 0;
    virtual void setRowHeight(int row, double points) = 0;
    virtual void setColumnWidth(int column, double characters) = 0;
    // Thin continuous lines around the range and between its rows and columns.
    virtual void setGrid(const CellRange& range) = 0;
    // A manual page break above the row.
    virtual void setPageBreak(int row) = 0;
    virtual void setComment(int row, int column, const QString& text) = 0;
    virtual void setLandscape() = 0;
};

// A range by its corner cells' names: range("A", 5, "Q", 7) is A5:Q7.
CellRange range(const QString& firstColumn, int firstRow, const QString& lastColumn, int lastRow);
// One cell by name: cell("F", 12).
CellRange cell(const QString& column, int row);

} // namespace orv::excelexport
