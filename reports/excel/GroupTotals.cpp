/*
 * Keeps each group's running sums and largest amounts per field position, then writes the gap
 * between a sum and the report's own total into one sheet cell. ResetGroupTotals starts a group,
 * setFirstRow names the fallback row, track runs for each written amount, and CorrectGroupTotal
 * comes last.
 */
#include "reports/excel/GroupTotals.h"

#include "reports/excel/ExcelSheet.h"
#include "reports/excel/Thousands.h"

#include "app/helpers/Amounts.h"

#include <QColor>
#include <QStringList>
#include <stdexcept>

namespace orv::excelexport {

void ExcelColumnLetter(int column, QString& result) {
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Column 3 gives "C"; 0 or 27 leave `result` as it was.
    if (column >= 1 && column <= 26) result = letters.at(column - 1);
}

size_t GroupTotals::index(int position) {
    // Positions map straight onto the arrays, which hold MaxPosition + 1 entries, so entry 0 is
    // never used; 0 or 21 throw.
    if (position < 1 || position > MaxPosition) throw std::out_of_range("group total position out of range");
    return size_t(position);
}

void GroupTotals::ResetGroupTotals() {
    m_sum.fill(Decimal());
    m_max.fill(Decimal());
    m_maxRow.fill(0);
    m_firstRow = 0;
}

void GroupTotals::track(int position, const Decimal& value, int row) {
    const size_t i = index(position);
    m_sum[i] += value;
    // The strict comparison keeps the first of equal amounts. The maximum starts at 0, so amounts
    // of 0 or below never set a row, and m_maxRow stays 0.
    if (value > m_max[i]) {
        m_max[i] = value;
        m_maxRow[i] = row;
    }
}

void GroupTotals::CorrectGroupTotal(ExcelSheet& sheet, int position, const QString& column,
                                    const QString& reportTotal, int line) const {
    const size_t i = index(position);
    const auto total = amountOf(reportTotal);
    if (!total) return;
    const Decimal difference = *total - m_sum[i];
    if (difference.isZero()) return;
    // The largest amount of the column takes the difference; a column without an amount above
    // zero gives it to the group's first row.
    const int row = m_maxRow[i] > 0 ? m_maxRow[i] : m_firstRow;
    if (row <= 0) return;
    const int col = office::columnNumber(column);
    QStringList lines = sheet.valueText(row, col).split(QLatin1Char('\n'));
    while (lines.size() <= line)
        lines.append(QString());
    const QString old = lines.at(line);
    const Decimal oldValue = amountOf(old).value_or(Decimal());
    lines[line] = amountText(oldValue + difference);
    sheet.put(row, col, lines.join(QLatin1Char('\n')));
    sheet.setComment(row, col,
                     old + (difference.sign() > 0 ? QStringLiteral("+") : QString()) +
                         FloatToStrN(difference, 2, true));
    sheet.setFont(CellRange::cell(row, col), FontSpec{.color = QColor(255, 0, 0)});
}

} // namespace orv::excelexport
