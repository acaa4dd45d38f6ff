#include "platform/paradox/ParadoxTable.h"

#include "platform/dbf/FileLookup.h"

// pxlib's header declares its C functions without extern "C".
extern "C" {
#include <paradox.h>
}

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace orv {
namespace {

// pxlib counts dates in days from 1 January of year 1 (day 1); QDate counts Julian days.
constexpr qint64 kJulianOffset = 1721425;
constexpr qint64 kMsPerDay = 86400000;
// No single allocation of pxlib may pass this: a damaged header must not claim gigabytes.
constexpr size_t kAllocLimit = size_t(64) << 20;

struct PxContext {
    QString firstError;
};

void onPxError(pxdoc_t*, int type, const char* msg, void* data) {
    if (type == PX_Warning || !data) return;
    auto* ctx = static_cast<PxContext*>(data);
    if (ctx->firstError.isEmpty()) ctx->firstError = QString::fromLocal8Bit(msg ? msg : "").trimmed();
}

void* pxAlloc(pxdoc_t*, size_t size, const char*) { return size > kAllocLimit ? nullptr : std::malloc(size); }
void* pxRealloc(pxdoc_t*, void* mem, size_t size, const char*) {
    return size > kAllocLimit ? nullptr : std::realloc(mem, size);
}
void pxFree(pxdoc_t*, void* mem) { std::free(mem); }

void bootOnce() {
    static std::once_flag flag;
    std::call_once(flag, [] { PX_boot(); });
}

// One pxlib document with our error handler and allocator; closed on every exit.
class PxDoc {
public:
    explicit PxDoc(QString name) : m_name(std::move(name)) {
        bootOnce();
        m_doc = PX_new3(onPxError, pxAlloc, pxRealloc, pxFree, &m_ctx);
        if (!m_doc) fail(QStringLiteral("не удается создать документ pxlib"));
    }
    ~PxDoc() {
        close();
        if (m_doc) PX_delete(m_doc);
        if (m_fp) std::fclose(m_fp);
    }
    PxDoc(const PxDoc&) = delete;
    PxDoc& operator=(const PxDoc&) = delete;

    pxdoc_t* get() const { return m_doc; }
    void close() {
        if (m_doc && !m_closed) PX_close(m_doc);
        m_closed = true;
    }
    void setFp(FILE* fp) { m_fp = fp; }

    [[noreturn]] void fail(const QString& what) const {
        QString text = QStringLiteral("Таблица Paradox %1 повреждена или не читается: %2").arg(m_name, what);
        if (!m_ctx.firstError.isEmpty()) text += QStringLiteral(" (%1)").arg(m_ctx.firstError);
        throw OutsideTableError(text);
    }

private:
    QString m_name;
    PxContext m_ctx;
    pxdoc_t* m_doc = nullptr;
    bool m_closed = false;
    FILE* m_fp = nullptr;
};

[[noreturn]] void damaged(const QString& name, const QString& what) {
    throw OutsideTableError(QStringLiteral("Таблица Paradox %1 повреждена или не читается: %2").arg(name, what));
}

// The size a field of a Paradox type must have; 0 when any size from 1 up goes.
int fixedSize(int type) {
    switch (type) {
    case pxfDate: case pxfLong: case pxfTime: case pxfAutoInc: return 4;
    case pxfShort: return 2;
    case pxfCurrency: case pxfNumber: case pxfTimestamp: return 8;
    case pxfLogical: return 1;
    case pxfBCD: return 17;
    default: return 0;
    }
}

bool knownType(int type) {
    switch (type) {
    case pxfAlpha: case pxfDate: case pxfShort: case pxfLong: case pxfCurrency: case pxfNumber:
    case pxfLogical: case pxfMemoBLOb: case pxfBLOb: case pxfFmtMemoBLOb: case pxfOLE: case pxfGraphic:
    case pxfTime: case pxfTimestamp: case pxfAutoInc: case pxfBCD: case pxfBytes:
        return true;
    default:
        return false;
    }
}

bool isBlob(int type) {
    return type == pxfMemoBLOb || type == pxfBLOb || type == pxfFmtMemoBLOb || type == pxfOLE || type == pxfGraphic;
}

struct HeaderFacts {
    int codePage = 0;
    int keyFields = 0;
};

// Checks the header before pxlib sees it, so that a damaged file is refused with a clear
// message instead of sending pxlib past its buffers or into huge allocations.
HeaderFacts checkHeader(const QByteArray& data, const QString& name) {
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const qint64 size = data.size();
    if (size < 0x58) damaged(name, QStringLiteral("заголовок обрезан"));
    const int recordSize = qFromLittleEndian<quint16>(p + 0x00);
    const int headerSize = qFromLittleEndian<quint16>(p + 0x02);
    const int fileType = p[0x04];
    const int maxTableSize = p[0x05];
    const quint32 numRecords = qFromLittleEndian<quint32>(p + 0x06);
    const int fileBlocks = qFromLittleEndian<quint16>(p + 0x0C);
    const int numFields = qFromLittleEndian<quint16>(p + 0x21);
    const int keyFields = qFromLittleEndian<quint16>(p + 0x23);
    const int version = p[0x39];
    if (fileType != pxfFileTypIndexDB && fileType != pxfFileTypNonIndexDB)
        damaged(name, QStringLiteral("это не файл таблицы"));
    if (headerSize < 0x58 || headerSize > size)
        damaged(name, QStringLiteral("неверная длина заголовка"));
    if (maxTableSize != 1 && maxTableSize != 2 && maxTableSize != 3 && maxTableSize != 4 && maxTableSize != 8 &&
        maxTableSize != 16 && maxTableSize != 32)
        damaged(name, QStringLiteral("неверный размер блока"));
    const qint64 blockSize = qint64(maxTableSize) * 0x400;
    if (recordSize < 1 || recordSize > blockSize - 6) damaged(name, QStringLiteral("неверная длина записи"));
    if (numFields < 1 || numFields > 255 || keyFields > numFields)
        damaged(name, QStringLiteral("неверное число полей"));
    const bool extended = version >= 5;
    const int infoStart = extended ? 0x78 : 0x58;
    // Field types and sizes, then the table name pointer and one pointer per field name.
    if (infoStart + qint64(numFields) * 2 + 4 + qint64(numFields) * 4 > headerSize)
        damaged(name, QStringLiteral("описания полей выходят за пределы заголовка"));
    int sum = 0;
    for (int i = 0; i < numFields; ++i) {
        const int type = p[infoStart + 2 * i];
        const int len = p[infoStart + 2 * i + 1];
        if (!knownType(type)) damaged(name, QStringLiteral("неизвестный тип поля %1").arg(type));
        const int fixed = fixedSize(type);
        if (len < 1 || (fixed && len != fixed) || (isBlob(type) && len < 11))
            damaged(name, QStringLiteral("неверная длина поля %1").arg(i + 1));
        sum += len;
    }
    if (sum != recordSize) damaged(name, QStringLiteral("сумма длин полей не равна длине записи"));
    // Field names are NUL-terminated texts after the table name; all must end inside the header.
    int nul = 0;
    for (qint64 i = infoStart + qint64(numFields) * 6 + 4; i < headerSize; ++i) {
        if (p[i] == 0) ++nul;
    }
    if (nul < numFields + 1) damaged(name, QStringLiteral("имена полей выходят за пределы заголовка"));
    const qint64 dataSize = size - headerSize;
    if (qint64(fileBlocks) * blockSize > dataSize) damaged(name, QStringLiteral("файл короче, чем указано в заголовке"));
    if (qint64(numRecords) > qint64(fileBlocks) * ((blockSize - 6) / recordSize))
        damaged(name, QStringLiteral("число записей в заголовке (%1) больше, чем помещается в файле").arg(numRecords));
    HeaderFacts facts;
    facts.keyFields = fileType == pxfFileTypIndexDB ? keyFields : 0;
    if (extended && headerSize >= 0x6C) facts.codePage = qFromLittleEndian<quint16>(p + 0x6A);
    return facts;
}

OutsideFieldKind kindOf(int type) {
    switch (type) {
    case pxfAlpha: return OutsideFieldKind::Text;
    case pxfDate: return OutsideFieldKind::Date;
    case pxfShort: case pxfLong: case pxfAutoInc: return OutsideFieldKind::Integer;
    case pxfCurrency: case pxfNumber: return OutsideFieldKind::Float;
    case pxfBCD: return OutsideFieldKind::Number;
    case pxfLogical: return OutsideFieldKind::Logical;
    case pxfMemoBLOb: case pxfFmtMemoBLOb: return OutsideFieldKind::Memo;
    case pxfTime: return OutsideFieldKind::Time;
    case pxfTimestamp: return OutsideFieldKind::Timestamp;
    default: return OutsideFieldKind::Binary;
    }
}

QString trimRight(QString s) {
    qsizetype n = s.size();
    while (n > 0 && (s[n - 1] == QLatin1Char(' ') || s[n - 1].unicode() == 0)) --n;
    s.truncate(n);
    return s;
}

QDate dateOfDays(qint64 days) { return QDate::fromJulianDay(days + kJulianOffset); }

bool allZero(const char* data, int len) {
    for (int i = 0; i < len; ++i) {
        if (data[i] != 0) return false;
    }
    return true;
}

// Paradox keeps whole numbers big-endian with the sign bit inverted, so that their bytes sort
// as the numbers do; all bytes zero is null.
std::optional<qint64> longOf(const char* data, int len) {
    if (len != 2 && len != 4) return std::nullopt;
    if (allZero(data, len)) return std::nullopt;
    quint32 u = 0;
    for (int i = 0; i < len; ++i) u = (u << 8) | static_cast<uchar>(data[i]);
    if (len == 2) return qint64(static_cast<qint16>(static_cast<quint16>(u ^ 0x8000u)));
    return qint64(static_cast<qint32>(u ^ 0x80000000u));
}

// Doubles likewise: a positive one has its sign bit set, a negative one all its bits inverted.
std::optional<double> doubleOf(const char* data, int len) {
    if (len != 8 || allZero(data, len)) return std::nullopt;
    quint64 u = 0;
    for (int i = 0; i < 8; ++i) u = (u << 8) | static_cast<uchar>(data[i]);
    u = (u & 0x8000000000000000ull) ? (u ^ 0x8000000000000000ull) : ~u;
    double v = 0;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

class Reader {
public:
    Reader(PxDoc& doc, CodePage cp, const QByteArray* mb) : m_doc(doc), m_cp(cp), m_mb(mb) {}

    // A memo field: its first len-10 bytes hold the start of the text; then the offset of the
    // text in the .mb file (low byte: slot in a block of small texts, 0xFF for a block of its
    // own), its length and a modification number. A text that fits the record is not in the file.
    QByteArray memo(const char* data, int len) const {
        const int inlineSize = len - 10;
        const auto* tail = reinterpret_cast<const uchar*>(data + inlineSize);
        const quint32 offset = qFromLittleEndian<quint32>(tail);
        const qint64 size = qFromLittleEndian<quint32>(tail + 4);
        if (size == 0) return {};
        if (size <= inlineSize) return QByteArray(data, static_cast<qsizetype>(size));
        if (!m_mb) m_doc.fail(QStringLiteral("нет файла memo (.mb)"));
        const auto* mb = reinterpret_cast<const uchar*>(m_mb->constData());
        const qint64 mbSize = m_mb->size();
        const qint64 block = offset & 0xFFFFFF00u;
        const int slot = static_cast<int>(offset & 0xFFu);
        if (block == 0 || block + 12 > mbSize) m_doc.fail(QStringLiteral("ссылка на memo за концом файла memo"));
        qint64 start = 0;
        if (slot == 0xFF) {
            if (mb[block] != 2) m_doc.fail(QStringLiteral("неверный блок memo"));
            start = block + 9;
        } else {
            const qint64 entry = block + 12 + qint64(slot) * 5;
            if (mb[block] != 3 || entry + 5 > mbSize || slot >= 64)
                m_doc.fail(QStringLiteral("неверный блок memo"));
            start = block + qint64(mb[entry]) * 16;
        }
        if (start + size > mbSize) m_doc.fail(QStringLiteral("memo выходит за конец файла memo"));
        return QByteArray(reinterpret_cast<const char*>(mb + start), static_cast<qsizetype>(size));
    }

    OutsideValue cell(int type, char* data, int len) {
        pxdoc_t* d = m_doc.get();
        switch (type) {
        case pxfAlpha: {
            int n = 0;
            while (n < len && data[n] != 0) ++n;
            QString t = trimRight(decodeText(m_cp, data, n));
            if (t.isEmpty()) return {};
            return t;
        }
        case pxfDate: {
            const auto v = longOf(data, len);
            if (!v) return {};
            const QDate date = dateOfDays(*v);
            if (!date.isValid() || date.year() < 1) return {};
            return date;
        }
        case pxfShort:
        case pxfLong:
        case pxfAutoInc: {
            const auto v = longOf(data, len);
            if (!v) return {};
            return qint64(*v);
        }
        case pxfCurrency:
        case pxfNumber: {
            const auto v = doubleOf(data, len);
            if (!v || !std::isfinite(*v)) return {};
            return *v;
        }
        case pxfLogical: {
            const auto b = static_cast<uchar>(data[0]);
            if (b == 0) return {};
            return (b & 0x7F) != 0;
        }
        case pxfTime: {
            const auto v = longOf(data, len);
            if (!v || *v < 0 || *v >= kMsPerDay) return {};
            return QTime::fromMSecsSinceStartOfDay(static_cast<int>(*v));
        }
        case pxfTimestamp: {
            const auto v = doubleOf(data, len);
            if (!v || !std::isfinite(*v) || *v < 0 || *v > 4e14) return {};
            const auto ms = static_cast<qint64>(*v);
            const QDate date = dateOfDays(ms / kMsPerDay);
            if (!date.isValid() || date.year() < 1) return {};
            return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms % kMsPerDay)));
        }
        case pxfBCD: {
            char* v = nullptr;
            const int r = PX_get_data_bcd(d, reinterpret_cast<unsigned char*>(data), len, &v);
            if (r <= 0 || !v) return {};
            const QString text = QString::fromLatin1(v);
            d->free(d, v);
            if (auto dec = Decimal::tryParse(text)) return *dec;
            return text;
        }
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb: {
            const QByteArray bytes = memo(data, len);
            int n = static_cast<int>(bytes.size());
            while (n > 0 && bytes[n - 1] == 0) --n;
            if (n == 0) return {};
            return decodeText(m_cp, bytes.constData(), n);
        }
        default:
            return {};
        }
    }

private:
    PxDoc& m_doc;
    CodePage m_cp;
    const QByteArray* m_mb;
};

