#include "reports/QueryRows.h"

#include "platform/data/Dataset.h"

namespace orv::reports {

bool QueryRows::active() const { return m_dataset && m_dataset->isActive(); }

int QueryRows::rowCount() const { return active() ? m_dataset->recordCount() : 0; }

QStringList QueryRows::fieldNames() const {
    QStringList names;
    if (!m_dataset) return names;
    for (const orv::data::Field* f : m_dataset->fields()) names << f->name();
    return names;
}

orv::report::ReportValue QueryRows::toReportValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    if (v.metaType() == QMetaType::fromType<orv::Decimal>()) return orv::report::ReportValue(v.value<orv::Decimal>());
    return orv::report::ReportValue(v);
}

orv::report::ReportValue QueryRows::value(int row, const QString& field) const {
    if (!active() || row < 0 || row >= m_dataset->recordCount()) return {};
    const int index = m_dataset->fieldIndex(field);
    if (index < 0) return {};
    return toReportValue(m_dataset->value(row, index));
}

} // namespace orv::reports
