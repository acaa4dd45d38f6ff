#pragma once
// Rows of any Qt item model: one row per model row, fields named after the columns. A column's
// field name is its horizontal header's FieldNameRole when the model gives one, otherwise its
// display title. Values are the EditRole data. A model that fetches its rows as they are needed
// (canFetchMore/fetchMore, as a grid over a long list) is asked for the rest: every row of the
// source is printed and exported, not only those a grid has shown.

#include "platform/core/ModelRoles.h"
#include "platform/report/ReportDataSource.h"

#include <QAbstractItemModel>
#include <QPointer>

namespace orv::report {

class ModelDataSource : public ReportDataSource {
public:
    // The header role under which a model may give each column's field name.
    static constexpr int FieldNameRole = orv::FieldNameRole;

    explicit ModelDataSource(const QAbstractItemModel* model);

    // Fetches every row of the model first.
    int rowCount() const override;
    // Fetches the model's rows no further than `row`.
    bool hasRow(int row) const override;
    QStringList fieldNames() const override;
    ReportValue value(int row, const QString& field) const override;
    int columnOf(const QString& field) const;

private:
    QPointer<const QAbstractItemModel> m_model;
};

} // namespace orv::report
