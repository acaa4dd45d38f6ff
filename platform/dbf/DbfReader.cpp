#include "platform/dbf/DbfReader.h"

#include "platform/dbf/DbfHeader.h"
#include "platform/dbf/FileLookup.h"
#include "platform/dbf/OutsideFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace orv {
namespace {

constexpr int kDbase3Block = 512;
// A header is no longer than its length field can say.
constexpr qint64 kMaxHeader = 0xFFFF;
// Paradox and dBASE 7 count days from 1 January of year 1 (day 1); QDate counts Julian days.
constexpr qint64 kDayOneJulian = 1721425;
constexpr qint64 kMsPerDay = 86400000;

QString trimRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && (s[n - 1] == QLatin1Char(' ') || s[n - 1].unicode() == 0))
        --n;
    return s.left(n);
}

// The records of a table: the bytes from the file's start to the end of the records its header
// declares, whatever follows them. A large table is read into memory of its own that the kernel
// may back with large pages: fresh memory is mapped a page at a time as it is first written, and
// for the tables of a set of thousands of declarations that mapping cost more than reading them.
class TableBytes {
public:
    TableBytes(OutsideFile& file, qint64 length) {
#ifdef Q_OS_LINUX
        if (length >= kLargePage) {
            if (char* data = m_map.make(length)) {
                file.read(data, 0, length);
                m_bytes = QByteArray::fromRawData(data, length);
                return;
            }
        }
#endif
        m_bytes = file.read(0, length);
    }
    TableBytes(const TableBytes&) = delete;
    TableBytes& operator=(const TableBytes&) = delete;
    ~TableBytes() {
        m_bytes = QByteArray();
    }

    const QByteArray& bytes() const {
        return m_bytes;
    }

private:
    static constexpr qint64 kLargePage = qint64(2) << 20;

#ifdef Q_OS_LINUX
    // Memory of whole large pages, let go with the object however its making ends.
    class Mapping {
    public:
        Mapping() = default;
        Mapping(const Mapping&) = delete;
        Mapping& operator=(const Mapping&) = delete;
        ~Mapping() {
            if (m_map) munmap(m_map, m_length);
        }
        // Room for `size` bytes from a large page boundary; null when none could be made.
        char* make(qint64 size) {
            const size_t length = static_cast<size_t>((size + kLargePage) / kLargePage * kLargePage);
            void* map = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (map == MAP_FAILED) return nullptr;
            m_map = map;
            m_length = length + kLargePage;
            char* data = reinterpret_cast<char*>((reinterpret_cast<quintptr>(map) + kLargePage - 1) &
                                                 ~quintptr(kLargePage - 1));
            madvise(data, length, MADV_HUGEPAGE);
            return data;
        }

    private:
        void* m_map = nullptr;
        size_t m_length = 0;
    };
    Mapping m_map;
#endif
    // Declared after the mapping, so that it goes first.
    QByteArray m_bytes;
};

// A number or date cell without the blanks and NULs at either end.
QByteArrayView trimmedCell(const char* cell, int width) {
    while (width > 0 && (cell[0] == ' ' || cell[0] == 0)) {
        ++cell;
        --width;
    }
    while (width > 0 && (cell[width - 1] == ' ' || cell[width - 1] == 0))
        --width;
    return QByteArrayView(cell, width);
}

// A number or date cell as text; some programs leave blank cells as NUL bytes instead of blanks.
QString cellText(const char* cell, int width) {
    // Blanks and NULs at either end are dropped before the text is made.
    const QByteArrayView trimmed = trimmedCell(cell, width);
    QString t = QString::fromLatin1(trimmed.data(), trimmed.size());
    t.replace(QChar(0), QLatin1Char(' '));
    return t.trimmed();
}

// A memo cell that cannot be read: the reader marks the cell (OutsideTable::markDamaged) with
// `message`, which names the table, the record and the field.
struct MemoDamage {
    QString message;
};

class MemoFile {
public:
    MemoFile(MemoBytes& data, const DbfHeader& h, QString name)
        : m_data(&data), m_dbase4(h.dbase4Memo()), m_fox(h.foxMemo()), m_name(std::move(name)) {}

