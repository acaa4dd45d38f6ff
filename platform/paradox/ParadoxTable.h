#pragma once
// Paradox tables (.db with a .mb memo file beside it). Reading is our own code: pxlib fails
// badly on damaged files (double frees, stack overruns on its own memo files). Writing goes
// through pxlib. BCD fields read as exact decimals; BLOb, formatted memo, graphic, OLE and
// bytes fields as their bytes; an encrypted table is refused.

#include "platform/dbf/CodePage.h"
#include "platform/dbf/OutsideTable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orv {

struct ParadoxReadOptions {
    // Decode texts by this code page whatever the header says. Without it: cp866 when the
    // header names code page 866 and a DOS language driver, else `expectedCodePage`.
    std::optional<CodePage> codePage;
    // The code page the caller knows its source to write in: cp1251 for the tables of the
    // "Pdox ANSI Cyrillic" language driver.
    CodePage expectedCodePage = CodePage::Cp1251;
};

enum class ParadoxFieldType {
    Alpha,
    Date,
    Short,
    Long,
    Currency,
    Number,
    Logical,
    Memo,
    Time,
    Timestamp,
    AutoInc
};

struct ParadoxFieldSpec {
    QString name;
    ParadoxFieldType type = ParadoxFieldType::Alpha;
    // Alpha: 1..255 characters; Memo: 1..240 bytes kept in the record before the rest goes to
    // the .mb file. Other types have their fixed size.
    int size = 0;
};

struct ParadoxWriteOptions {
    CodePage codePage = CodePage::Cp1251;
    // The first n fields form the primary key (0: a table without a key).
    int primaryKeyFields = 0;
};

class ParadoxTable {
public:
    // Reads the table whole, rows in primary-key order for a keyed table (the order a keyed
    // table is browsed in), else in the file's order. The file is only read. Throws
    // OutsideTableError when it is missing, unreadable or damaged.
    static OutsideTable read(const QString& path, const ParadoxReadOptions& options = {});
    // The same from bytes in memory; `memo` is the .mb file's content, or null.
    static OutsideTable readBytes(const QByteArray& table, const QByteArray* memo, const QString& name,
                                  const ParadoxReadOptions& options = {});
    // The memo file beside a table ("name.mb" in any case); empty when there is none.
    static QString memoPath(const QString& tablePath);

    // Writes a new table (replacing a file of that name) with the rows in the order given: texts,
    // numbers (Decimal, qint64, double), dates, times, date-times, logicals; null leaves a
    // field blank. Memo fields go to "name.mb" beside it.
    static void write(const QString& path, const QList<ParadoxFieldSpec>& fields,
                      const std::vector<std::vector<OutsideValue>>& rows,
                      const ParadoxWriteOptions& options = {});
};

// A Paradox table read a part at a time instead of whole. Opening walks the table's list of
// data blocks once, with the checks read() makes, and keeps where each record lies (and, for a
// keyed table, the order of its keys); the records are decoded when they are asked for. Rows
// are numbered as read() numbers them and give the same values and record numbers. The file
// stays open while the object lives.
class ParadoxTableParts {
public:
    // Throws OutsideTableError as read() does when the file is missing, unreadable or damaged.
    // `name` names the table in messages and as the rows' source (the path when empty): a copy
    // is named as the file it was made of.
    explicit ParadoxTableParts(const QString& path, const ParadoxReadOptions& options = {},
                               const QString& name = {});
    ~ParadoxTableParts();
    ParadoxTableParts(const ParadoxTableParts&) = delete;
    ParadoxTableParts& operator=(const ParadoxTableParts&) = delete;

    // The table without rows: its source and fields.
    const OutsideTable& shape() const;
    int rowCount() const;
    // The physical record number of a row.
    int recordNumber(int row) const;
    // Every row in turn, `rowsAPart` at a time: `visit` is given a table of the part's rows and
    // the number of its first row. A record that cannot be decoded throws as read() does; a
    // file written meanwhile throws OutsideFileChanged once the walk is done.
    void forEachPart(const std::function<void(const OutsideTable& part, int firstRow)>& visit,
                     int rowsAPart = 512);
    // The rows given (numbered as above), in that order, as a table of their own. A record
    // whose bytes are no longer those found when the table was opened (another program rewrote
    // or moved it) throws OutsideFileChanged, and one the file no longer reaches OutsideFileCut;
    // the rest of the file is not asked about.
    OutsideTable rows(const std::vector<int>& rows);
    // Throws OutsideFileChanged when the table or its memo file is no longer as it was opened.
    void checkUnchanged() const;
    // Whether the open table or memo file was written since it was opened, asked of the open
    // files alone; throws OutsideFileCut when one is shorter.
    bool changed() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace orv