FILE* memoryFile(const QByteArray& bytes) {
    // fmemopen refuses a zero size; an empty file is refused by the header check before this.
    return fmemopen(const_cast<char*>(bytes.constData()), static_cast<size_t>(std::max<qsizetype>(bytes.size(), 1)), "rb");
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

} // namespace

QString ParadoxTable::memoPath(const QString& tablePath) {
    const QFileInfo info(tablePath);
    return findFileNoCase(info.path(), info.completeBaseName() + QStringLiteral(".mb"));
}

OutsideTable ParadoxTable::read(const QString& path, const ParadoxReadOptions& options) {
    const QByteArray table = readWhole(path);
    std::optional<QByteArray> memo;
    const QString mp = memoPath(path);
    if (!mp.isEmpty()) memo = readWhole(mp);
    return readBytes(table, memo ? &*memo : nullptr, path, options);
}

OutsideTable ParadoxTable::readBytes(const QByteArray& table, const QByteArray* memo, const QString& name,
                                     const ParadoxReadOptions& options) {
    const HeaderFacts facts = checkHeader(table, name);
    CodePage cp = CodePage::Cp1251;
    if (options.codePage) cp = *options.codePage;
    else if (auto c = codePageOfNumber(facts.codePage)) cp = *c;

    PxDoc doc(name);
    FILE* fp = memoryFile(table);
    if (!fp) doc.fail(QStringLiteral("нет памяти"));
    doc.setFp(fp);
    if (PX_open_fp(doc.get(), fp) < 0) doc.fail(QStringLiteral("не открывается"));

    const int numFields = PX_get_num_fields(doc.get());
    const int numRecords = PX_get_num_records(doc.get());
    const int recordSize = PX_get_recordsize(doc.get());
    pxfield_t* pf = PX_get_fields(doc.get());
    if (numFields < 1 || numRecords < 0 || recordSize < 1 || !pf) doc.fail(QStringLiteral("неверный заголовок"));

    QList<OutsideField> fields;
    std::vector<int> offsets;
    int offset = 0;
    for (int i = 0; i < numFields; ++i) {
        const char* raw = pf[i].px_fname ? pf[i].px_fname : "";
        const int type = static_cast<uchar>(pf[i].px_ftype);
        fields.append(OutsideField{decodeText(cp, raw, static_cast<qsizetype>(std::strlen(raw))).trimmed(), kindOf(type),
                                   pf[i].px_flen, pf[i].px_fdc, type});
        offsets.push_back(offset);
        offset += pf[i].px_flen;
    }
    if (offset != recordSize) doc.fail(QStringLiteral("сумма длин полей не равна длине записи"));

    OutsideTable result(name, fields);
    Reader reader(doc, cp, memo);
    QByteArray buffer(recordSize, '\0');
    for (int r = 0; r < numRecords; ++r) {
        int deleted = 0;
        pxdatablockinfo_t info;
        if (!PX_get_record2(doc.get(), r, buffer.data(), &deleted, &info))
            doc.fail(QStringLiteral("не читается запись %1").arg(r + 1));
        if (deleted) continue;
        std::vector<OutsideValue> values;
        values.reserve(static_cast<size_t>(numFields));
        for (int i = 0; i < numFields; ++i)
            values.push_back(reader.cell(fields[i].nativeType, buffer.data() + offsets[static_cast<size_t>(i)],
                                         fields[i].width));
        result.appendRow(std::move(values), r);
    }
    if (facts.keyFields > 0) {
        QList<int> key;
        for (int i = 0; i < facts.keyFields; ++i) key.append(i);
        result.sortBy(key);
    }
    return result;
}

