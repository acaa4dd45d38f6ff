#pragma once
// The printed licence record: its lines computed from the record first (one pass, testable),
// then laid out as a report.

#include "accounting/licence/LicenceRecord.h"

#include <memory>

namespace orv::report {
class MemoryDataSource;
class Report;
} // namespace orv::report

namespace orv::accounting::licence {

struct LicencePrintLine {
    QString heading; // a section's title (bold), alone on its line
    QString number;  // the row's number within its section ("1", "2" ...) on its first line
    QString caption;
    QString value;
    bool operator==(const LicencePrintLine&) const = default;
};

// The lines in print order. Dates print as dd/MM/yyyy; branches, accounts and specialists are
// numbered from 1 within their section; the security block follows the kind (ДТ deposit, ГБ bank
// guarantee, ЗТ pledge; none for another kind).
QList<LicencePrintLine> LicencePrintLines(const LicenceRecord& record);

// The lines as report rows (fields HEADING, NUMBER, CAPTION, VALUE) and the layout over them.
std::unique_ptr<orv::report::MemoryDataSource> LicencePrintData(const LicenceRecord& record);
std::unique_ptr<orv::report::Report> LicencePrintLayout(const orv::report::MemoryDataSource& data);

} // namespace orv::accounting::licence
