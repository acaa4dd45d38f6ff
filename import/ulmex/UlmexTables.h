#pragma once
// The ULMEX exchange table set of the newer layout (declarations from 01.01.2004): six tables of
// declarations (DBRHEAD and its siblings) and three of customs value adjustments (KBRHEAD and its
// siblings), dBASE files in one folder, texts in cp866.

#include "platform/dbf/DbfHeader.h"

#include <QList>
#include <QString>

namespace orv::ulmex {

struct UlmexTableSpec {
    QString table;              // "DBRHEAD"
    QString fileName;           // "DBRHEAD.DBF"
    QList<DbfFieldSpec> fields; // the four key fields first
};

// The nine tables in the order they are created: DBRHEAD, DBRTOVAR, DBRTECHD, DBRPLATR,
// DBRPLATV, DBRTRANS, KBRHEAD, KBRTOVIZ, KBRPLTIZ.
const QList<UlmexTableSpec>& ulmexNTableSpecs();
// One of them by table name (any case); throws std::out_of_range for another name.
const UlmexTableSpec& ulmexNTableSpec(const QString& table);

// Creates the nine empty tables in the folder, one after another, replacing files of the same
// names. Throws OutsideTableError when a file cannot be written.
void CreateUlmexNTables(const QString& folder);

} // namespace orv::ulmex