    // The memo a cell refers to: its block number as text (10 characters) or, in Visual
    // FoxPro, as a 4-byte number. A text memo reads as text, any other as its bytes. The memo
    // file is read for the blocks asked for, and its header when the first is; a memo no further
    // than the limit. A memo longer (or a dBASE III memo without its end mark within it), or one
    // the memo file does not hold as the cell says, throws MemoDamage for record `record`,
    // field `field`; a memo file missing or without a block size is the table's damage.
    OutsideValue read(const char* cell, int width, bool binary, CodePage cp, qint64 record,
                      const QString& field) const {
        const auto damagedCell = [&](const QString& what) {
            throw MemoDamage{QStringLiteral("Таблица %1 повреждена: запись %2, поле %3: %4")
                                 .arg(m_name)
                                 .arg(record + 1)
                                 .arg(field, what)};
        };
        // The memo file itself: without it, or without a block size, no memo of the table reads.
        const auto damagedFile = [&](const QString& what) {
            throw OutsideTableError(QStringLiteral("Таблица %1 повреждена: %2").arg(m_name, what));
        };
        const auto damaged = damagedCell;
        const auto tooLong = [&] { damagedCell(QStringLiteral("memo длиннее %1 байт").arg(kLimit)); };
        qint64 block = 0;
        if (width == 4) {
            block = qFromLittleEndian<quint32>(cell);
        } else {
            const QString t = cellText(cell, width);
            if (t.isEmpty()) return {};
            // At most ten digits: a longer number cannot name a block of any file.
            bool ok = t.size() <= 10;
            if (ok) block = t.toLongLong(&ok);
            if (!ok || block < 0) damaged(QStringLiteral("неверная ссылка на memo \"%1\"").arg(t));
        }
        if (block == 0) return {};
        if (!m_data->exists())
            damagedFile(m_fox ? QStringLiteral("нет файла memo (.fpt)")
                              : QStringLiteral("нет файла memo (.dbt)"));
        if (m_blockSize < 0) m_blockSize = blockSize();
        if (m_blockSize <= 0) damagedFile(QStringLiteral("неверный размер блока в файле memo"));
        const qint64 size = m_data->size();
        if (size == 0 || block > (size - 1) / m_blockSize)
            damaged(QStringLiteral("ссылка на memo за концом файла memo"));
        const qint64 start = block * m_blockSize;
        QByteArray body;
        const QByteArray head = m_data->read(start, 8);
        const char* p = head.constData();
        if (m_fox) {
            // A block header: the kind (0 picture, 1 text, 2 object) and the length, big-endian.
            if (head.size() < 8) damaged(QStringLiteral("ссылка на memo за концом файла memo"));
            const quint32 kind = qFromBigEndian<quint32>(p);
            const qint64 length = qFromBigEndian<quint32>(p + 4);
            if (length > size - start - 8) damaged(QStringLiteral("неверная длина memo"));
            if (length > kLimit) tooLong();
            body = m_data->read(start + 8, length);
            binary = binary || kind != 1;
        } else if (head.size() >= 8 && static_cast<uchar>(p[0]) == 0xFF && static_cast<uchar>(p[1]) == 0xFF &&
                   p[2] == 0x08 && p[3] == 0x00) {
            const qint64 length = qFromLittleEndian<quint32>(p + 4);
            if (length < 8 || length > size - start) damaged(QStringLiteral("неверная длина memo"));
            if (length - 8 > kLimit) tooLong();
            body = m_data->read(start + 8, length - 8);
        } else {
            // A dBASE III memo runs to its end mark (0x1A) or the end of the file, within the
            // limit: one that runs past it without a mark is damaged.
            for (qint64 at = start; at < size && body.size() <= kLimit;) {
                const QByteArray piece = m_data->read(at, std::min(kPiece, kLimit + 1 - body.size()));
                const qsizetype end = piece.indexOf('\x1A');
                body += end >= 0 ? piece.left(end) : piece;
                if (end >= 0 || piece.isEmpty()) break;
                at += piece.size();
            }
            if (body.size() > kLimit) tooLong();
        }
        if (body.isEmpty()) return {};
        if (binary) return body;
        return decodeText(cp, body.constData(), body.size());
    }

private:
    // The most bytes a memo may hold: a memo is read no further than that, and one that is
    // longer, or a dBASE III memo without its end mark within it, is a damaged cell. No memo
    // field of the tables read (texts of declarations and receipt orders) comes near the bound.
    static constexpr qint64 kLimit = 64 * 1024;
    static constexpr qint64 kPiece = 4096;

