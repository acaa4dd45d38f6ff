/*
 * Holds an executed statement's columns and rows, and finds a value by column name, throwing
 * Error(Usage) when no column has that name.
 */
#include "platform/fb/ResultSet.h"
#include "platform/fb/Error.h"

namespace orv::fb {

ResultSet::ResultSet(QList<Column> columns, QList<Row> rows, std::int64_t rowsAffected)
    : m_columns(std::move(columns)), m_rows(std::move(rows)), m_rowsAffected(rowsAffected) {}

int ResultSet::columnIndex(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

const Value& ResultSet::value(int row, const QString& columnName) const {
    const int c = columnIndex(columnName);
    if (c < 0)
        throw Error(ErrorCategory::Usage, QStringLiteral("No column %1 in the result").arg(columnName));
    // Only the column name is checked here; the row index must already be in range.
    return m_rows.at(row).at(c);
}

} // namespace orv::fb
