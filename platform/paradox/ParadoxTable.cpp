#include "platform/paradox/ParadoxTable.h"

#include "platform/dbf/FileLookup.h"
#include "platform/dbf/OutsideFile.h"
#include "platform/paradox/ParadoxHeader.h"
#include "platform/paradox/ParadoxWriter.h"

// pxlib's header declares its C functions without extern "C"; only its type codes are used here.
extern "C" {
#include <paradox.h>
}

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace orv {
namespace {

OutsideFieldKind kindOf(int type) {
    switch (type) {
    case pxfAlpha:
        return OutsideFieldKind::Text;
    case pxfDate:
        return OutsideFieldKind::Date;
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
        return OutsideFieldKind::Integer;
    case pxfCurrency:
    case pxfNumber:
        return OutsideFieldKind::Float;
    case pxfLogical:
        return OutsideFieldKind::Logical;
    case pxfMemoBLOb:
        return OutsideFieldKind::Memo;
    case pxfBCD:
        return OutsideFieldKind::Number;
    case pxfTime:
        return OutsideFieldKind::Time;
    case pxfTimestamp:
        return OutsideFieldKind::Timestamp;
    default:
        return OutsideFieldKind::Binary;
    }
}

QString trimRight(QString s) {
    qsizetype n = s.size();
    while (n > 0 && (s[n - 1] == QLatin1Char(' ') || s[n - 1].unicode() == 0))
        --n;
    s.truncate(n);
    return s;
}

// The bytes of an alpha field's text: up to its first zero byte, without the blanks after it (a
// blank is a blank in every code page these tables are written in).
int alphaLength(const char* data, int len) {
    int n = 0;
    while (n < len && data[n] != 0)
        ++n;
    while (n > 0 && data[n - 1] == ' ')
        --n;
    return n;
}

OutsideValue alphaOf(CodePage cp, const char* data, int n) {
    QString t = trimRight(decodeText(cp, data, n));
    if (t.isEmpty()) return {};
    return t;
}

QDate dateOfDays(qint64 days) {
    return QDate::fromJulianDay(days + kParadoxJulianOffset);
}

bool allZero(const char* data, int len) {
    for (int i = 0; i < len; ++i) {
        if (data[i] != 0) return false;
    }
    return true;
}

// Paradox keeps whole numbers big-endian with the sign bit inverted, so that their bytes sort
// as the numbers do; all bytes zero is null.
std::optional<qint64> longOf(const char* data, int len) {
    if (len == 2) {
        const quint16 u = qFromBigEndian<quint16>(data);
        if (u == 0) return std::nullopt;
        return qint64(static_cast<qint16>(static_cast<quint16>(u ^ 0x8000u)));
    }
    if (len != 4) return std::nullopt;
    const quint32 u = qFromBigEndian<quint32>(data);
    if (u == 0) return std::nullopt;
    return qint64(static_cast<qint32>(u ^ 0x80000000u));
}

// Doubles likewise: a positive one has its sign bit set, a negative one all its bits inverted.
std::optional<double> doubleOf(const char* data, int len) {
    if (len != 8) return std::nullopt;
    quint64 u = qFromBigEndian<quint64>(data);
    if (u == 0) return std::nullopt;
    u = (u & 0x8000000000000000ull) ? (u ^ 0x8000000000000000ull) : ~u;
    double v = 0;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// A BCD value: the first byte has the sign (bit 7 set: positive) and the count of decimals;
// then 32 decimal digits, one a half-byte, each inverted for a negative value. All bytes zero
// is null. A value with a half-byte that is no digit is kept as its bytes; one of more digits
// than an exact decimal holds, as the text of its digits.
OutsideValue bcdOf(const char* data, int decimals) {
    if (allZero(data, 17)) return {};
    const auto* b = reinterpret_cast<const uchar*>(data);
    const bool negative = (b[0] & 0x80) == 0;
    const uchar mask = negative ? 0x0F : 0x00;
    char digits[32];
    for (int i = 0; i < 32; ++i) {
        const int nibble = i + 2;
        const uchar byte = b[nibble / 2];
        const uchar d = ((nibble % 2) ? (byte & 0x0F) : (byte >> 4)) ^ mask;
        if (d > 9) return QByteArray(data, 17);
        digits[i] = static_cast<char>('0' + d);
    }
    int first = 0;
    while (first < 32 - decimals - 1 && digits[first] == '0')
        ++first;
    int last = 32;
    while (last > 32 - decimals && digits[last - 1] == '0')
        --last;
    const int scale = last - (32 - decimals);
    QString text = QString::fromLatin1(digits + first, 32 - decimals - first);
    if (scale > 0) text += QLatin1Char('.') + QString::fromLatin1(digits + 32 - decimals, scale);
    const bool zero = text.count(QLatin1Char('0')) + (scale > 0 ? 1 : 0) == text.size();
    if (negative && !zero) text.prepend(QLatin1Char('-'));
    if (last - first <= 18 && scale <= Decimal::MaxScale) {
        if (auto d = Decimal::tryParse(text)) return *d;
    }
    return text;
}

// A memo cell that cannot be read, as what is wrong with it: the reader marks the cell
// (OutsideTable::markDamaged) naming the table, the record and the field.
struct MemoDamage {
    QString what;
};

class Reader {
public:
    Reader(QString name, CodePage cp, MemoBytes* mb) : m_name(std::move(name)), m_cp(cp), m_mb(mb) {}

    // A memo field: its first len-10 bytes hold the start of the text; then the offset of the
    // text in the .mb file (low byte: slot in a block of small texts, 0xFF for a block of its
    // own), its length and a modification number. A text that fits the record is not in the file;
    // of the file only the block a text lies in is read.
    QByteArray memo(const char* data, int len) const {
        const int inlineSize = len - 10;
        const auto* tail = reinterpret_cast<const uchar*>(data + inlineSize);
        const quint32 offset = qFromLittleEndian<quint32>(tail);
        const qint64 size = qFromLittleEndian<quint32>(tail + 4);
        if (size == 0) return {};
        if (size <= inlineSize) return QByteArray(data, static_cast<qsizetype>(size));
        // Without its memo file no memo of the table reads: the table's damage.
        if (!m_mb || !m_mb->exists()) paradoxDamaged(m_name, QStringLiteral("нет файла memo (.mb)"));
        const qint64 mbSize = m_mb->size();
        const qint64 block = offset & 0xFFFFFF00u;
        const int slot = static_cast<int>(offset & 0xFFu);
        if (block == 0 || block + 12 > mbSize)
            memoDamaged(QStringLiteral("ссылка на memo за концом файла memo"));
        // The block's header and, for a block of small texts, its table of slots.
        const QByteArray head = m_mb->read(block, 12 + 64 * 5);
        const auto* mb = reinterpret_cast<const uchar*>(head.constData());
        qint64 start = 0;
        if (slot == 0xFF) {
            if (mb[0] != 2) memoDamaged(QStringLiteral("неверный блок memo"));
            start = block + 9;
        } else {
            const qint64 entry = 12 + qint64(slot) * 5;
            if (mb[0] != 3 || block + entry + 5 > mbSize || slot >= 64)
                memoDamaged(QStringLiteral("неверный блок memo"));
            start = block + qint64(mb[entry]) * 16;
        }
        if (start + size > mbSize) memoDamaged(QStringLiteral("memo выходит за конец файла memo"));
        return m_mb->read(start, size);
    }

    // The value of a field of a type other than alpha, put in `out`, a null value of a new row:
    // the values of most rows (dates, whole numbers, doubles) are made in their place.
    void put(OutsideValue& out, int type, const char* data, int len, int decimals) const {
        switch (type) {
        case pxfDate: {
            // Day 1 is 1 January of year 1; a day before it is no date.
            const auto v = longOf(data, len);
            if (!v || *v < 1) return;
            const QDate date = dateOfDays(*v);
            if (date.isValid()) out.emplace<QDate>(date);
            return;
        }
        case pxfShort:
        case pxfLong:
        case pxfAutoInc:
            if (const auto v = longOf(data, len)) out.emplace<qint64>(*v);
            return;
        case pxfCurrency:
        case pxfNumber:
            if (const auto v = doubleOf(data, len); v && std::isfinite(*v)) {
                out.emplace<double>(*v);
                return;
            }
            break;
        default:
            break;
        }
        out = cell(type, data, len, decimals);
    }

private:
    // The value of a field of the other types (dates and whole numbers are put in place).
    OutsideValue cell(int type, const char* data, int len, int decimals) const {
        switch (type) {
        case pxfBCD:
            return bcdOf(data, decimals);
        case pxfAlpha:
            return alphaOf(m_cp, data, alphaLength(data, len));
        case pxfCurrency:
        case pxfNumber: {
            // NaN or an infinity is no amount: kept as its bytes, so that reading it as a number
            // fails naming the field instead of giving nothing.
            const auto v = doubleOf(data, len);
            if (!v) return {};
            if (!std::isfinite(*v)) return QByteArray(data, len);
            return *v;
        }
        case pxfLogical: {
            const auto b = static_cast<uchar>(data[0]);
            if (b == 0) return {};
            return (b & 0x7F) != 0;
        }
        case pxfTime: {
            const auto v = longOf(data, len);
            if (!v || *v < 0 || *v >= kParadoxMsPerDay) return {};
            return QTime::fromMSecsSinceStartOfDay(static_cast<int>(*v));
        }
        case pxfTimestamp: {
            const auto v = doubleOf(data, len);
            if (!v || !std::isfinite(*v) || *v < 0 || *v > 4e14) return {};
            const auto ms = static_cast<qint64>(*v);
            const QDate date = dateOfDays(ms / kParadoxMsPerDay);
            if (!date.isValid() || date.year() < 1) return {};
            return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms % kParadoxMsPerDay)));
        }
        case pxfMemoBLOb: {
            const QByteArray bytes = memo(data, len);
            int n = static_cast<int>(bytes.size());
            while (n > 0 && bytes[n - 1] == 0)
                --n;
            if (n == 0) return {};
            return decodeText(m_cp, bytes.constData(), n);
        }
        case pxfFmtMemoBLOb:
        case pxfBLOb:
        case pxfOLE:
        case pxfGraphic: {
            // Formatted texts, pictures and objects of the program that wrote them: their bytes.
            const QByteArray bytes = memo(data, len);
            if (bytes.isEmpty()) return {};
            return bytes;
        }
        case pxfBytes:
            if (allZero(data, len)) return {};
            return QByteArray(data, len);
        default:
            return {};
        }
    }

    [[noreturn]] static void memoDamaged(const QString& what) { throw MemoDamage{what}; }

    QString m_name;
    CodePage m_cp;
    MemoBytes* m_mb;
};

