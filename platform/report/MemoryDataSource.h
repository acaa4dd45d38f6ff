#pragma once
// Rows kept in memory: what report builders fill from a query, and what tests build by hand.

#include "platform/report/ReportDataSource.h"

#include <QHash>
#include <vector>

namespace orv::report {

class MemoryDataSource : public ReportDataSource {
public:
    explicit MemoryDataSource(const QStringList& fields = {});

    void setFields(const QStringList& fields);
    // Appends a row; values in field order (missing values are empty).
    void addRow(const std::vector<ReportValue>& values);
    void clear();

    int rowCount() const override { return int(m_rows.size()); }
    QStringList fieldNames() const override { return m_fields; }
    ReportValue value(int row, const QString& field) const override;
    int fieldIndex(const QString& field) const;

private:
    QStringList m_fields;
    QHash<QString, int> m_index; // upper-case name -> column
    std::vector<std::vector<ReportValue>> m_rows;
};

} // namespace orv::report
