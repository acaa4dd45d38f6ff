#pragma once
// The header of a dBASE table as the reader and the writer both need it: version, record count
// and sizes, language byte and the field descriptors, checked against the file. Besides dBASE
// III/IV it knows the FoxPro and Visual FoxPro layout (version 0x30..0x32, 0xF5, 0xFB: a
// backlink area after the descriptors, the hidden _NullFlags field, a .fpt memo file) and the
// dBASE 7 one (version 0x04, 0x8C: long field descriptors).

#include "platform/dbf/CodePage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace orv {

struct DbfFieldSpec {
    QString name;
    char type = 'C'; // C, N, F, D, L, M
    int width = 0;
    int decimals = 0;
};

enum class DbfFamily {
    DBase,        // dBASE III and IV, FoxBASE
    DBase7,       // dBASE 7: binary integers, doubles and timestamps of its own
    FoxPro,       // FoxPro 2: memo references as text into a .fpt file
    VisualFoxPro, // binary integers, currency, doubles, date-times, memo references
};

struct DbfHeader {
    struct Field {
        DbfFieldSpec spec;
        int offset = 0;          // within the record; byte 0 is the deletion mark
        unsigned char flags = 0; // Visual FoxPro: 0x01 system field, 0x02 nullable, 0x04 binary
        int nullBit = -1;        // bit of _NullFlags that marks the value null
        int varLengthBit = -1;   // bit of _NullFlags telling that the last byte holds the length
        bool hidden() const { return flags & 0x01; }
    };

    unsigned char version = 0x03;
    unsigned char languageByte = 0;
    qint64 recordCount = 0;
    int headerLength = 0;
    int recordLength = 0;
    DbfFamily family = DbfFamily::DBase;
    QList<Field> fields;
    // The _NullFlags field of a Visual FoxPro table: its offset in the record and its width.
    int nullFlagsOffset = -1;
    int nullFlagsWidth = 0;

    bool hasMemo() const;
    // Whether a field of this type keeps its value in the memo file.
    bool isMemoField(const Field& f) const;
    // dBASE III memo files (.dbt in 512-byte blocks ended by 0x1A) or dBASE IV ones (blocks
    // with a length prefix); the version byte tells them apart.
    bool dbase4Memo() const {
        return version == 0x8B || version == 0xCB || version == 0x0B || version == 0x8C;
    }
    // FoxPro keeps memo texts in a .fpt file of blocks with a type and a length.
    bool foxMemo() const { return family == DbfFamily::FoxPro || family == DbfFamily::VisualFoxPro; }
    // The code page of texts and names: `force` when given, else the language byte's, else
    // `expected` (the code page the caller knows its source to write).
    CodePage codePage(std::optional<CodePage> force, CodePage expected = CodePage::Cp866) const;

    // Parses and checks the header at the start of `data` (the file's first bytes; the file is
    // `fileSize` long). Throws OutsideTableError naming `path` on any damage. A caller that gives
    // fewer bytes than the file holds gives the byte at an offset past them through `byteAt`,
    // so that the records are checked against the count wherever they end.
    static DbfHeader parse(const QByteArray& data, qint64 fileSize, const QString& path,
                           std::optional<CodePage> force, CodePage expected = CodePage::Cp866,
                           const std::function<char(qint64 offset)>& byteAt = {});
};

} // namespace orv