// The alpha fields of the rows in turn. A text read before in the same field takes the value
// decoded then, shared rather than decoded and kept again: the declaration's number on each of
// its goods, a currency, a country, a payment's code. A field found to hold more than a few
// distinct texts (names, descriptions) only compares each text with the row before's.
class TextCells {
public:
    explicit TextCells(qsizetype fields) : m_fields(static_cast<size_t>(fields)) {}

    // Puts the text of alpha field `field` in `out`, a null value of a new row; `before` is the
    // field's value on the row before (nullptr on the first row).
    void put(OutsideValue& out, const OutsideValue* before, qsizetype field, CodePage cp, const char* data,
             int len) {
        const int n = alphaLength(data, len);
        const std::string_view bytes(data, static_cast<size_t>(n));
        Field& f = m_fields[static_cast<size_t>(field)];
        if (before && f.lastValid && f.lastBytes == bytes) {
            out = *before;
            return;
        }
        f.lastBytes = bytes;
        f.lastValid = true;
        if (!f.varied) {
            if (const auto it = f.seen.find(bytes); it != f.seen.end()) {
                out = it->second;
                return;
            }
            if (f.seen.size() < kDistinct) {
                out = f.seen.emplace(std::string(bytes), alphaOf(cp, data, n)).first->second;
                return;
            }
            f.varied = true;
            f.seen = {};
        }
        if (n > 0) out = alphaOf(cp, data, n);
    }

