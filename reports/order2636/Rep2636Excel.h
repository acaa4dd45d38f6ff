#pragma once
// The Excel exports of the Order 2636 report: the grid's rows written cell by cell into a new
// workbook (through the shared spreadsheet routines, or any target in tests), then, when the
// template "2636_TAMPREDST_CUSTOM.xlt" is there and wanted, the template's heading, cell
// formats and tail laid around the rows.

#include "platform/office/Workbook.h"
#include "platform/office/Worksheet.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace orv::data {
class Dataset;
}

namespace orv::order2636 {

// Where the grid export writes: sheet 1 of the exported workbook, cells by A1 address.
class ExcelCells {
public:
    virtual ~ExcelCells() = default;
    virtual bool setCellFormat(const QString& cell, const QString& format) = 0;
    virtual bool setCell(const QString& cell, const QVariant& value) = 0;
    // Whole lines from (row, column A) on, in the order a line is written cell by cell: each
    // cell's number format from `formats` (empty: none), then its text from `texts` (an invalid
    // QVariant leaves the cell alone). By default cell by cell through the two calls above.
    virtual bool setLines(int row, const QList<QVariantList>& texts, const QList<QStringList>& formats);
};

// The shared spreadsheet routines (ExcelSetCell, ExcelSetCellFormat on sheet 1).
class SharedExcelCells : public ExcelCells {
public:
    bool setCellFormat(const QString& cell, const QString& format) override;
    bool setCell(const QString& cell, const QVariant& value) override;
    // One call per run of a format down a column (a cell left empty, with no value and no
    // format, does not end a run), then one call for the values of each block of
    // kLinesPerWrite lines.
    bool setLines(int row, const QList<QVariantList>& texts, const QList<QStringList>& formats) override;

    static constexpr int kLinesPerWrite = 500;
    // Told how many of the lines have reached the sheet: (0, total) before the first block of
    // values, then after each block.
    std::function<void(int written, int total)> progress;
};

// The letter of column k (1 = A).
QString excelColumnLetter(int column);

// A field's value as the grid's text: numbers plainly with a decimal comma, dates "dd.MM.yyyy".
QString fieldText(const QVariant& value);

// Writes the titles of the visible fields (in `columns` order) into row 1 when `titles`, then
// each record r of `table` from its first into row r + 1: a text field's cell gets format "@",
// a number with decimals gets "0.00" (the weight "TovNetto" keeps its own) and its decimal
// comma becomes a point; null fields stay empty. `afterRow` is called after each record; false
// stops the export. The lines reach `cells` in one call (when stopped, the lines gathered so
// far). The table's current row is kept.
void exportRows(ExcelCells& cells, const orv::data::Dataset& table, const QStringList& columns, bool titles,
                const std::function<bool()>& afterRow = {});

// The template's path under the program folder: "TEMPLATE\<name>.xlt".
QString templatePath(const QString& programDir, const QString& templateName);

// Copies the font (name, bold, italic, size, strike-out, underline, colour) and the horizontal
// and vertical alignment of one source cell onto a range; errors are passed over.
void CopyCellFormat(orv::office::Worksheet& dest, const orv::office::Worksheet& src, const QString& destRange,
                    const QString& srcCell);
// Thin continuous lines round the range and between its columns, and between its rows when
// insideHorizontal.
void SetRangeBorders(orv::office::Worksheet& sheet, const QString& range, bool insideHorizontal);

// Lays the template around the exported rows of `workbook`'s first sheet (titles in row 1,
// records from row 2, `columnCount` columns). Without the template file, or with useTemplate
// false, the columns are auto-fitted and the result is false. The template workbook is closed
// again in every case; the exported workbook stays open and unsaved.
bool ApplyExcelTemplate(const orv::office::Workbook& workbook, int columnCount, bool useTemplate,
                        const QString& templateFile);

} // namespace orv::order2636
