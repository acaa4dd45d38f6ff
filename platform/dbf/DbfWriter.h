#pragma once
// Writing dBASE III/IV tables: creating one from exact field specifications, appending records,
// updating fields of a record in place and marking records deleted.

#include "platform/core/OwnFile.h"
#include "platform/dbf/DbfHeader.h"
#include "platform/dbf/DbfReader.h"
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

    // Creates (or replaces) the table as create() does and writes into the files it made: rows
    // never reach a file put under the name meanwhile.
    DbfWriter(const QString& path, const QList<DbfFieldSpec>& fields, unsigned char languageByte = 0x65,
              DbfVersion version = DbfVersion::DBase3, FileUse use = FileUse::Own);
    // Opens an existing table for writing where it lies; texts are encoded by the language byte's
    // code page (cp866 when it names none) unless `codePage` is given. A link, anything that is no
    // plain file, another account's file or one with a second name is refused at once
    // (OutsideTableError naming it).
    explicit DbfWriter(const QString& path, std::optional<CodePage> codePage = std::nullopt);
    // Writes into a table the caller made and holds open for reading and writing (with its memo
    // file when the table has memo fields), whatever lies under their names now.
    DbfWriter(const QString& path, QFile& table, QFile* memo,
              std::optional<CodePage> codePage = std::nullopt);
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

    // The table as the file written holds it now (read through it, not through its name).
    OutsideTable read(const DbfReadOptions& options = {});
    // The device and the number of the file written, which tell it from another under its name.
    std::pair<quint64, quint64> fileId() const;

private:
    // Reads the header of the open table, opening its memo file where it lies unless it is open.
    void openTable(std::optional<CodePage> codePage);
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
