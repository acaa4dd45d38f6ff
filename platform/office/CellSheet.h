#pragma once
// What logic above the office layer needs of a sheet: cells read and written by row and column
// (both from 1). Worksheet implements it on a LibreOffice Calc sheet, MemorySheet in memory, so
// the code that decides which cell gets which value runs in tests without the office.

#include <QList>
#include <QString>
#include <QVariant>

namespace orv::office {

class CellSheet {
public:
    virtual ~CellSheet() = default;

    // The cell's value as the spreadsheet holds it: an invalid QVariant for an empty cell,
    // double for a number (QDate or QDateTime when the cell is formatted as a date),
    // QString for a text. A formula gives its result.
    virtual QVariant value(int row, int column) const = 0;
    // The cell as the user sees it (formatted); empty for an empty cell.
    virtual QString text(int row, int column) const = 0;
    // Numbers (any numeric QVariant) and dates go in as numbers, anything else as its text;
    // an invalid or null QVariant empties the cell.
    virtual void setValue(int row, int column, const QVariant& value) = 0;
    // A text kept as it is, never read as a number.
    virtual void setText(int row, int column, const QString& text) = 0;
    // What the user would type: "=A1+1" is a formula, "12.5" (or "12,5") a number and
    // "15.01.2024" a date (unless the cell's number format is text, "@"), anything else a text.
    virtual void setInput(int row, int column, const QString& input) = 0;
    // The input or formula text of the cell ("=SUM(A1:A3)" for a formula).
    virtual QString formula(int row, int column) const = 0;
    // Writes a block of values from (row, column) on, one call for the whole block; short rows
    // are padded with empty cells. Values go in as setValue takes them, except that a text is
    // always kept as a text.
    virtual void writeBlock(int row, int column, const QList<QVariantList>& rows) = 0;
    // Reads a block; empty cells come back as invalid QVariants.
    virtual QList<QVariantList> readBlock(int top, int left, int bottom, int right) const = 0;
};

} // namespace orv::office