    // The block size the memo file's header gives (dBASE III: 512 always).
    qint64 blockSize() const {
        const QByteArray head = m_data->read(0, 22);
        const auto* p = reinterpret_cast<const uchar*>(head.constData());
        if (m_fox && head.size() >= 8) return qFromBigEndian<quint16>(p + 6);
        if (m_dbase4 && head.size() >= 22) {
            const int size = qFromLittleEndian<quint16>(p + 20);
            if (size >= 32 && size % 32 == 0) return size;
        }
        return kDbase3Block;
    }

    MemoBytes* m_data;
    bool m_dbase4;
    bool m_fox;
    QString m_name;
    mutable qint64 m_blockSize = -1;
};

// How a cell is read, chosen once per field from its type and the table's family.
enum class Decode {
    Text,
    VarText,
    VarBytes,
    Number,
    Date,
    Logical,
    TextMemo,
    BinaryMemo,
    FoxInteger,
    FoxCurrency,
    FoxDouble,
    FoxDateTime,
    SortableInteger,
    SortableDouble,
    SortableTimestamp,
};

struct Cell {
    int offset;
    int width;
    int decimals;
    Decode decode;
    int nullBit;
    int varLengthBit;
};

Decode decodeOf(const DbfHeader& h, const DbfHeader::Field& f) {
    const bool vfp = h.family == DbfFamily::VisualFoxPro;
    const bool dbase7 = h.family == DbfFamily::DBase7;
    switch (f.spec.type) {
    case 'N':
    case 'F':
        return Decode::Number;
    case 'D':
        return Decode::Date;
    case 'L':
        return Decode::Logical;
    case 'M':
        return Decode::TextMemo;
    case 'G':
    case 'P':
    case 'W':
        return Decode::BinaryMemo;
    case 'B':
        return vfp && f.spec.width == 8 ? Decode::FoxDouble : Decode::BinaryMemo;
    case 'I':
        return dbase7 ? Decode::SortableInteger : Decode::FoxInteger;
    case '+':
        return Decode::SortableInteger;
    case 'O':
        return Decode::SortableDouble;
    case '@':
        return Decode::SortableTimestamp;
    case 'Y':
        return Decode::FoxCurrency;
    case 'T':
        return Decode::FoxDateTime;
    case 'V':
        return Decode::VarText; // marked binary, it is only kept from code-page translation
    case 'Q':
        return Decode::VarBytes;
    default:
        return Decode::Text;
    }
}

OutsideFieldKind kindOf(Decode d) {
    switch (d) {
    case Decode::Number:
        return OutsideFieldKind::Number;
    case Decode::Date:
        return OutsideFieldKind::Date;
    case Decode::Logical:
        return OutsideFieldKind::Logical;
    case Decode::TextMemo:
        return OutsideFieldKind::Memo;
    case Decode::BinaryMemo:
    case Decode::VarBytes:
        return OutsideFieldKind::Binary;
    case Decode::FoxInteger:
    case Decode::SortableInteger:
        return OutsideFieldKind::Integer;
    case Decode::FoxCurrency:
        return OutsideFieldKind::Number;
    case Decode::FoxDouble:
    case Decode::SortableDouble:
        return OutsideFieldKind::Float;
    case Decode::FoxDateTime:
    case Decode::SortableTimestamp:
        return OutsideFieldKind::Timestamp;
    default:
        return OutsideFieldKind::Text;
    }
}

bool allZero(const char* data, int len) {
    for (int i = 0; i < len; ++i) {
        if (data[i] != 0) return false;
    }
    return true;
}

// dBASE 7 keeps its binary numbers big-endian with the sign bit inverted (a negative double
// with all its bits inverted), so that their bytes sort as the numbers do; all zero is blank.
quint64 sortableBits(const char* data, int len) {
    quint64 u = 0;
    for (int i = 0; i < len; ++i)
        u = (u << 8) | static_cast<uchar>(data[i]);
    return u;
}