    // The bytes of the rows read so far are gone (the buffer they lay in was read over).
    void forgetRowBefore() {
        for (Field& f : m_fields)
            f.lastValid = false;
    }

private:
    static constexpr size_t kDistinct = 64;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    struct Field {
        std::unordered_map<std::string, OutsideValue, Hash, std::equal_to<>> seen;
        // The row before's text, in the buffer the row was read from.
        std::string_view lastBytes;
        bool lastValid = false;
        bool varied = false;
    };
    std::vector<Field> m_fields;
};

// The table's bytes as the reader asks for them, a block at a time: from the whole table in
// memory, or read from the file into one buffer a run of blocks at a time (the blocks of a table
// mostly follow each other in its list), so that the file takes no more memory than the buffer.
// A list that jumps about the file so much that the runs read come to twice the file is served
// from the whole file, read at once.
class TableBytes {
public:
    // The whole table in memory.
    TableBytes(const QByteArray& table, const QString& name)
        : m_name(name), m_whole(&table), m_size(table.size()) {}
    // The open file, read as the blocks are asked for.
    TableBytes(OutsideFile& file, const QString& name) : m_name(name), m_file(&file), m_size(file.size()) {}

    qint64 size() const { return m_size; }
    // The first bytes of the table, as many as a header can take (all of a shorter file).
    QByteArray head() {
        if (m_whole) return *m_whole;
        QByteArray bytes(std::min<qint64>(m_size, 0x10000), Qt::Uninitialized);
        readInto(bytes.data(), 0, bytes.size());
        return bytes;
    }
    // The blocks start at `origin` and take `blockSize` bytes each.
    void setBlocks(qint64 origin, qint64 blockSize) {
        m_origin = origin;
        m_window = std::max<qint64>(blockSize, kWindow / blockSize * blockSize);
    }
    // The bytes [start, start + length) of a block, within size(); valid until the next call.
    const char* block(qint64 start, qint64 length) {
        if (m_whole) return m_whole->constData() + start;
        if (start < m_bufferStart || start + length > m_bufferStart + m_buffer.size()) {
            // The run the block lies in; runs start at whole blocks, so a block never straddles two.
            qint64 from = m_origin + (start - m_origin) / m_window * m_window;
            qint64 want = std::min(m_window, m_size - from);
            if (m_mayReadWhole && m_bytesRead + want > 2 * m_size) {
                from = 0;
                want = m_size;
            }
            m_buffer.resize(want);
            readInto(m_buffer.data(), from, want);
            m_bufferStart = from;
            m_bytesRead += want;
            ++m_reads;
        }
        return m_buffer.constData() + (start - m_bufferStart);
    }
    // Counts the reads of the file, so that a caller tells when bytes it had are gone.
    int reads() const { return m_reads; }
    // Never the whole file at once, however the blocks are asked for: one run at a time.
    void readRunsOnly() { m_mayReadWhole = false; }

private:
    static constexpr qint64 kWindow = 256 * 1024;

