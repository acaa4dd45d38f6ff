#pragma once
// The four parts of a search statement that the results window rebuilds it from: each part
// starts at the first occurrence (exact case) of its keyword and runs to the first occurrence
// of the next one, or to the end when that keyword is missing; a part whose keyword is missing
// is empty.

#include <QString>

namespace orv::search {

struct StatementParts {
    QString select; // "SELECT" up to "FROM"
    QString from;   // "FROM" up to "WHERE"
    QString where;  // "WHERE" up to "ORDER"
    QString order;  // "ORDER" to the end

    static StatementParts split(const QString& sql);
};

} // namespace orv::search
