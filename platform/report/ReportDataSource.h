#pragma once
// What a report reads its rows from: a fixed list of rows of named values. Field names are
// matched without regard to case.

#include "platform/report/ReportValue.h"

#include <QStringList>

namespace orv::report {

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    virtual int rowCount() const = 0;
    // Whether `row` exists. A source that reads its rows as they are needed answers without
    // reading past `row`, so that a report is laid out while its later rows are still coming.
    virtual bool hasRow(int row) const { return row >= 0 && row < rowCount(); }
    virtual QStringList fieldNames() const = 0;
    // The value of `field` in `row`; an empty value for an unknown field or row.
    virtual ReportValue value(int row, const QString& field) const = 0;
};

} // namespace orv::report
