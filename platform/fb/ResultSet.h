#pragma once
// The rows of an executed statement, fetched whole; no cursor stays open.

#include "platform/fb/Value.h"

#include <QList>
#include <QString>
#include <cstdint>

namespace orv::fb {

// The SQL type of a column or parameter as the database describes it.
enum class SqlType {
    Char,
    VarChar,
    SmallInt,
    Integer,
    BigInt,
    Float,
    Double,
    Date,
    Time,
    Timestamp,
    Blob,
    Boolean,
    Null,
    Other
};

struct Column {
    QString name;     // the alias (what the select list calls it), upper case unless quoted
    QString field;    // the underlying field name, empty for expressions
    QString relation; // the table or view, empty for expressions
    SqlType type = SqlType::Other;
    int sqlType = 0;    // Firebird's SQL_* code without the null bit
    int subType = 0;    // blob sub-type (1 text) or numeric sub-type (1 NUMERIC, 2 DECIMAL)
    int scale = 0;      // 0 or negative: -2 for NUMERIC(18,2)
    int length = 0;     // bytes in the message (for text: chars * bytes per char)
    int charLength = 0; // characters for text columns, else 0
    int charSet = 0;    // Firebird character set id (4 = UTF8, 1 = OCTETS)
    bool nullable = true;

    bool isExactNumeric() const {
        return (type == SqlType::SmallInt || type == SqlType::Integer || type == SqlType::BigInt) &&
               scale < 0;
    }
    bool isText() const {
        return type == SqlType::Char || type == SqlType::VarChar || (type == SqlType::Blob && subType == 1);
    }
};

using Row = QList<Value>;

class ResultSet {
public:
    ResultSet() = default;
    ResultSet(QList<Column> columns, QList<Row> rows, std::int64_t rowsAffected);

    const QList<Column>& columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    // Index of the column with this name (case-insensitive); -1 when absent.
    int columnIndex(const QString& name) const;

    const QList<Row>& rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const Row& row(int i) const { return m_rows.at(i); }
    const Value& value(int row, int column) const { return m_rows.at(row).at(column); }
    // Throws Error(Usage) when there is no such column.
    const Value& value(int row, const QString& columnName) const;

    // Rows inserted, updated or deleted by a DML statement; 0 for a select, -1 when unknown.
    std::int64_t rowsAffected() const { return m_rowsAffected; }

private:
    QList<Column> m_columns;
    QList<Row> m_rows;
    std::int64_t m_rowsAffected = 0;
};

} // namespace orv::fb
