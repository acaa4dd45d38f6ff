#include "reports/QueryRows.h"

#include "platform/data/Dataset.h"

namespace orv::reports {

bool QueryRows::active() const {
    return m_dataset && m_dataset->isActive();
}

int QueryRows::rowCount() const {
    return active() ? m_dataset->recordCount() : 0;
}

bool QueryRows::hasRow(int row) const {
    return active() && hasRecord(*m_dataset, row);
}

bool QueryRows::hasRecord(const orv::data::Dataset& dataset, int row) {
    if (row < 0) return false;
    // Fetching further rows changes only how much of the query is in memory; the report
    // reads through a const dataset, the dataset itself is its owner's.
    while (row >= dataset.fetchedRecordCount() && dataset.canFetchMore())
        const_cast<orv::data::Dataset&>(dataset).fetchMore(FetchRows);
    if (row < dataset.fetchedRecordCount()) return true;
    return row < dataset.recordCount(); // nothing left to fetch; throws a fetch that failed
}

QStringList QueryRows::fieldNames() const {
    QStringList names;
    if (!m_dataset) return names;
    for (const orv::data::Field* f : m_dataset->fields())
        names << f->name();
    return names;
}

orv::report::ReportValue QueryRows::toReportValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    if (v.metaType() == QMetaType::fromType<orv::Decimal>())
        return orv::report::ReportValue(v.value<orv::Decimal>());
    return orv::report::ReportValue(v);
}

orv::report::ReportValue QueryRows::value(int row, const QString& field) const {
    if (!hasRow(row)) return {};
    const int index = m_dataset->fieldIndex(field);
    if (index < 0) return {};
    return toReportValue(m_dataset->value(row, index));
}

} // namespace orv::reports
