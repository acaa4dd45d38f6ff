/*
 * Builds CellRange values from column letters by turning each letter name into a number with
 * office::columnNumber; CellRange::rows and CellRange::cell take rows before columns.
 */
#include "reports/excel/ExcelSheet.h"

namespace orv::excelexport {

CellRange range(const QString& firstColumn, int firstRow, const QString& lastColumn, int lastRow) {
    return CellRange::rows(firstRow, lastRow, office::columnNumber(firstColumn),
                           office::columnNumber(lastColumn));
}

CellRange cell(const QString& column, int row) {
    return CellRange::cell(row, office::columnNumber(column));
}

} // namespace orv::excelexport