    void readInto(char* to, qint64 from, qint64 length) { m_file->read(to, from, length); }

    QString m_name;
    const QByteArray* m_whole = nullptr;
    OutsideFile* m_file = nullptr;
    qint64 m_size = 0;
    qint64 m_origin = 0;
    qint64 m_window = kWindow;
    QByteArray m_buffer;
    qint64 m_bufferStart = 0;
    qint64 m_bytesRead = 0;
    int m_reads = 0;
    bool m_mayReadWhole = true;
};

// Reads the table from `bytes`.
OutsideTable readTable(TableBytes& bytes, MemoBytes& memo, const QString& name,
                       const ParadoxReadOptions& options);

} // namespace

QString ParadoxTable::memoPath(const QString& tablePath) {
    const QFileInfo info(tablePath);
    return findFileNoCase(info.path(), info.completeBaseName() + QStringLiteral(".mb"));
}

OutsideTable ParadoxTable::read(const QString& path, const ParadoxReadOptions& options) {
    // The table file is read a run of blocks at a time into one buffer as the records are
    // decoded (every value is copied out of it), rather than whole into memory; of the memo file
    // only the blocks its memo values lie in.
    OutsideFile file(path);
    TableBytes table(file, path);
    MemoBytes memo(memoPath(path));
    OutsideTable result = readTable(table, memo, path, options);
    // What was read is of one file as it was opened, not of two versions of it.
    file.checkUnchanged();
    memo.checkUnchanged();
    return result;
}

OutsideTable ParadoxTable::readBytes(const QByteArray& table, const QByteArray* memo, const QString& name,
                                     const ParadoxReadOptions& options) {
    TableBytes bytes(table, name);
    MemoBytes memoBytes(memo);
    return readTable(bytes, memoBytes, name, options);
}