namespace {

struct TypeInfo {
    char type;
    int size;
};

TypeInfo typeInfo(const ParadoxFieldSpec& f, const QString& path) {
    const auto bad = [&]() -> TypeInfo {
        throw OutsideTableError(QStringLiteral("Неверное описание таблицы %1: поле %2").arg(path, f.name));
    };
    switch (f.type) {
    case ParadoxFieldType::Alpha: return f.size >= 1 && f.size <= 255 ? TypeInfo{pxfAlpha, f.size} : bad();
    case ParadoxFieldType::Memo: return f.size >= 1 && f.size <= 240 ? TypeInfo{pxfMemoBLOb, f.size + 10} : bad();
    case ParadoxFieldType::Date: return {pxfDate, 4};
    case ParadoxFieldType::Short: return {pxfShort, 2};
    case ParadoxFieldType::Long: return {pxfLong, 4};
    case ParadoxFieldType::AutoInc: return {pxfAutoInc, 4};
    case ParadoxFieldType::Currency: return {pxfCurrency, 8};
    case ParadoxFieldType::Number: return {pxfNumber, 8};
    case ParadoxFieldType::Logical: return {pxfLogical, 1};
    case ParadoxFieldType::Time: return {pxfTime, 4};
    case ParadoxFieldType::Timestamp: return {pxfTimestamp, 8};
    }
    return bad();
}

std::optional<double> asDouble(const OutsideValue& v) {
    if (auto d = std::get_if<Decimal>(&v)) return d->toDouble();
    if (auto i = std::get_if<qint64>(&v)) return static_cast<double>(*i);
    if (auto x = std::get_if<double>(&v)) return *x;
    return std::nullopt;
}

std::optional<qint64> asInteger(const OutsideValue& v) {
    if (auto i = std::get_if<qint64>(&v)) return *i;
    if (auto d = std::get_if<Decimal>(&v)) return d->truncated();
    if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return std::nullopt;
}

void patchCodePage(const QString& path, CodePage cp) {
    QFile file(path);
    QByteArray cpBytes(2, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(codePageNumber(cp)), cpBytes.data());
    if (!file.open(QIODevice::ReadWrite) || file.size() < 0x78 || !file.seek(0x6A) || file.write(cpBytes) != 2)
        throw OutsideTableError(QStringLiteral("Не удается записать файл %1: %2").arg(path, file.errorString()));
}

} // namespace

