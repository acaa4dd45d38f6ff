#pragma once
// Reading dBASE III/IV tables (.dbf with a .dbt memo file beside it). The file is only read,
// never written. Deleted records are left out; texts are right-trimmed; a blank text, number,
// date, logical or memo reads as null.

#include "platform/dbf/CodePage.h"
#include "platform/dbf/OutsideTable.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace orv {

struct DbfReadOptions {
    // Decode texts and field names by this code page whatever the language byte says.
    std::optional<CodePage> codePage;
};

class DbfReader {
public:
    // Throws OutsideTableError when the file is missing, unreadable or damaged.
    static OutsideTable read(const QString& path, const DbfReadOptions& options = {});
    // The same from bytes in memory; `memo` is the memo file's content, or null when there is none.
    static OutsideTable readBytes(const QByteArray& table, const QByteArray* memo, const QString& name,
                                  const DbfReadOptions& options = {});
    // The memo file beside a table ("name.dbt" in any case); empty when there is none.
    static QString memoPath(const QString& tablePath);
};

} // namespace orv