namespace {

// Where a field's value lies in a record, and how it reads.
struct Layout {
    int type;
    int offset;
    int size;
    int decimals;
};

// What the header says of reading the records: the code page their texts are in, the fields.
struct TableFormat {
    ParadoxHeader h;
    CodePage cp = CodePage::Cp1251;
    QList<OutsideField> fields;
    std::vector<Layout> layout;
};

TableFormat formatOf(TableBytes& table, const QString& name, const ParadoxReadOptions& options) {
    TableFormat f;
    f.h = ParadoxHeader::parse(table.head(), name);
    // Texts of the ANSI language drivers ("Pdox ANSI Cyrillic": "ancyrr") are in the Windows
    // code page whatever DOS code page the header names; a DOS driver with 866 means cp866.
    f.cp = options.expectedCodePage;
    const bool ansiDriver = f.h.sortOrder.toLower().startsWith("an");
    if (options.codePage)
        f.cp = *options.codePage;
    else if (f.h.codePage == 866 && !ansiDriver)
        f.cp = CodePage::Cp866;
    int offset = 0;
    for (const auto& field : f.h.fields) {
        f.fields.append(OutsideField{decodeText(f.cp, field.name).trimmed(), kindOf(field.type), field.size,
                                     field.decimals, field.type});
        f.layout.push_back(Layout{field.type, offset, field.size, field.decimals});
        offset += field.size;
    }
    table.setBlocks(f.h.headerSize, f.h.blockSize);
    return f;
}

// Decodes the record `rec` into `values`, the nulls of the last row of `table`; `before` holds
// the values of the row before it in the same table, decoded last through `texts` (nullptr for
// none). A memo that cannot be read leaves its cell marked damaged, named with its record.
void decodeRecord(const TableFormat& f, const Reader& reader, TextCells& texts, const char* rec,
                  OutsideValue* values, const OutsideValue* before, OutsideTable& table) {
    for (size_t i = 0; i < f.layout.size(); ++i) {
        const Layout& l = f.layout[i];
        const char* data = rec + l.offset;
        if (l.type == pxfAlpha) {
            texts.put(values[i], before ? before + i : nullptr, qsizetype(i), f.cp, data, l.size);
            continue;
        }
        try {
            reader.put(values[i], l.type, data, l.size, l.decimals);
        } catch (const MemoDamage& damage) {
            const int row = table.rowCount() - 1;
            table.markDamaged(
                row, int(i),
                QStringLiteral("Таблица Paradox %1 повреждена или не читается: запись %2, поле %3: %4")
                    .arg(table.source())
                    .arg(table.recordNumber(row) + 1)
                    .arg(f.fields[qsizetype(i)].name, damage.what));
        }
    }
}

// Walks the list of data blocks from the first on (each block starts with the numbers of the
// next and the previous block and the offset of its last record, negative when it is empty),
// checking it as a sound table's, and gives each record in turn to `onRecord(bytes, offset,
// recordNumber)`: its bytes (valid until the next), where it lies in the file and its physical
// number. `onRead` is told when the bytes of the records given before are gone. The blocks' own
// counts must agree with the header's: a record missing from a block (or one the header does not
// count) is damage, not a smaller table.
template <class OnRecord, class OnRead>
void walkRecords(TableBytes& table, const ParadoxHeader& h, const QString& name, OnRecord&& onRecord,
                 OnRead&& onRead) {
    int reads = table.reads();
    std::vector<bool> seen(static_cast<size_t>(h.fileBlocks) + 1, false);
    int recordNumber = 0;
    for (int block = h.firstBlock; block != 0;) {
        if (block > h.fileBlocks)
            paradoxDamaged(name, QStringLiteral("ссылка на блок %1 за концом файла").arg(block));
        if (seen[static_cast<size_t>(block)])
            paradoxDamaged(name, QStringLiteral("блоки данных замкнуты в кольцо"));
        seen[static_cast<size_t>(block)] = true;
        const qint64 start = h.headerSize + qint64(block - 1) * h.blockSize;
        if (start + 6 > table.size())
            paradoxDamaged(name, QStringLiteral("ссылка на блок %1 за концом файла").arg(block));
        // The block's header, then its records: the whole block as far as the file holds it.
        const char* blockBytes = table.block(start, std::min(h.blockSize, table.size() - start));
        if (table.reads() != reads) {
            reads = table.reads();
            onRead();
        }
        const auto* bh = reinterpret_cast<const uchar*>(blockBytes);
        const int next = qFromLittleEndian<quint16>(bh);
        const int lastOffset = qFromLittleEndian<qint16>(bh + 4);
        if (lastOffset >= 0) {
            if (lastOffset % h.recordSize != 0 || 6 + qint64(lastOffset) + h.recordSize > h.blockSize)
                paradoxDamaged(name, QStringLiteral("неверный заголовок блока %1").arg(block));
            if (start + 6 + qint64(lastOffset) + h.recordSize > table.size())
                paradoxDamaged(name, QStringLiteral("блок %1 выходит за конец файла").arg(block));
            const int count = lastOffset / h.recordSize + 1;
            for (int r = 0; r < count; ++r, ++recordNumber) {
                const qint64 at = 6 + qint64(r) * h.recordSize;
                onRecord(blockBytes + at, start + at, recordNumber);
            }
        }
        block = next;
    }
    if (recordNumber != h.recordCount)
        paradoxDamaged(name, QStringLiteral("число записей в заголовке (%1) не совпадает с числом записей в "
                                            "блоках данных (%2)")
                                 .arg(h.recordCount)
                                 .arg(recordNumber));
}

// The fields of the primary key, in order (none for a table without a key).
QList<int> keyOf(const ParadoxHeader& h) {
    QList<int> key;
    for (int i = 0; i < h.keyFields; ++i)
        key.append(i);
    return key;
}

OutsideTable readTable(TableBytes& table, MemoBytes& memo, const QString& name,
                       const ParadoxReadOptions& options) {
    const TableFormat f = formatOf(table, name, options);
    OutsideTable result(name, f.fields);
    // Room for the rows the header counts, made at once (no more than the file's blocks can hold:
    // a damaged count is found below, not believed here).
    if (f.h.recordSize > 0)
        result.reserveRows(
            static_cast<int>(std::min<qint64>(f.h.recordCount, table.size() / f.h.recordSize)));
    const Reader reader(name, f.cp, &memo);
    TextCells texts(f.fields.size());
    walkRecords(
        table, f.h, name,
        [&](const char* rec, qint64, int recordNumber) {
            OutsideValue* values = result.appendEmptyRow(recordNumber);
            const OutsideValue* before =
                recordNumber > 0 && !f.layout.empty() ? &result.value(recordNumber - 1, 0) : nullptr;
            decodeRecord(f, reader, texts, rec, values, before, result);
        },
        [&] { texts.forgetRowBefore(); });
    if (f.h.keyFields > 0) result.sortBy(keyOf(f.h));
    return result;
}

} // namespace