void ParadoxTable::write(const QString& path, const QList<ParadoxFieldSpec>& fields,
                         const std::vector<std::vector<OutsideValue>>& rows, const ParadoxWriteOptions& options) {
    if (fields.isEmpty() || fields.size() > 255 || options.primaryKeyFields < 0 ||
        options.primaryKeyFields > fields.size())
        throw OutsideTableError(QStringLiteral("Неверное описание таблицы %1").arg(path));
    const CodePage cp = options.codePage;
    std::vector<QByteArray> names;
    std::vector<pxfield_t> pxFields;
    std::vector<TypeInfo> types;
    bool hasMemo = false;
    for (const auto& f : fields) {
        const QByteArray name = encodeText(cp, f.name);
        if (name.isEmpty() || name.size() > 25)
            throw OutsideTableError(QStringLiteral("Неверное описание таблицы %1: имя поля \"%2\"").arg(path, f.name));
        names.push_back(name);
        types.push_back(typeInfo(f, path));
        hasMemo = hasMemo || f.type == ParadoxFieldType::Memo;
    }
    // pxlib takes ownership of the field list and frees it with its own allocator.
    PxDoc doc(path);
    pxdoc_t* d = doc.get();
    auto* list = static_cast<pxfield_t*>(d->malloc(d, sizeof(pxfield_t) * static_cast<size_t>(fields.size()), "fields"));
    if (!list) doc.fail(QStringLiteral("нет памяти"));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QByteArray& n = names[static_cast<size_t>(i)];
        list[i].px_fname = static_cast<char*>(d->malloc(d, static_cast<size_t>(n.size()) + 1, "name"));
        std::memcpy(list[i].px_fname, n.constData(), static_cast<size_t>(n.size()) + 1);
        list[i].px_ftype = types[static_cast<size_t>(i)].type;
        list[i].px_flen = types[static_cast<size_t>(i)].size;
        list[i].px_fdc = 0;
    }
    QFile::remove(path);
    const QByteArray localPath = QFile::encodeName(path);
    if (PX_create_file(d, list, static_cast<int>(fields.size()), localPath.constData(),
                       options.primaryKeyFields > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) < 0)
        doc.fail(QStringLiteral("не создается файл"));
    if (options.primaryKeyFields > 0) PX_set_value(d, "numprimkeys", static_cast<float>(options.primaryKeyFields));
    PX_set_value(d, "codepage", static_cast<float>(codePageNumber(cp)));

    pxblob_t* blob = nullptr;
    if (hasMemo) {
        const QFileInfo info(path);
        QString mp = memoPath(path);
        if (mp.isEmpty()) {
            const bool upper = info.suffix() == info.suffix().toUpper();
            mp = info.path() + QLatin1Char('/') + info.completeBaseName() + (upper ? QStringLiteral(".MB") : QStringLiteral(".mb"));
        }
        QFile::remove(mp);
        blob = PX_new_blob(d);
        if (!blob || PX_create_blob_file(blob, QFile::encodeName(mp).constData()) < 0)
            doc.fail(QStringLiteral("не создается файл memo"));
        d->px_blob = blob;
    }

    const int recordSize = PX_get_recordsize(d);
    QByteArray buffer(recordSize, '\0');
    for (const auto& row : rows) {
        buffer.fill('\0');
        int offset = 0;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const TypeInfo t = types[static_cast<size_t>(i)];
            char* at = buffer.data() + offset;
            offset += t.size;
            if (static_cast<size_t>(i) >= row.size()) continue;
            const OutsideValue& v = row[static_cast<size_t>(i)];
            if (std::holds_alternative<std::monostate>(v)) continue;
            const auto wrong = [&] {
                doc.fail(QStringLiteral("значение неподходящего типа для поля %1").arg(fields[i].name));
            };
            switch (t.type) {
            case pxfAlpha: {
                const QString* s = std::get_if<QString>(&v);
                if (!s) wrong();
                const QByteArray bytes = encodeText(cp, *s).left(t.size);
                std::memcpy(at, bytes.constData(), static_cast<size_t>(bytes.size()));
                break;
            }
            case pxfMemoBLOb: {
                const QString* s = std::get_if<QString>(&v);
                if (!s) wrong();
                QByteArray bytes = encodeText(cp, *s);
                if (bytes.isEmpty()) break;
                if (PX_put_data_blob(d, at, t.size, bytes.data(), static_cast<int>(bytes.size())) < 0)
                    doc.fail(QStringLiteral("не записывается memo"));
                break;
            }
            case pxfDate: {
                QDate date;
                if (auto x = std::get_if<QDate>(&v)) date = *x;
                else if (auto x = std::get_if<QDateTime>(&v)) date = x->date();
                else wrong();
                if (date.isValid()) PX_put_data_long(d, at, 4, static_cast<int>(date.toJulianDay() - kJulianOffset));
                break;
            }
            case pxfTime: {
                const QTime* x = std::get_if<QTime>(&v);
                if (!x) wrong();
                PX_put_data_long(d, at, 4, x->msecsSinceStartOfDay());
                break;
            }
            case pxfTimestamp: {
                QDateTime dt;
                if (auto x = std::get_if<QDateTime>(&v)) dt = *x;
                else if (auto x = std::get_if<QDate>(&v)) dt = QDateTime(*x, QTime(0, 0));
                else wrong();
                const double ms = static_cast<double>((dt.date().toJulianDay() - kJulianOffset) * kMsPerDay +
                                                      dt.time().msecsSinceStartOfDay());
                PX_put_data_double(d, at, 8, ms);
                break;
            }
            case pxfShort: {
                auto x = asInteger(v);
                if (!x || *x < -32767 || *x > 32767) wrong();
                PX_put_data_short(d, at, 2, static_cast<short>(*x));
                break;
            }
            case pxfLong:
            case pxfAutoInc: {
                auto x = asInteger(v);
                if (!x || *x < -2147483647LL || *x > 2147483647LL) wrong();
                PX_put_data_long(d, at, 4, static_cast<int>(*x));
                break;
            }
            case pxfCurrency:
            case pxfNumber: {
                auto x = asDouble(v);
                if (!x) wrong();
                PX_put_data_double(d, at, 8, *x);
                break;
            }
            case pxfLogical: {
                const bool* b = std::get_if<bool>(&v);
                if (!b) wrong();
                PX_put_data_byte(d, at, 1, *b ? 1 : 0);
                break;
            }
            default:
                break;
            }
        }
        if (PX_put_record(d, buffer.data()) < 0) doc.fail(QStringLiteral("не записывается запись"));
    }
    doc.close();
    patchCodePage(path, cp);
}

} // namespace orv
