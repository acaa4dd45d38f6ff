#include "platform/dbf/DbfHeader.h"

#include "platform/dbf/OutsideTable.h"

#include <QtEndian>
#include <limits>

namespace orv {
namespace {

constexpr int kPrefix = 32;
constexpr int kDescriptor = 32;
// dBASE 7: the prefix holds the language driver's name too, and a descriptor has a 32-byte name.
constexpr int kPrefix7 = 68;
constexpr int kDescriptor7 = 48;

[[noreturn]] void damaged(const QString& path, const QString& what) {
    throw OutsideTableError(
        QStringLiteral("Файл %1 повреждён или не является таблицей dBASE: %2").arg(path, what));
}

[[noreturn]] void unsupported(const QString& path, const QString& what) {
    throw OutsideTableError(QStringLiteral("Таблица %1 не читается: %2").arg(path, what));
}

std::optional<DbfFamily> familyOf(unsigned char v) {
    switch (v) {
    case 0x03:
    case 0x05:
    case 0x0B:
    case 0x43:
    case 0x63:
    case 0x7B:
    case 0x83:
    case 0x8B:
    case 0x8E:
    case 0xCB:
        return DbfFamily::DBase;
    case 0x04:
    case 0x8C:
        return DbfFamily::DBase7;
    case 0xF5:
    case 0xFB:
        return DbfFamily::FoxPro;
    case 0x30:
    case 0x31:
    case 0x32:
        return DbfFamily::VisualFoxPro;
    default:
        return std::nullopt;
    }
}

// The fixed width a binary field type must have, 0 for a type of any width.
int binaryWidth(DbfFamily family, char type, int width) {
    switch (family) {
    case DbfFamily::VisualFoxPro:
        switch (type) {
        case 'I':
            return 4;
        case 'Y':
        case 'T':
            return 8;
        case 'B':
            return width == 10 ? 0 : 8; // a double; 10 wide it is a binary memo reference
        case 'M':
        case 'G':
        case 'P':
        case 'W':
            return width == 10 ? 0 : 4;
        default:
            return 0;
        }
    case DbfFamily::DBase7:
        switch (type) {
        case 'I':
        case '+':
            return 4;
        case 'O':
        case '@':
            return 8;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

bool knownType(DbfFamily family, char type) {
    switch (type) {
    case 'C':
    case 'N':
    case 'F':
    case 'D':
    case 'L':
    case 'M':
    case 'B':
    case 'G':
        return true;
    case 'P':
        return family == DbfFamily::FoxPro || family == DbfFamily::VisualFoxPro;
    case 'I':
        return family == DbfFamily::VisualFoxPro || family == DbfFamily::DBase7;
    case 'Y':
    case 'T':
    case 'V':
    case 'Q':
    case 'W':
    case '0':
        return family == DbfFamily::VisualFoxPro;
    case '+':
    case 'O':
    case '@':
        return family == DbfFamily::DBase7;
    default:
        return false;
    }
}

} // namespace

bool DbfHeader::isMemoField(const Field& f) const {
    switch (f.spec.type) {
    case 'M':
    case 'G':
    case 'P':
    case 'W':
        return true;
    case 'B':
        return family != DbfFamily::VisualFoxPro || f.spec.width == 10;
    default:
        return false;
    }
}

bool DbfHeader::hasMemo() const {
    for (const Field& f : fields) {
        if (isMemoField(f)) return true;
    }
    return false;
}

CodePage DbfHeader::codePage(std::optional<CodePage> force, CodePage expected) const {
    if (force) return *force;
    return codePageOfDbfLanguage(languageByte).value_or(expected);
}

DbfHeader DbfHeader::parse(const QByteArray& data, qint64 fileSize, const QString& path,
                           std::optional<CodePage> force, CodePage expected,
                           const std::function<char(qint64 offset)>& byteAt) {
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const qint64 available = std::min<qint64>(data.size(), fileSize);
    if (available < kPrefix) damaged(path, QStringLiteral("заголовок обрезан"));

    DbfHeader h;
    h.version = p[0];
    if (h.version == 0x02) unsupported(path, QStringLiteral("формат dBASE II (FoxBASE) не поддерживается"));
    const auto family = familyOf(h.version);
    if (!family)
        damaged(path, QStringLiteral("неизвестная версия 0x%1").arg(h.version, 2, 16, QLatin1Char('0')));
    h.family = *family;
    h.recordCount = qFromLittleEndian<quint32>(p + 4);
    h.headerLength = qFromLittleEndian<quint16>(p + 8);
    h.recordLength = qFromLittleEndian<quint16>(p + 10);
    h.languageByte = p[29];
    const bool dbase7 = h.family == DbfFamily::DBase7;
    const int prefix = dbase7 ? kPrefix7 : kPrefix;
    const int descriptor = dbase7 ? kDescriptor7 : kDescriptor;
    const int nameSize = dbase7 ? 32 : 11;
    const int typeAt = dbase7 ? 32 : 11;
    const int widthAt = dbase7 ? 33 : 16;
    if (h.headerLength < prefix + 1) damaged(path, QStringLiteral("неверная длина заголовка"));
    if (h.recordLength < 2) damaged(path, QStringLiteral("неверная длина записи"));

    const CodePage cp = h.codePage(force, expected);
    int pos = prefix;
    int offset = 1;
    int nullBits = 0;
    for (;;) {
        if (pos < available && p[pos] == 0x0D) break;
        // No terminator: the descriptors end with the header (some writers leave it out).
        if (pos + descriptor > h.headerLength && !h.fields.isEmpty()) break;
        if (pos >= available) damaged(path, QStringLiteral("описания полей выходят за пределы файла"));
        if (pos + descriptor > available)
            damaged(path, QStringLiteral("описания полей выходят за пределы файла"));
        if (pos + descriptor > h.headerLength)
            damaged(path, QStringLiteral("описания полей выходят за пределы заголовка"));
        const uchar* d = p + pos;
        int nameLength = 0;
        while (nameLength < nameSize && d[nameLength] != 0)
            ++nameLength;
        Field f;
        f.spec.name = decodeText(cp, reinterpret_cast<const char*>(d), nameLength).trimmed();
        f.spec.type = static_cast<char>(d[typeAt]);
        f.spec.width = d[widthAt];
        f.spec.decimals = d[widthAt + 1];
        if (h.family == DbfFamily::VisualFoxPro) f.flags = d[18];
        if (f.spec.width == 0) damaged(path, QStringLiteral("поле нулевой длины"));
        if (!knownType(h.family, f.spec.type))
            unsupported(path, QStringLiteral("поле %1 неизвестного типа \"%2\"")
                                  .arg(f.spec.name, QString::fromLatin1(&f.spec.type, 1)));
        const int fixed = binaryWidth(h.family, f.spec.type, f.spec.width);
        if (fixed != 0 && f.spec.width != fixed)
            damaged(path, QStringLiteral("неверная длина поля %1").arg(f.spec.name));
        f.offset = offset;
        offset += f.spec.width;
        if (offset > h.recordLength) damaged(path, QStringLiteral("поля длиннее записи"));
        if (f.spec.type == '0') {
            h.nullFlagsOffset = f.offset;
            h.nullFlagsWidth = f.spec.width;
            f.flags |= 0x01;
        } else if (h.family == DbfFamily::VisualFoxPro) {
            // Bits of _NullFlags go in field order: one telling the length of a variable-length
            // field, one marking a nullable field null.
            if (f.spec.type == 'V' || f.spec.type == 'Q') f.varLengthBit = nullBits++;
            if (f.flags & 0x02) f.nullBit = nullBits++;
        }
        h.fields.append(f);
        pos += descriptor;
    }
    if (h.fields.isEmpty()) damaged(path, QStringLiteral("нет полей"));
    if (h.headerLength > fileSize) damaged(path, QStringLiteral("заголовок длиннее файла"));
    // The fields and the deletion mark make the record: a field one byte narrower than its
    // writer made it would shift every field after it.
    if (offset != h.recordLength)
        damaged(path, QStringLiteral("сумма длин полей и отметки удаления (%1) не равна длине записи (%2)")
                          .arg(offset)
                          .arg(h.recordLength));
    // The header ends where its descriptors do: after the terminator (and, in Visual FoxPro, the
    // 263-byte backlink area); without the terminator right after the descriptors or where the
    // terminator should stand. dBASE 7 keeps field properties after the terminator.
    const bool terminated = pos < available && p[pos] == 0x0D;
    const int backlink = h.family == DbfFamily::VisualFoxPro ? 263 : 0;
    const bool ends = dbase7       ? h.headerLength >= pos + 1
                      : terminated ? h.headerLength == pos + 1 + backlink
                                   : h.headerLength == pos + backlink || h.headerLength == pos + 1 + backlink;
    if (!ends)
        damaged(path, QStringLiteral("длина заголовка (%1) не совпадает с концом описаний полей (%2)")
                          .arg(h.headerLength)
                          .arg(pos + (terminated ? 1 : 0) + backlink));
    if (h.nullFlagsOffset < 0) {
        // Some writers mark fields nullable without the _NullFlags field: nothing then marks a
        // value null or shorter than its field.
        for (Field& f : h.fields)
            f.nullBit = f.varLengthBit = -1;
    } else if (nullBits > h.nullFlagsWidth * 8) {
        damaged(path, QStringLiteral("поле _NullFlags короче, чем нужно для его полей"));
    }

    // The records the file holds: every whole record after the header up to the end of the file
    // or to the end-of-file mark (0x1A where a record would begin), or to bytes that begin no
    // record (a record begins with its deletion mark, a blank or "*"): what follows is not the
    // table's. A count that disagrees with them either way is damage: a program interrupted while
    // appending leaves a record it has not counted yet.
    const qint64 dataSize = fileSize - h.headerLength;
    qint64 held = dataSize / h.recordLength;
    if (held > h.recordCount) {
        const qint64 after = h.headerLength + h.recordCount * h.recordLength;
        const char mark = after < data.size() ? data[after] : byteAt ? byteAt(after) : char(0x1A);
        const bool record = mark == ' ' || mark == '*' || (mark == 0 && h.family == DbfFamily::VisualFoxPro);
        if (!record) held = h.recordCount;
    }
    if (h.recordCount != held || h.recordCount > std::numeric_limits<int>::max())
        damaged(path,
                QStringLiteral("число записей в заголовке (%1) не совпадает с числом записей в файле (%2)")
                    .arg(h.recordCount)
                    .arg(held));
    // Every record the bytes given hold begins with its deletion mark: a blank or "*" (some
    // Visual FoxPro writers leave a NUL). Anything else there means the records are not where
    // the header puts them.
    for (qint64 r = 0; r < h.recordCount; ++r) {
        const qint64 at = h.headerLength + r * h.recordLength;
        if (at >= data.size()) break;
        const char mark = data[at];
        if (mark == ' ' || mark == '*' || (mark == 0 && h.family == DbfFamily::VisualFoxPro)) continue;
        damaged(path,
                QStringLiteral("запись %1 начинается не с отметки удаления (пробела или \"*\")").arg(r + 1));
    }
    return h;
}

} // namespace orv