struct ParadoxTableParts::Data {
    std::optional<OutsideFile> file;
    std::optional<TableBytes> bytes;
    MemoBytes memo;
    TableFormat format;
    std::optional<Reader> reader;
    std::optional<TextCells> texts;
    OutsideTable shape;
    // Where each record lies in the file, by its physical number.
    std::vector<qint64> where;
    // A hash of each record's bytes as they were found, by its physical number: a record read
    // again with other bytes is of a file rewritten since, whatever its size and time say.
    std::vector<size_t> hashes;
    // The physical number of each row, for a keyed table whose records are out of key order
    // (empty when the rows follow the records).
    std::vector<int> order;
};

ParadoxTableParts::ParadoxTableParts(const QString& path, const ParadoxReadOptions& options,
                                     const QString& name)
    : d(std::make_unique<Data>()) {
    const QString shown = name.isEmpty() ? path : name;
    d->file.emplace(path);
    d->bytes.emplace(*d->file, shown);
    d->bytes->readRunsOnly();
    d->memo = MemoBytes(ParadoxTable::memoPath(path));
    d->format = formatOf(*d->bytes, shown, options);
    const TableFormat& f = d->format;
    d->shape = OutsideTable(shown, f.fields);
    d->reader.emplace(shown, f.cp, &d->memo);
    d->texts.emplace(f.fields.size());
    // The walk finds where each record lies; a keyed table's key values are read on the way, to
    // number the rows in key order as read() does.
    const bool keyed = f.h.keyFields > 0;
    std::vector<OutsideValue> keys;
    if (f.h.recordSize > 0)
        d->where.reserve(
            static_cast<size_t>(std::min<qint64>(f.h.recordCount, d->bytes->size() / f.h.recordSize)));
    d->hashes.reserve(d->where.capacity());
    walkRecords(
        *d->bytes, f.h, shown,
        [&](const char* rec, qint64 offset, int) {
            d->where.push_back(offset);
            d->hashes.push_back(qHashBits(rec, size_t(f.h.recordSize)));
            for (int i = 0; keyed && i < f.h.keyFields; ++i) {
                const Layout& l = f.layout[static_cast<size_t>(i)];
                OutsideValue& v = keys.emplace_back();
                if (l.type == pxfAlpha)
                    v = alphaOf(f.cp, rec + l.offset, alphaLength(rec + l.offset, l.size));
                else
                    d->reader->put(v, l.type, rec + l.offset, l.size, l.decimals);
            }
        },
        [] {});
    d->file->checkUnchanged();
    if (keyed) {
        const size_t width = static_cast<size_t>(f.h.keyFields);
        const auto before = [&](size_t a, size_t b) {
            for (size_t i = 0; i < width; ++i) {
                const int c = compareOutsideValues(keys[a * width + i], keys[b * width + i]);
                if (c != 0) return c < 0;
            }
            return false;
        };
        const size_t count = d->where.size();
        bool ordered = true;
        for (size_t r = 1; ordered && r < count; ++r)
            ordered = !before(r, r - 1);
        if (!ordered) {
            std::vector<size_t> order(count);
            for (size_t i = 0; i < count; ++i)
                order[i] = i;
            std::stable_sort(order.begin(), order.end(), before);
            d->order.reserve(count);
            for (size_t i : order)
                d->order.push_back(static_cast<int>(i));
        }
    }
}

