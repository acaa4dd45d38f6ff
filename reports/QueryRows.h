#pragma once
// The rows of an open dataset as a report reads them: one report row per visible row, fields by
// name (without regard to case), exact decimals kept exact.

#include "platform/report/ReportDataSource.h"

#include <QPointer>

namespace orv::data {
class Dataset;
}

namespace orv::reports {

class QueryRows : public orv::report::ReportDataSource {
public:
    explicit QueryRows(const orv::data::Dataset* dataset) : m_dataset(dataset) {}

    // No rows while the dataset is closed.
    int rowCount() const override;
    // Fetches the dataset's rows no further than `row`.
    bool hasRow(int row) const override;
    QStringList fieldNames() const override;
    orv::report::ReportValue value(int row, const QString& field) const override;

    // Whether `dataset` has row `row`, fetching its rows no further than needed.
    static bool hasRecord(const orv::data::Dataset& dataset, int row);

    // A dataset value as a report value (decimals exact, null as empty).
    static orv::report::ReportValue toReportValue(const QVariant& v);

private:
    static constexpr int FetchRows = 1000;
    bool active() const;
    QPointer<const orv::data::Dataset> m_dataset;
};

} // namespace orv::reports
