#pragma once
// The header of a dBASE III/IV table as the reader and the writer both need it: version,
// record count and sizes, language byte and the field descriptors, checked against the file.

#include "platform/dbf/CodePage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace orv {

struct DbfFieldSpec {
    QString name;
    char type = 'C'; // C, N, F, D, L, M
    int width = 0;
    int decimals = 0;
};

struct DbfHeader {
    struct Field {
        DbfFieldSpec spec;
        int offset = 0; // within the record; byte 0 is the deletion mark
    };

    unsigned char version = 0x03;
    unsigned char languageByte = 0;
    qint64 recordCount = 0;
    int headerLength = 0;
    int recordLength = 0;
    QList<Field> fields;

    bool hasMemo() const;
    // dBASE III memo files (.dbt in 512-byte blocks ended by 0x1A) or dBASE IV ones (blocks
    // with a length prefix); the version byte tells them apart.
    bool dbase4Memo() const { return version == 0x8B || version == 0xCB; }
    // The code page of texts and names: the override, else the language byte's, else cp866.
    CodePage codePage(std::optional<CodePage> override) const;

    // Parses and checks the header at the start of `data` (the file's first bytes; the file is
    // `fileSize` long). Throws OutsideTableError naming `path` on any damage.
    static DbfHeader parse(const QByteArray& data, qint64 fileSize, const QString& path,
                           std::optional<CodePage> override);
};

} // namespace orv
