#include "platform/dbf/DbfReader.h"

#include "platform/dbf/DbfHeader.h"
#include "platform/dbf/FileLookup.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace orv {
namespace {

constexpr int kDbase3Block = 512;

QString trimRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && (s[n - 1] == QLatin1Char(' ') || s[n - 1].unicode() == 0)) --n;
    return s.left(n);
}

QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OutsideTableError(QStringLiteral("Не удается открыть файл %1: %2").arg(path, file.errorString()));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw OutsideTableError(QStringLiteral("Ошибка чтения файла %1: %2").arg(path, file.errorString()));
    return data;
}

class MemoFile {
public:
    MemoFile(const QByteArray* data, bool dbase4, QString name) : m_data(data), m_dbase4(dbase4), m_name(std::move(name)) {
        m_blockSize = kDbase3Block;
        if (m_data && m_dbase4 && m_data->size() >= 22) {
            const int size = qFromLittleEndian<quint16>(m_data->constData() + 20);
            if (size >= 32 && size % 32 == 0) m_blockSize = size;
        }
    }

    OutsideValue read(QByteArrayView ref, CodePage cp) const {
        qint64 block = 0;
        if (ref.size() == 4) {
            block = qFromLittleEndian<quint32>(ref.data());
        } else {
            const QByteArray t = ref.toByteArray().trimmed();
            if (t.isEmpty()) return {};
            bool ok = false;
            block = t.toLongLong(&ok);
            if (!ok || block < 0) damaged(QStringLiteral("неверная ссылка на memo \"%1\"").arg(QString::fromLatin1(t)));
        }
        if (block == 0) return {};
        if (!m_data) damaged(QStringLiteral("нет файла memo (.dbt)"));
        const qint64 size = m_data->size();
        const qint64 start = block * m_blockSize;
        if (block > size / m_blockSize || start >= size) damaged(QStringLiteral("ссылка на memo за концом файла memo"));
        const char* p = m_data->constData();
        QByteArrayView body;
        if (size - start >= 8 && static_cast<uchar>(p[start]) == 0xFF && static_cast<uchar>(p[start + 1]) == 0xFF &&
            p[start + 2] == 0x08 && p[start + 3] == 0x00) {
            const qint64 length = qFromLittleEndian<quint32>(p + start + 4);
            if (length < 8 || length > size - start) damaged(QStringLiteral("неверная длина memo"));
            body = QByteArrayView(p + start + 8, length - 8);
        } else {
            qint64 end = start;
            while (end < size && p[end] != 0x1A) ++end;
            body = QByteArrayView(p + start, end - start);
        }
        QString text = decodeText(cp, body.data(), body.size());
        if (text.isEmpty()) return {};
        return text;
    }

private:
    [[noreturn]] void damaged(const QString& what) const {
        throw OutsideTableError(QStringLiteral("Таблица %1 повреждена: %2").arg(m_name, what));
    }

    const QByteArray* m_data;
    bool m_dbase4;
    QString m_name;
    int m_blockSize;
};

OutsideFieldKind kindOf(char type) {
    switch (type) {
    case 'N': return OutsideFieldKind::Number;
    case 'F': return OutsideFieldKind::Float;
    case 'D': return OutsideFieldKind::Date;
    case 'L': return OutsideFieldKind::Logical;
    case 'M': return OutsideFieldKind::Memo;
    default: return OutsideFieldKind::Text;
    }
}

// A number or date cell as text; some programs leave blank cells as NUL bytes instead of blanks.
QString cellText(const char* cell, int width) {
    QString t = QString::fromLatin1(cell, width);
    t.replace(QChar(0), QLatin1Char(' '));
    return t.trimmed();
}

OutsideValue readCell(const DbfHeader::Field& f, const char* cell, CodePage cp, const MemoFile& memo) {
    const int width = f.spec.width;
    switch (f.spec.type) {
    case 'N':
    case 'F': {
        const QString t = cellText(cell, width);
        if (t.isEmpty()) return {};
        if (auto d = Decimal::tryParse(t)) return *d;
        return t; // not a number ("***" of an overflow, stray bytes): kept as text
    }
    case 'D': {
        const QString t = cellText(cell, width);
        if (t.isEmpty() || t == QLatin1String("00000000")) return {};
        const QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
        if (d.isValid()) return d;
        return t;
    }
    case 'L':
        switch (cell[0]) {
        case 'T': case 't': case 'Y': case 'y': return true;
        case 'F': case 'f': case 'N': case 'n': return false;
        default: return {};
        }
    case 'M':
        return memo.read(QByteArrayView(cell, width), cp);
    default: {
        QString t = trimRight(decodeText(cp, cell, width));
        if (t.isEmpty()) return {};
        return t;
    }
    }
}

} // namespace

QString DbfReader::memoPath(const QString& tablePath) {
    const QFileInfo info(tablePath);
    return findFileNoCase(info.path(), info.completeBaseName() + QStringLiteral(".dbt"));
}

OutsideTable DbfReader::read(const QString& path, const DbfReadOptions& options) {
    const QByteArray table = readWhole(path);
    std::optional<QByteArray> memo;
    DbfHeader header = DbfHeader::parse(table, table.size(), path, options.codePage);
    if (header.hasMemo()) {
        const QString mp = memoPath(path);
        if (!mp.isEmpty()) memo = readWhole(mp);
    }
    return readBytes(table, memo ? &*memo : nullptr, path, options);
}

OutsideTable DbfReader::readBytes(const QByteArray& table, const QByteArray* memoData, const QString& name,
                                  const DbfReadOptions& options) {
    const DbfHeader h = DbfHeader::parse(table, table.size(), name, options.codePage);
    const CodePage cp = h.codePage(options.codePage);
    QList<OutsideField> fields;
    for (const auto& f : h.fields) {
        fields.append(OutsideField{f.spec.name, kindOf(f.spec.type), f.spec.width, f.spec.decimals,
                                   static_cast<uchar>(f.spec.type)});
    }
    OutsideTable result(name, fields);
    const MemoFile memo(memoData, h.dbase4Memo(), name);
    const char* data = table.constData();
    for (qint64 r = 0; r < h.recordCount; ++r) {
        const char* rec = data + h.headerLength + r * h.recordLength;
        if (rec[0] == '*') continue;
        std::vector<OutsideValue> values;
        values.reserve(static_cast<size_t>(h.fields.size()));
        for (const auto& f : h.fields) values.push_back(readCell(f, rec + f.offset, cp, memo));
        result.appendRow(std::move(values), static_cast<int>(r));
    }
    return result;
}

} // namespace orv
