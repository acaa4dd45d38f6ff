#pragma once
// Reading dBASE tables: dBASE III/IV/7 (.dbf with a .dbt memo file beside it), FoxPro and
// Visual FoxPro (.dbf with a .fpt memo file). The file is only read, never written. Deleted
// records are left out; texts are right-trimmed; a blank text, number, date, logical or memo
// reads as null, and so does a value Visual FoxPro marks null. A memo is read only as far as a
// memo can need (64 KiB), whatever its block or length says. Binary values a program keeps
// for itself (general, picture, blob, varbinary fields) read as their bytes.

#include "platform/dbf/CodePage.h"
#include "platform/dbf/OutsideTable.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace orv {

struct DbfReadOptions {
    // Decode texts and field names by this code page whatever the language byte says.
    std::optional<CodePage> codePage;
    // The code page of a table whose language byte names none, or one of no known code page:
    // the one the caller knows its source to write in.
    CodePage expectedCodePage = CodePage::Cp866;
};

class DbfReader {
public:
    // Throws OutsideTableError when the file is missing, unreadable, damaged or of a kind that
    // cannot be read; the message names the file and the reason.
    static OutsideTable read(const QString& path, const DbfReadOptions& options = {});
    // The same from bytes in memory; `memo` is the memo file's content, or null when there is none.
    static OutsideTable readBytes(const QByteArray& table, const QByteArray* memo, const QString& name,
                                  const DbfReadOptions& options = {});
    // The dBASE memo file beside a table ("name.dbt" in any case); empty when there is none.
    static QString memoPath(const QString& tablePath);
    // The FoxPro memo file beside a table ("name.fpt" in any case); empty when there is none.
    static QString foxMemoPath(const QString& tablePath);
};

} // namespace orv
