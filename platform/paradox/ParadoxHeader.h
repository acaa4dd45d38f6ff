#pragma once
// The header of a Paradox table file: record and block sizes, the data block list, the fields
// with their names, the key, the code page and the language driver, checked against the file.

#include <QByteArray>
#include <QList>
#include <QString>

namespace orv {

// Paradox counts dates in days from 1 January of year 1 (day 1); QDate counts Julian days.
inline constexpr qint64 kParadoxJulianOffset = 1721425;
inline constexpr qint64 kParadoxMsPerDay = 86400000;

// Throws OutsideTableError: the table `name` is damaged or unreadable for the reason `what`.
[[noreturn]] void paradoxDamaged(const QString& name, const QString& what);

struct ParadoxHeader {
    struct Field {
        int type = 0;     // Paradox type code (pxlib's pxf* values)
        int size = 0;     // bytes in the record
        int decimals = 0; // BCD: the digits after the point (the header's size byte)
        QByteArray name;  // in the table's code page
    };
    int recordSize = 0;
    int headerSize = 0;
    qint64 recordCount = 0; // as the header counts them
    qint64 blockSize = 0;
    int fileBlocks = 0;
    int firstBlock = 0;
    int keyFields = 0;    // 0 for a table without a primary key
    int codePage = 0;     // as the header names it; 0 when the header has none
    QByteArray sortOrder; // the language driver's short name: "ancyrr", "ANSIINTL", "cyrr", ...
    qint64 sortOrderOffset = 0;
    QList<Field> fields;

    // Every size and count is checked against `data` (the whole file) before it is used.
    static ParadoxHeader parse(const QByteArray& data, const QString& name);
};

} // namespace orv
