#pragma once
// What text hooks and band events see while a report prints.

#include "platform/core/Decimal.h"
#include "platform/report/ReportValue.h"

#include <QDateTime>
#include <optional>

namespace orv::report {

class PrintContext {
public:
    virtual ~PrintContext() = default;
    // A field of the current row (in a group footer: the group's last row).
    virtual ReportValue value(const QString& field) const = 0;
    // The running value of a sum component of this layout (also of a hidden one).
    virtual std::optional<Decimal> sum(const QString& componentName) const = 0;
    virtual int pageNumber() const = 0;
    // Index of the current row in the data source; -1 before the first.
    virtual int row() const = 0;
    virtual QDateTime printTime() const = 0;
};

} // namespace orv::report
