#pragma once
// Cell and range addresses in the spreadsheet's A1 notation. Rows and columns count from 1,
// as in the sheets users see ("A1" is row 1, column 1).

#include <QString>
#include <optional>

namespace orv::office {

struct CellRange {
    int top = 1;
    int left = 1;
    int bottom = 1;
    int right = 1;

    int rowCount() const { return bottom - top + 1; }
    int columnCount() const { return right - left + 1; }
    bool operator==(const CellRange&) const = default;

    static CellRange cell(int row, int column) { return {row, column, row, column}; }
    static CellRange rows(int firstRow, int lastRow, int firstColumn, int lastColumn) {
        return {firstRow, firstColumn, lastRow, lastColumn};
    }
};

// "A" -> 1, "Z" -> 26, "AA" -> 27; 0 for anything that is not a column name.
int columnNumber(const QString& letters);
// 1 -> "A", 27 -> "AA"; empty for numbers below 1.
QString columnLetters(int column);
// "B7" -> row 7, column 2. Case-insensitive; "$" signs are allowed. Empty for a bad address.
std::optional<CellRange> parseCellAddress(const QString& address);
// "A1:Q5" or a single cell "C3". The corners may come in any order. Empty for a bad address.
std::optional<CellRange> parseRange(const QString& address);
// The same parse, throwing OfficeError for a bad address.
CellRange rangeOf(const QString& address);
QString cellName(int row, int column);
QString rangeName(const CellRange& range);

} // namespace orv::office
