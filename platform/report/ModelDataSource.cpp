#include "platform/report/ModelDataSource.h"

namespace orv::report {

ModelDataSource::ModelDataSource(const QAbstractItemModel* model) : m_model(model) {}

int ModelDataSource::rowCount() const { return m_model ? m_model->rowCount() : 0; }

QStringList ModelDataSource::fieldNames() const {
    QStringList names;
    if (!m_model) return names;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        QString name = m_model->headerData(c, Qt::Horizontal, FieldNameRole).toString();
        if (name.isEmpty()) name = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        names << name;
    }
    return names;
}

int ModelDataSource::columnOf(const QString& field) const {
    const QStringList names = fieldNames();
    for (int c = 0; c < names.size(); ++c)
        if (names[c].compare(field, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

ReportValue ModelDataSource::value(int row, const QString& field) const {
    const int col = columnOf(field);
    if (!m_model || col < 0 || row < 0 || row >= m_model->rowCount()) return {};
    const QVariant v = m_model->data(m_model->index(row, col), Qt::EditRole);
    // A model that carries exact decimals in its variants keeps them exact here.
    if (v.isValid() && qstrcmp(v.metaType().name(), "orv::Decimal") == 0)
        return ReportValue(*static_cast<const Decimal*>(v.constData()));
    return ReportValue(v);
}

} // namespace orv::report
