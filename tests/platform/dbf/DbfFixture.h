#pragma once
// Writes small dBASE tables for tests: the layout the loaders read, from field specifications
// and rows given in field order.

#include "platform/dbf/DbfWriter.h"

#include <QString>
#include <vector>

namespace orv::test {

struct DbfFixtureRow {
    std::vector<OutsideValue> values; // in field order; missing trailing values stay blank
    bool deleted = false;
};

void writeDbf(const QString& path, const QList<DbfFieldSpec>& fields, const std::vector<DbfFixtureRow>& rows,
              unsigned char languageByte = 0x65, DbfVersion version = DbfVersion::DBase3);

// The file's bytes, for tests that damage a table or check what was written.
QByteArray fileBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

} // namespace orv::test
