#pragma once
// Writing dBASE III/IV tables: creating one from exact field specifications, appending records,
// updating fields of a record in place and marking records deleted.

#include "platform/core/OwnFile.h"
#include "platform/dbf/DbfHeader.h"
#include "platform/dbf/OutsideTable.h"

#include <QFile>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orv {

enum class DbfVersion { DBase3, DBase4 };

// Values of one record by field name (any case). Texts (QString), numbers (Decimal, qint64,
// double), dates (QDate), logicals (bool); null leaves the field blank.
using DbfValues = std::vector<std::pair<QString, OutsideValue>>;

class DbfWriter {
public:
    // Creates (or replaces) the table and, when it has memo fields, its .dbt file. Names of at
    // most 10 bytes in the code page, unique; C 1..254, N and F 1..20 with decimals below the
    // width, D 8, L 1, M 10. Throws OutsideTableError on a bad specification or a write failure.
    // An export the user saves for others to read is a FileUse::Document.
    static void create(const QString& path, const QList<DbfFieldSpec>& fields,
                       unsigned char languageByte = 0x65, DbfVersion version = DbfVersion::DBase3,
                       FileUse use = FileUse::Own);

    // Opens an existing table for writing; texts are encoded by the language byte's code page
    // (cp866 when it names none) unless `codePage` is given.
    explicit DbfWriter(const QString& path, std::optional<CodePage> codePage = std::nullopt);
    ~DbfWriter();
    DbfWriter(const DbfWriter&) = delete;
    DbfWriter& operator=(const DbfWriter&) = delete;

    const DbfHeader& header() const { return m_header; }
    // Records in the file, deleted ones included.
    int recordCount() const { return static_cast<int>(m_header.recordCount); }

    // Appends a record; fields not named stay blank. Returns its record number (from 0).
    int append(const DbfValues& values);
    // Rewrites the named fields of a record; the others keep their bytes.
    void update(int record, const DbfValues& values);
    void markDeleted(int record, bool deleted = true);

private:
    QByteArray encodeField(const DbfHeader::Field& field, const OutsideValue& value);
    QByteArray writeMemo(const QString& text);
    const DbfHeader::Field& fieldNamed(const QString& name) const;
    void checkRecord(int record) const;
    void writeAt(QFile& file, qint64 pos, const QByteArray& bytes);
    void writeCountAndDate();
    [[noreturn]] void fail(const QString& what) const;
    [[noreturn]] void wrongType(const DbfFieldSpec& f) const;

    QString m_path;
    QFile m_file;
    std::unique_ptr<QFile> m_memo;
    DbfHeader m_header;
    CodePage m_codePage;
};

} // namespace orv