double sortableDouble(const char* data) {
    quint64 u = sortableBits(data, 8);
    u = (u & 0x8000000000000000ull) ? (u ^ 0x8000000000000000ull) : ~u;
    double v = 0;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// "yyyyMMdd" of eight ASCII digits as a date; invalid for anything else.
QDate eightDigitDate(QByteArrayView t) {
    if (t.size() != 8) return {};
    int v[8];
    for (int i = 0; i < 8; ++i) {
        const char ch = t[i];
        if (ch < '0' || ch > '9') return {};
        v[i] = ch - '0';
    }
    const int year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    if (year == 0) return {};
    return QDate(year, v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

// A plain number ("-12.50": a sign, digits, a point and digits, at most 18 digits) read from its
// bytes; anything else is left to the text path (which reads these the same way).
std::optional<Decimal> plainNumber(QByteArrayView t) {
    qsizetype i = 0;
    const bool negative = !t.isEmpty() && t[0] == '-';
    if (negative) ++i;
    qint64 units = 0;
    int digits = 0, scale = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const char ch = t[i];
        if (ch >= '0' && ch <= '9') {
            if (++digits > 18) return std::nullopt;
            units = units * 10 + (ch - '0');
            if (point) ++scale;
        } else if (ch == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    return Decimal(negative ? -units : units, scale);
}

// Whether every decimal of a number's text ("-1.500") past the first `decimals` is a zero.
bool onlyZerosPast(QByteArrayView t, int decimals) {
    const qsizetype point = t.indexOf('.');
    if (point < 0) return true;
    for (qsizetype i = point + 1 + decimals; i < t.size(); ++i)
        if (t[i] != '0') return false;
    return true;
}

// The texts of one field of a table being read. Texts repeat down a column (the declaration's
// key in every row of it, codes, currencies, names), so a cell whose bytes some earlier cell of
// the field held takes that cell's text, shared rather than decoded and stored again: a table of
// many rows keeps each repeated text once. The bytes are the table's own, seen while it is read.
class FieldTexts {
public:
    // The cell's text as the reader gives it: decoded, right-trimmed, null when blank.
    OutsideValue text(CodePage cp, const char* cell, int width) {
        // Trailing blanks and NULs are single bytes in every code page: dropped before decoding.
        int n = width;
        while (n > 0 && (cell[n - 1] == ' ' || cell[n - 1] == 0))
            --n;
        if (n == 0) return {};
        const QByteArrayView bytes(cell, n);
        if (m_hasLast && bytes == m_lastBytes) return m_lastText.isEmpty() ? OutsideValue() : m_lastText;
        const QString* seen = nullptr;
        if (m_lookUp) {
            const auto at = m_seen.constFind(bytes);
            if (at != m_seen.cend()) seen = &at.value();
        }
        QString t = seen ? *seen : trimRight(decodeText(cp, cell, n));
        if (m_lookUp && !seen) {
            // A field whose texts seldom repeat (a free-text name, a unique key) stops looking
            // them up; one of few texts keeps each of them.
            if (++m_misses > kTrial && m_misses > m_hits)
                m_lookUp = false;
            else if (m_seen.size() < kMaxTexts)
                m_seen.insert(bytes, t);
        } else if (seen) {
            ++m_hits;
        }
        m_lastBytes = bytes;
        m_lastText = t;
        m_hasLast = true;
        if (t.isEmpty()) return {};
        return t;
    }

private:
    static constexpr int kTrial = 64;
    static constexpr qsizetype kMaxTexts = 4096;
    bool m_hasLast = false;
    QByteArrayView m_lastBytes;
    QString m_lastText;
    bool m_lookUp = true;
    int m_hits = 0;
    int m_misses = 0;
    QHash<QByteArrayView, QString> m_seen;
};

OutsideValue readCell(const Cell& c, const char* rec, CodePage cp, const MemoFile& memo,
                      const char* nullFlags, FieldTexts& texts, qint64 record, const QString& field) {
    const char* cell = rec + c.offset;
    const int width = c.width;
    if (c.nullBit >= 0 && (static_cast<uchar>(nullFlags[c.nullBit / 8]) >> (c.nullBit % 8)) & 1) return {};
    switch (c.decode) {
    case Decode::Number: {
        std::optional<Decimal> d = plainNumber(trimmedCell(cell, width));
        bool comma = false;
        if (!d) {
            const QString t = cellText(cell, width);
            if (t.isEmpty()) return {};
            // A number cut after its decimal comma ("1," of "1,5") is no number.
            if (t.endsWith(QLatin1Char(','))) return t;
            comma = t.contains(QLatin1Char(','));
            d = Decimal::tryParse(t);
        }
        if (d && d->scale() <= c.decimals) return *d;
        // More decimals than the field declares: those past its scale all zeros ("1.500" in a
        // field of two, "123.00" in one of none) it holds exactly, read at its scale. Digits that
        // would be lost, or a comma ("1,000" in a field of two, which may be a thousand), are
        // not what its program wrote: the cell is kept as its text, which a reading names.
        if (d && !comma && onlyZerosPast(trimmedCell(cell, width), c.decimals))
            return d->rescaled(c.decimals);
        // Not a number ("***" of an overflow, a text field retyped as a number): kept as its
        // text in the table's code page, which a reading of the cell names as damaged.
        const QByteArrayView bytes = trimmedCell(cell, width);
        return decodeText(cp, bytes.data(), bytes.size());
    }
    case Decode::Date: {
        // Eight digits of a valid date, as nearly every date cell holds, are read from the bytes;
        // anything else goes through Qt's parser, as all dates once did.
        if (const QDate d = eightDigitDate(trimmedCell(cell, width)); d.isValid()) return d;
        const QString t = cellText(cell, width);
        if (t.isEmpty() || t == QLatin1String("00000000")) return {};
        const QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
        if (d.isValid()) return d;
        return t;
    }
    case Decode::Logical:
        switch (cell[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return true;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return false;
        default:
            return {};
        }
    case Decode::TextMemo:
        return memo.read(cell, width, false, cp, record, field);
    case Decode::BinaryMemo:
        return memo.read(cell, width, true, cp, record, field);
    case Decode::VarText:
    case Decode::VarBytes: {
        // A variable-length value shorter than the field keeps its length in the last byte.
        int length = width;
        if (c.varLengthBit >= 0 &&
            (static_cast<uchar>(nullFlags[c.varLengthBit / 8]) >> (c.varLengthBit % 8)) & 1)
            length = std::min<int>(static_cast<uchar>(cell[width - 1]), width - 1);
        if (length == 0) return {};
        if (c.decode == Decode::VarBytes) return QByteArray(cell, length);
        return decodeText(cp, cell, length);
    }
    case Decode::FoxInteger:
        return qint64(qFromLittleEndian<qint32>(cell));
    case Decode::FoxCurrency:
        return Decimal(qFromLittleEndian<qint64>(cell), 4);
    case Decode::FoxDouble: {
        const quint64 bits = qFromLittleEndian<quint64>(cell);
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) return QByteArray(cell, 8);
        return v;
    }
    case Decode::FoxDateTime: {
        // The Julian day and the milliseconds since midnight; both zero is blank.
        const qint64 day = qFromLittleEndian<qint32>(cell);
        const qint64 ms = qFromLittleEndian<qint32>(cell + 4);
        if (day == 0 && ms == 0) return {};
        const QDate d = QDate::fromJulianDay(day);
        if (!d.isValid() || ms < 0 || ms >= kMsPerDay) return QByteArray(cell, 8);
        return QDateTime(d, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
    }
    case Decode::SortableInteger: {
        if (allZero(cell, 4)) return {};
        return qint64(static_cast<qint32>(static_cast<quint32>(sortableBits(cell, 4)) ^ 0x80000000u));
    }
    case Decode::SortableDouble: {
        if (allZero(cell, 8)) return {};
        const double v = sortableDouble(cell);
        if (!std::isfinite(v)) return QByteArray(cell, 8);
        return v;
    }
    case Decode::SortableTimestamp: {
        // Milliseconds from 1 January of year 1 (day 1), as a sortable double.
        if (allZero(cell, 8)) return {};
        const double v = sortableDouble(cell);
        if (!std::isfinite(v) || v < kMsPerDay || v > 4e14) return QByteArray(cell, 8);
        const auto ms = static_cast<qint64>(v);
        const QDate d = QDate::fromJulianDay(ms / kMsPerDay + kDayOneJulian);
        return QDateTime(d, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms % kMsPerDay)));
    }
    case Decode::Text:
    default:
        return texts.text(cp, cell, width);
    }
}

OutsideTable readRecords(const QByteArray& table, const DbfHeader& h, MemoBytes& memoData,
                         const QString& name, const DbfReadOptions& options);

} // namespace

QString DbfReader::memoPath(const QString& tablePath) {
    const QFileInfo info(tablePath);
    return findFileNoCase(info.path(), info.completeBaseName() + QStringLiteral(".dbt"));
}

QString DbfReader::foxMemoPath(const QString& tablePath) {
    const QFileInfo info(tablePath);
    return findFileNoCase(info.path(), info.completeBaseName() + QStringLiteral(".fpt"));
}

OutsideTable DbfReader::read(const QString& path, const DbfReadOptions& options) {
    // The header, then the records it declares: bytes after them are not the table's, and a
    // table that a program left longer than its records costs no more than its records.
    OutsideFile file(path);
    const auto byteAt = [&file](qint64 offset) {
        const QByteArray b = file.readUpTo(offset, 1);
        return b.isEmpty() ? char(0x1A) : b[0];
    };
    const QByteArray head = file.readUpTo(0, kMaxHeader);
    const DbfHeader declared =
        DbfHeader::parse(head, file.size(), path, options.codePage, options.expectedCodePage, byteAt);
    const qint64 end = declared.headerLength + declared.recordCount * declared.recordLength;
    const TableBytes records(file, end);
    const QByteArray& table = records.bytes();
    // Every record's deletion mark checked now that they are all read.
    const DbfHeader header =
        DbfHeader::parse(table, file.size(), path, options.codePage, options.expectedCodePage, byteAt);
    MemoBytes memo;
    if (header.hasMemo()) memo = MemoBytes(header.foxMemo() ? foxMemoPath(path) : memoPath(path));
    OutsideTable result = readRecords(table, header, memo, path, options);
    // What was read is of one file as it was opened, not of two versions of it.
    file.checkUnchanged();
    memo.checkUnchanged();
    return result;
}

OutsideTable DbfReader::readBytes(const QByteArray& table, const QByteArray* memoData, const QString& name,
                                  const DbfReadOptions& options) {
    const DbfHeader h =
        DbfHeader::parse(table, table.size(), name, options.codePage, options.expectedCodePage);
    MemoBytes memo(memoData);
    return readRecords(table, h, memo, name, options);
}

namespace {

OutsideTable readRecords(const QByteArray& table, const DbfHeader& h, MemoBytes& memoData,
                         const QString& name, const DbfReadOptions& options) {
    const CodePage cp = h.codePage(options.codePage, options.expectedCodePage);
    QList<OutsideField> fields;
    std::vector<Cell> cells;
    for (const auto& f : h.fields) {
        if (f.hidden()) continue;
        const Decode decode = decodeOf(h, f);
        fields.append(OutsideField{f.spec.name, kindOf(decode), f.spec.width, f.spec.decimals,
                                   static_cast<uchar>(f.spec.type)});
        cells.push_back(Cell{f.offset, f.spec.width, f.spec.decimals, decode, f.nullBit, f.varLengthBit});
    }
    OutsideTable result(name, fields);
    const MemoFile memo(memoData, h, name);
    std::vector<FieldTexts> texts(cells.size());
    const char* data = table.constData();
    static const char kNoFlags[1] = {0};
    if (h.recordLength > 0)
        result.reserveRows(static_cast<int>(std::min<qint64>(h.recordCount, table.size() / h.recordLength)));
    for (qint64 r = 0; r < h.recordCount; ++r) {
        const char* rec = data + h.headerLength + r * h.recordLength;
        if (rec[0] == '*') continue;
        const char* nullFlags = h.nullFlagsOffset >= 0 ? rec + h.nullFlagsOffset : kNoFlags;
        OutsideValue* values = result.appendEmptyRow(static_cast<int>(r));
        for (size_t i = 0; i < cells.size(); ++i) {
            try {
                values[i] =
                    readCell(cells[i], rec, cp, memo, nullFlags, texts[i], r, fields[qsizetype(i)].name);
            } catch (const MemoDamage& damage) {
                // Told when the cell is read: a memo no reading asks for refuses nothing.
                result.markDamaged(result.rowCount() - 1, static_cast<int>(i), damage.message);
            }
        }
    }
    return result;
}

} // namespace

} // namespace orv
