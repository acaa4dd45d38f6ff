#include "platform/report/ModelDataSource.h"

namespace orv::report {

ModelDataSource::ModelDataSource(const QAbstractItemModel* model) : m_model(model) {}

namespace {
// Fetching more rows changes only how much of its source the model holds; the report reads
// through a const model, the model itself is its owner's.
bool fetchMore(const QAbstractItemModel* model) {
    if (!model->canFetchMore(QModelIndex())) return false;
    const int before = model->rowCount();
    const_cast<QAbstractItemModel*>(model)->fetchMore(QModelIndex());
    return model->rowCount() > before;
}
} // namespace

int ModelDataSource::rowCount() const {
    if (!m_model) return 0;
    while (fetchMore(m_model)) {
    }
    return m_model->rowCount();
}

bool ModelDataSource::hasRow(int row) const {
    if (!m_model || row < 0) return false;
    while (row >= m_model->rowCount())
        if (!fetchMore(m_model)) return false;
    return true;
}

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
    if (col < 0 || !hasRow(row)) return {};
    const QVariant v = m_model->data(m_model->index(row, col), Qt::EditRole);
    // A model that carries exact decimals in its variants keeps them exact here.
    if (v.isValid() && qstrcmp(v.metaType().name(), "orv::Decimal") == 0)
        return ReportValue(*static_cast<const Decimal*>(v.constData()));
    return ReportValue(v);
}

} // namespace orv::report
