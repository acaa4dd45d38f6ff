#include "platform/paradox/ParadoxHeader.h"

#include "platform/dbf/OutsideTable.h"

// pxlib's header declares its C functions without extern "C".
extern "C" {
#include <paradox.h>
}

#include <QtEndian>
#include <algorithm>

namespace orv {

void paradoxDamaged(const QString& name, const QString& what) {
    throw OutsideTableError(
        QStringLiteral("Таблица Paradox %1 повреждена или не читается: %2").arg(name, what));
}

namespace {

int fixedSize(int type) {
    switch (type) {
    case pxfDate:
    case pxfLong:
    case pxfTime:
    case pxfAutoInc:
        return 4;
    case pxfShort:
        return 2;
    case pxfCurrency:
    case pxfNumber:
    case pxfTimestamp:
        return 8;
    case pxfLogical:
        return 1;
    case pxfBCD:
        return 17;
    default:
        return 0;
    }
}

bool knownType(int type) {
    switch (type) {
    case pxfAlpha:
    case pxfDate:
    case pxfShort:
    case pxfLong:
    case pxfCurrency:
    case pxfNumber:
    case pxfLogical:
    case pxfMemoBLOb:
    case pxfBLOb:
    case pxfFmtMemoBLOb:
    case pxfOLE:
    case pxfGraphic:
    case pxfTime:
    case pxfTimestamp:
    case pxfAutoInc:
    case pxfBCD:
    case pxfBytes:
        return true;
    default:
        return false;
    }
}

bool isBlob(int type) {
    return type == pxfMemoBLOb || type == pxfBLOb || type == pxfFmtMemoBLOb || type == pxfOLE ||
           type == pxfGraphic;
}

} // namespace

// Reads and checks the header, so that a damaged file is refused with a clear message: every
// size and count is checked against the file before it is used.
ParadoxHeader ParadoxHeader::parse(const QByteArray& data, const QString& name) {
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const qint64 size = data.size();
    if (size < 0x58) paradoxDamaged(name, QStringLiteral("заголовок обрезан"));
    ParadoxHeader h;
    h.recordSize = qFromLittleEndian<quint16>(p + 0x00);
    h.headerSize = qFromLittleEndian<quint16>(p + 0x02);
    const int fileType = p[0x04];
    const int maxTableSize = p[0x05];
    const quint32 numRecords = qFromLittleEndian<quint32>(p + 0x06);
    h.fileBlocks = qFromLittleEndian<quint16>(p + 0x0C);
    h.firstBlock = qFromLittleEndian<quint16>(p + 0x0E);
    const int numFields = qFromLittleEndian<quint16>(p + 0x21);
    const int keyFields = qFromLittleEndian<quint16>(p + 0x23);
    const int version = p[0x39];
    // The password's mark: at 0x25 before Paradox 4, at 0x5C from then on (0x25 then holds
    // FF00FF00). A table its program locked with a password is not read.
    const int encryptionAt = version >= 5 ? 0x5C : 0x25;
    if (size < encryptionAt + 4) paradoxDamaged(name, QStringLiteral("заголовок обрезан"));
    const quint32 encryption = qFromLittleEndian<quint32>(p + encryptionAt);
    if (encryption != 0) paradoxDamaged(name, QStringLiteral("таблица зашифрована"));
    if (fileType != pxfFileTypIndexDB && fileType != pxfFileTypNonIndexDB)
        paradoxDamaged(name, QStringLiteral("это не файл таблицы"));
    if (h.headerSize < 0x58) paradoxDamaged(name, QStringLiteral("неверная длина заголовка"));
    if (maxTableSize != 1 && maxTableSize != 2 && maxTableSize != 3 && maxTableSize != 4 &&
        maxTableSize != 8 && maxTableSize != 16 && maxTableSize != 32)
        paradoxDamaged(name, QStringLiteral("неверный размер блока"));
    h.blockSize = qint64(maxTableSize) * 0x400;
    if (h.recordSize < 1 || h.recordSize > h.blockSize - 6)
        paradoxDamaged(name, QStringLiteral("неверная длина записи"));
    if (numFields < 1 || numFields > 255 || keyFields > numFields)
        paradoxDamaged(name, QStringLiteral("неверное число полей"));
    // Field types and sizes, a pointer to the table name and one per field name, the table
    // name, then the field names, each ended by NUL.
    const bool extended = version >= 5;
    const qint64 infoStart = extended ? 0x78 : 0x58;
    const qint64 tableName = infoStart + qint64(numFields) * 2 + 4 + qint64(numFields) * 4;
    const qint64 namesStart = tableName + (version >= 0x0C ? 261 : 79);
    const qint64 headerEnd = std::min<qint64>(h.headerSize, size);
    if (namesStart >= headerEnd)
        paradoxDamaged(name, QStringLiteral("описания полей выходят за пределы заголовка или файла"));
    int sum = 0;
    qint64 at = namesStart;
    for (int i = 0; i < numFields; ++i) {
        Field f;
        f.type = p[infoStart + 2 * i];
        f.size = p[infoStart + 2 * i + 1];
        if (!knownType(f.type)) paradoxDamaged(name, QStringLiteral("неизвестный тип поля %1").arg(f.type));
        if (f.type == pxfBCD) {
            // The size byte of a BCD field is its count of decimals; the value takes 17 bytes.
            if (f.size > 32) paradoxDamaged(name, QStringLiteral("неверная длина поля %1").arg(i + 1));
            f.decimals = f.size;
            f.size = 17;
        }
        const int fixed = fixedSize(f.type);
        if (f.size < 1 || (fixed && f.size != fixed) || (isBlob(f.type) && f.size < 10))
            paradoxDamaged(name, QStringLiteral("неверная длина поля %1").arg(i + 1));
        sum += f.size;
        qint64 end = at;
        while (end < headerEnd && p[end] != 0)
            ++end;
        if (end >= headerEnd)
            paradoxDamaged(name, QStringLiteral("имена полей выходят за пределы заголовка или файла"));
        f.name = QByteArray(reinterpret_cast<const char*>(p + at), static_cast<qsizetype>(end - at));
        at = end + 1;
        h.fields.append(f);
    }
    if (sum != h.recordSize) paradoxDamaged(name, QStringLiteral("сумма длин полей не равна длине записи"));
    // After the names: the field numbers, then the sort order's name (not always present).
    at += qint64(numFields) * 2;
    qint64 end = at;
    while (end < headerEnd && p[end] != 0)
        ++end;
    if (end < headerEnd) {
        h.sortOrder = QByteArray(reinterpret_cast<const char*>(p + at), static_cast<qsizetype>(end - at));
        h.sortOrderOffset = at;
    }
    if (h.headerSize > size) paradoxDamaged(name, QStringLiteral("заголовок длиннее файла"));
    // Some programs count a block more than the file holds; each block is checked against the
    // file when it is read, so such a table still reads whole.
    if (qint64(numRecords) > qint64(h.fileBlocks) * ((h.blockSize - 6) / h.recordSize))
        paradoxDamaged(
            name,
            QStringLiteral("число записей в заголовке (%1) больше, чем помещается в файле").arg(numRecords));
    h.recordCount = numRecords;
    h.keyFields = fileType == pxfFileTypIndexDB ? keyFields : 0;
    if (extended && h.headerSize >= 0x6C) h.codePage = qFromLittleEndian<quint16>(p + 0x6A);
    return h;
}

} // namespace orv
