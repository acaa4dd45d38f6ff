#include "platform/dbf/DbfHeader.h"

#include "platform/dbf/OutsideTable.h"

#include <QtEndian>
#include <limits>

namespace orv {
namespace {

constexpr int kPrefix = 32;
constexpr int kDescriptor = 32;

[[noreturn]] void damaged(const QString& path, const QString& what) {
    throw OutsideTableError(QStringLiteral("Файл %1 повреждён или не является таблицей dBASE: %2").arg(path, what));
}

bool knownVersion(unsigned char v) {
    switch (v) {
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x30: case 0x31: case 0x43: case 0x63:
    case 0x83: case 0x8B: case 0x8E: case 0xCB: case 0xF5: case 0xFB:
        return true;
    default:
        return false;
    }
}

} // namespace

bool DbfHeader::hasMemo() const {
    for (const Field& f : fields) {
        if (f.spec.type == 'M') return true;
    }
    return false;
}

CodePage DbfHeader::codePage(std::optional<CodePage> override) const {
    if (override) return *override;
    return codePageOfDbfLanguage(languageByte).value_or(CodePage::Cp866);
}

DbfHeader DbfHeader::parse(const QByteArray& data, qint64 fileSize, const QString& path,
                           std::optional<CodePage> override) {
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const qint64 available = std::min<qint64>(data.size(), fileSize);
    if (available < kPrefix) damaged(path, QStringLiteral("заголовок обрезан"));

    DbfHeader h;
    h.version = p[0];
    if (!knownVersion(h.version)) damaged(path, QStringLiteral("неизвестная версия 0x%1").arg(h.version, 2, 16, QLatin1Char('0')));
    h.recordCount = qFromLittleEndian<quint32>(p + 4);
    h.headerLength = qFromLittleEndian<quint16>(p + 8);
    h.recordLength = qFromLittleEndian<quint16>(p + 10);
    h.languageByte = p[29];
    if (h.headerLength < kPrefix + kDescriptor + 1) damaged(path, QStringLiteral("неверная длина заголовка"));
    if (h.recordLength < 2) damaged(path, QStringLiteral("неверная длина записи"));

    const CodePage cp = h.codePage(override);
    int pos = kPrefix;
    int offset = 1;
    for (;;) {
        if (pos >= available) damaged(path, QStringLiteral("описания полей выходят за пределы файла"));
        if (p[pos] == 0x0D) break;
        if (pos >= h.headerLength - 1 && !h.fields.isEmpty()) break; // no terminator, header ends
        if (pos + kDescriptor > available) damaged(path, QStringLiteral("описания полей выходят за пределы файла"));
        if (pos + kDescriptor > h.headerLength) damaged(path, QStringLiteral("описания полей выходят за пределы заголовка"));
        const uchar* d = p + pos;
        int nameLength = 0;
        while (nameLength < 11 && d[nameLength] != 0) ++nameLength;
        Field f;
        f.spec.name = decodeText(cp, reinterpret_cast<const char*>(d), nameLength).trimmed();
        f.spec.type = static_cast<char>(d[11]);
        f.spec.width = d[16];
        f.spec.decimals = d[17];
        if (f.spec.width == 0) damaged(path, QStringLiteral("поле нулевой длины"));
        f.offset = offset;
        offset += f.spec.width;
        if (offset > h.recordLength) damaged(path, QStringLiteral("поля длиннее записи"));
        h.fields.append(f);
        pos += kDescriptor;
    }
    if (h.fields.isEmpty()) damaged(path, QStringLiteral("нет полей"));
    if (h.headerLength > fileSize) damaged(path, QStringLiteral("заголовок длиннее файла"));
    if (pos + 1 > h.headerLength) damaged(path, QStringLiteral("описания полей выходят за пределы заголовка"));

    const qint64 dataSize = fileSize - h.headerLength;
    if (h.recordCount > dataSize / h.recordLength || h.recordCount > std::numeric_limits<int>::max())
        damaged(path, QStringLiteral("число записей в заголовке (%1) больше, чем помещается в файле").arg(h.recordCount));
    return h;
}

} // namespace orv
