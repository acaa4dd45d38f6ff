#pragma once
// The sums of one group (one customs office's block) of a grouped export, by the position of
// the field in the report's result: the running sum of the amounts written into that field's
// cells, the largest of them and the row where it stands. At the end of a group each compared
// column is checked against the report's own group total and the difference, which comes from
// rounding every cell to thousands, is put into the column's largest cell, marked red with a
// comment of its old value.

#include "platform/core/Decimal.h"

#include <QString>
#include <array>

namespace orv::excelexport {

class ExcelSheet;

// The letter of column 1..26; for any other number `result` keeps its value.
void ExcelColumnLetter(int column, QString& result);

class GroupTotals {
public:
    static constexpr int MaxPosition = 20;

    GroupTotals() { ResetGroupTotals(); }

    // Every sum and maximum to 0 and every row to 0; the group's first data row is forgotten.
    void ResetGroupTotals();
    // An amount written at `row` for the field at `position` (1..20), as read back from the
    // sheet. Only amounts above the maximum so far become it (the first of equal ones stays).
    void track(int position, const Decimal& value, int row);
    // The first data row of the group (the target of a correction in a column that has no
    // amount above zero).
    void setFirstRow(int row) { m_firstRow = row; }

    // Compares the sum of `position` with the report's group total text and corrects the cell of
    // the column `column` (a letter) as described above. Nothing is touched when the two are
    // equal in value, when the total is no number, or when the group has no data row. A cell of
    // several lines (a line feed between them) has the line `line` (from 0) tracked and corrected.
    void CorrectGroupTotal(ExcelSheet& sheet, int position, const QString& column, const QString& reportTotal,
                           int line = 0) const;

    Decimal sum(int position) const { return m_sum.at(index(position)); }
    Decimal max(int position) const { return m_max.at(index(position)); }
    int maxRow(int position) const { return m_maxRow.at(index(position)); }

private:
    static size_t index(int position);
    std::array<Decimal, MaxPosition + 1> m_sum{};
    std::array<Decimal, MaxPosition + 1> m_max{};
    std::array<int, MaxPosition + 1> m_maxRow{};
    int m_firstRow = 0;
};

} // namespace orv::excelexport