ParadoxTableParts::~ParadoxTableParts() = default;

void ParadoxTableParts::checkUnchanged() const {
    d->file->checkUnchanged();
    d->memo.checkUnchanged();
}

bool ParadoxTableParts::changed() const {
    const bool table = d->file->changed();
    return d->memo.changed() || table;
}

const OutsideTable& ParadoxTableParts::shape() const {
    return d->shape;
}

int ParadoxTableParts::rowCount() const {
    return static_cast<int>(d->where.size());
}

int ParadoxTableParts::recordNumber(int row) const {
    return d->order.empty() ? row : d->order.at(static_cast<size_t>(row));
}

OutsideTable ParadoxTableParts::rows(const std::vector<int>& rows) {
    OutsideTable part = d->shape;
    part.reserveRows(static_cast<int>(rows.size()));
    const TableFormat& f = d->format;
    TableBytes& bytes = *d->bytes;
    TextCells& texts = *d->texts;
    // The row before is the one decoded last through `texts`, unless its bytes were read over.
    int reads = bytes.reads();
    bool first = true;
    for (const int row : rows) {
        const int record = recordNumber(row);
        const char* rec = bytes.block(d->where.at(static_cast<size_t>(record)), f.h.recordSize);
        if (qHashBits(rec, size_t(f.h.recordSize)) != d->hashes[static_cast<size_t>(record)])
            throw OutsideFileChanged(
                QStringLiteral("Файл %1 изменился во время загрузки").arg(d->file->path()));
        if (bytes.reads() != reads) {
            reads = bytes.reads();
            texts.forgetRowBefore();
        }
        OutsideValue* values = part.appendEmptyRow(record);
        const OutsideValue* before =
            first || f.layout.empty() ? nullptr : &part.value(part.rowCount() - 2, 0);
        decodeRecord(f, *d->reader, texts, rec, values, before, part);
        first = false;
    }
    return part;
}

void ParadoxTableParts::forEachPart(const std::function<void(const OutsideTable&, int)>& visit,
                                    int rowsAPart) {
    const int count = rowCount();
    std::vector<int> rows;
    for (int first = 0; first < count; first += rowsAPart) {
        const int n = std::min(rowsAPart, count - first);
        rows.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            rows[static_cast<size_t>(i)] = first + i;
        visit(this->rows(rows), first);
    }
    // The rows walked are of one file as it was opened, not of two versions of it.
    checkUnchanged();
}

void ParadoxTable::write(const QString& path, const QList<ParadoxFieldSpec>& fields,
                         const std::vector<std::vector<OutsideValue>>& rows,
                         const ParadoxWriteOptions& options) {
    ParadoxWriter::write(path, fields, rows, options);
}

} // namespace orv
