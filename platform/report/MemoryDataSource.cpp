/*
 * Keeps rows in memory in field order and looks fields up by name without regard to case, through
 * an upper-cased name index that is rebuilt whenever the fields are set.
 */
#include "platform/report/MemoryDataSource.h"

namespace orv::report {

MemoryDataSource::MemoryDataSource(const QStringList& fields) {
    setFields(fields);
}

// Rows already added are not reshaped. When two names differ only in case, the later column wins
// in the index.
void MemoryDataSource::setFields(const QStringList& fields) {
    m_fields = fields;
    m_index.clear();
    for (int i = 0; i < fields.size(); ++i)
        m_index.insert(fields[i].toUpper(), i);
}

void MemoryDataSource::addRow(const std::vector<ReportValue>& values) {
    std::vector<ReportValue> row(values);
    // Values beyond the field count are dropped, and missing ones are default ReportValues.
    row.resize(size_t(m_fields.size()));
    m_rows.push_back(std::move(row));
}

void MemoryDataSource::clear() {
    m_rows.clear();
}

int MemoryDataSource::fieldIndex(const QString& field) const {
    return m_index.value(field.toUpper(), -1);
}

ReportValue MemoryDataSource::value(int row, const QString& field) const {
    const int col = fieldIndex(field);
    // A row out of range or an unknown field yields an empty ReportValue.
    if (row < 0 || row >= rowCount() || col < 0) return {};
    return m_rows[size_t(row)][size_t(col)];
}

} // namespace orv::report
