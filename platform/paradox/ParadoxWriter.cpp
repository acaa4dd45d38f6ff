/*
 * Writes a new Paradox table through pxlib and then rewrites its header so that the same rows
 * always give the same bytes. write() runs writeUnguarded and, on any exception, removes the table
 * and its memo file before rethrowing. writeUnguarded checks the field list and hands pxlib a
 * field array made with pxlib's own allocator. It then creates the .db file, plus a .mb file when
 * a field is Memo, and packs each row into a zeroed record buffer one field at a time. Once the
 * document is closed, patchHeader clears the header bytes that belong to the writing process and
 * sets the code page, name and language driver. PxDoc links the pxlib document to an error
 * context, so the first pxlib error is added to the message that is thrown.
 */
#include "platform/paradox/ParadoxWriter.h"

#include "platform/paradox/ParadoxHeader.h"

// pxlib's header declares its C functions without extern "C".
extern "C" {
#include <paradox.h>
}

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace orv {
namespace {

// No single allocation of pxlib may pass this.
constexpr size_t kAllocLimit = size_t(64) << 20;

// Keeps the first error pxlib reports for one document. Later errors are ignored, so the message
// names the cause rather than what followed from it.
struct PxContext {
    QString firstError;
};

// Warnings are dropped, and nothing is kept without a context. A null message records empty text,
// which leaves room for a later error to be kept instead.
void onPxError(pxdoc_t*, int type, const char* msg, void* data) {
    if (type == PX_Warning || !data) return;
    auto* ctx = static_cast<PxContext*>(data);
    if (ctx->firstError.isEmpty()) ctx->firstError = QString::fromLocal8Bit(msg ? msg : "").trimmed();
}

// Zeroed: pxlib writes some of the blocks it allocates without setting every byte (one byte of
// the header's), and a table written twice is then not the same file twice.
void* pxAlloc(pxdoc_t*, size_t size, const char*) {
    // Any request above kAllocLimit (64 MiB) is refused with null, as if memory had run out.
    return size > kAllocLimit ? nullptr : std::calloc(1, size);
}
void* pxRealloc(pxdoc_t*, void* mem, size_t size, const char*) {
    // Uses the same limit as pxAlloc. The grown part of a block is not zeroed, and a refused block
    // is left untouched because realloc is never called for it.
    return size > kAllocLimit ? nullptr : std::realloc(mem, size);
}
void pxFree(pxdoc_t*, void* mem) {
    std::free(mem);
}

// PX_boot runs once per process, even when several threads write tables at the same moment.
void bootOnce() {
    static std::once_flag flag;
    std::call_once(flag, [] { PX_boot(); });
}

// One pxlib document with our error handler and allocator; closed on every exit.
class PxDoc {
public:
    // The address of m_ctx is pxlib's data for the error handler, which is why the object cannot
    // be copied. If the document cannot be made, the constructor throws with the table's name.
    explicit PxDoc(QString name) : m_name(std::move(name)) {
        bootOnce();
        m_doc = PX_new3(onPxError, pxAlloc, pxRealloc, pxFree, &m_ctx);
        if (!m_doc) fail(QStringLiteral("не удается создать документ pxlib"));
    }
    // Closes before deleting, so a document abandoned by an exception still has its file closed.
    ~PxDoc() {
        close();
        if (m_doc) PX_delete(m_doc);
    }
    PxDoc(const PxDoc&) = delete;
    PxDoc& operator=(const PxDoc&) = delete;

    pxdoc_t* get() const { return m_doc; }
    // A second call does nothing. writeUnguarded closes the document itself before patchHeader
    // reopens the file.
    void close() {
        if (m_doc && !m_closed) PX_close(m_doc);
        m_closed = true;
    }

    // The message names the table and the step that failed, followed in parentheses by pxlib's
    // first error, if there was one.
    [[noreturn]] void fail(const QString& what) const {
        QString text = QStringLiteral("Ошибка записи таблицы Paradox %1: %2").arg(m_name, what);
        if (!m_ctx.firstError.isEmpty()) text += QStringLiteral(" (%1)").arg(m_ctx.firstError);
        throw OutsideTableError(text);
    }

private:
    QString m_name;
    PxContext m_ctx;
    pxdoc_t* m_doc = nullptr;
    bool m_closed = false;
};

// Holds pxlib's type code for a field and the number of bytes the field takes in a record.
struct TypeInfo {
    char type;
    int size;
};

// Fixed types have fixed sizes. A Memo field takes its spec size plus 10 bytes in the record, so
// size 50 gives 60 bytes. An out-of-range Alpha or Memo size, or an unlisted enum value, throws
// and names the field.
TypeInfo typeInfo(const ParadoxFieldSpec& f, const QString& path) {
    // Declared to return TypeInfo so that it can sit inside the conditional expressions below. It
    // always throws.
    const auto bad = [&]() -> TypeInfo {
        throw OutsideTableError(QStringLiteral("Неверное описание таблицы %1: поле %2").arg(path, f.name));
    };
    switch (f.type) {
    case ParadoxFieldType::Alpha:
        return f.size >= 1 && f.size <= 255 ? TypeInfo{pxfAlpha, f.size} : bad();
    case ParadoxFieldType::Memo:
        return f.size >= 1 && f.size <= 240 ? TypeInfo{pxfMemoBLOb, f.size + 10} : bad();
    case ParadoxFieldType::Date:
        return {pxfDate, 4};
    case ParadoxFieldType::Short:
        return {pxfShort, 2};
    case ParadoxFieldType::Long:
        return {pxfLong, 4};
    case ParadoxFieldType::AutoInc:
        return {pxfAutoInc, 4};
    case ParadoxFieldType::Currency:
        return {pxfCurrency, 8};
    case ParadoxFieldType::Number:
        return {pxfNumber, 8};
    case ParadoxFieldType::Logical:
        return {pxfLogical, 1};
    case ParadoxFieldType::Time:
        return {pxfTime, 4};
    case ParadoxFieldType::Timestamp:
        return {pxfTimestamp, 8};
    }
    return bad();
}

// Accepts Decimal, integer and double values. Anything else, including bool and text, gives
// nullopt, which the caller reports as a value of the wrong type.
std::optional<double> asDouble(const OutsideValue& v) {
    if (auto d = std::get_if<Decimal>(&v)) return d->toDouble();
    if (auto i = std::get_if<qint64>(&v)) return static_cast<double>(*i);
    if (auto x = std::get_if<double>(&v)) return *x;
    return std::nullopt;
}

// Accepts integers, Decimals truncated toward their integer part, and bool as 1 or 0. A double is
// not accepted.
std::optional<qint64> asInteger(const OutsideValue& v) {
    if (auto i = std::get_if<qint64>(&v)) return *i;
    if (auto d = std::get_if<Decimal>(&v)) return d->truncated();
    if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return std::nullopt;
}

// pxlib writes code page 1252 and the "ANSIINTL" driver; the header gets the code page of the
// texts and the Cyrillic driver of that code page ("ancyrr" for 1251, "cyrr" for 866). pxlib also
// leaves in the header what is of the writing process alone: addresses of its memory (the index
// workspace, the pointers to the field list, the table name and the field names), the time of the
// write, and the path it was given as the table's name. Those are cleared and the name is the
// file's own, so that a table is the same file whoever writes the same rows, wherever and whenever.
void patchHeader(const QString& path, CodePage cp, int fieldCount) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw OutsideTableError(
            QStringLiteral("Не удается записать файл %1: %2").arg(path, file.errorString()));
    // The whole file is read so that parse can check the header. It is then cut to the header
    // size, so only the header is written back and the data blocks stay untouched.
    QByteArray head = file.readAll();
    const ParadoxHeader h = ParadoxHeader::parse(head, path);
    head.truncate(h.headerSize);
    const auto clear = [&head](qint64 at, qint64 length) {
        std::memset(head.data() + at, 0, static_cast<size_t>(length));
    };
    clear(0x16, 8); // the index workspace and another address
    clear(0x30, 8); // the addresses of the table name's pointer and of the field list
    // The version byte decides the layout. From version 5 on, the header has a write-time field
    // and its field information starts at 0x78 instead of 0x58. For example, with 3 fields in such
    // a header, the pointers start at 0x7E, 16 bytes are cleared, and the table name starts at
    // 0x8E.
    const int version = static_cast<uchar>(head[0x39]);
    const bool extended = version >= 5;
    if (extended) clear(0x60, 4); // the time of the write
    const qint64 infoStart = extended ? 0x78 : 0x58;
    const qint64 pointers = infoStart + qint64(fieldCount) * 2;
    clear(pointers, 4 + qint64(fieldCount) * 4); // the table name's and the field names' addresses
    const qint64 tableName = pointers + 4 + qint64(fieldCount) * 4;
    const qint64 nameLength = version >= 0x0C ? 261 : 79;
    clear(tableName, nameLength);
    // The name is cut to one byte less than the cleared area, so a zero always follows it.
    const QByteArray name = encodeText(cp, QFileInfo(path).fileName()).left(nameLength - 1);
    std::memcpy(head.data() + tableName, name.constData(), static_cast<size_t>(name.size()));
    qToLittleEndian<quint16>(static_cast<quint16>(codePageNumber(cp)), head.data() + 0x6A);
    // The byte arrays include their terminating zero. Every code page other than 1251 gets "cyrr".
    // The driver is written only when the header has a sort-order name and the driver fits in that
    // name's length plus one byte.
    const QByteArray driver = cp == CodePage::Cp1251 ? QByteArray("ancyrr", 7) : QByteArray("cyrr", 5);
    if (h.sortOrderOffset > 0 && driver.size() <= h.sortOrder.size() + 1)
        std::memcpy(head.data() + h.sortOrderOffset, driver.constData(), static_cast<size_t>(driver.size()));
    // Only the header bytes are overwritten, starting from offset 0.
    if (!file.seek(0) || file.write(head) != head.size())
        throw OutsideTableError(
            QStringLiteral("Не удается записать файл %1: %2").arg(path, file.errorString()));
}

void writeUnguarded(const QString& path, const QList<ParadoxFieldSpec>& fields,
                    const std::vector<std::vector<OutsideValue>>& rows, const ParadoxWriteOptions& options) {
    // A table needs 1 to 255 fields, and the key cannot take more fields than the table has.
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
        // An encoded name must be 1 to 25 bytes long. Duplicates are found by comparing the
        // Unicode names without regard to case.
        if (name.isEmpty() || name.size() > 25)
            throw OutsideTableError(
                QStringLiteral("Неверное описание таблицы %1: имя поля \"%2\"").arg(path, f.name));
        for (const auto& other : fields) {
            if (&other != &f && other.name.compare(f.name, Qt::CaseInsensitive) == 0)
                throw OutsideTableError(
                    QStringLiteral("Неверное описание таблицы %1: поле %2 повторяется").arg(path, f.name));
        }
        names.push_back(name);
        types.push_back(typeInfo(f, path));
        hasMemo = hasMemo || f.type == ParadoxFieldType::Memo;
    }
    // pxlib takes ownership of the field list and frees it with its own allocator.
    PxDoc doc(path);
    pxdoc_t* d = doc.get();
    auto* list = static_cast<pxfield_t*>(
        d->malloc(d, sizeof(pxfield_t) * static_cast<size_t>(fields.size()), "fields"));
    if (!list) doc.fail(QStringLiteral("нет памяти"));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QByteArray& n = names[static_cast<size_t>(i)];
        // Each name is copied with the zero that QByteArray keeps after its data.
        list[i].px_fname = static_cast<char*>(d->malloc(d, static_cast<size_t>(n.size()) + 1, "name"));
        std::memcpy(list[i].px_fname, n.constData(), static_cast<size_t>(n.size()) + 1);
        list[i].px_ftype = types[static_cast<size_t>(i)].type;
        list[i].px_flen = types[static_cast<size_t>(i)].size;
        list[i].px_fdc = 0;
    }
    QFile::remove(path);
    const QByteArray localPath = QFile::encodeName(path);
    // A keyed table is created as an indexed file type, and a table without a key as a non-indexed
    // one.
    if (PX_create_file(d, list, static_cast<int>(fields.size()), localPath.constData(),
                       options.primaryKeyFields > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) < 0)
        doc.fail(QStringLiteral("не создается файл"));
    if (options.primaryKeyFields > 0)
        PX_set_value(d, "numprimkeys", static_cast<float>(options.primaryKeyFields));
    PX_set_value(d, "codepage", static_cast<float>(codePageNumber(cp)));

    pxblob_t* blob = nullptr;
    if (hasMemo) {
        const QFileInfo info(path);
        QString mp = ParadoxTable::memoPath(path);
        // An existing memo file's name is reused whatever its case. Otherwise an all-uppercase
        // table suffix gives ".MB", as "T.DB" gives "T.MB". A path with no suffix also gives
        // ".MB", because an empty suffix equals its uppercase form.
        if (mp.isEmpty()) {
            const bool upper = info.suffix() == info.suffix().toUpper();
            mp = info.path() + QLatin1Char('/') + info.completeBaseName() +
                 (upper ? QStringLiteral(".MB") : QStringLiteral(".mb"));
        }
        QFile::remove(mp);
        blob = PX_new_blob(d);
        if (!blob || PX_create_blob_file(blob, QFile::encodeName(mp).constData()) < 0)
            doc.fail(QStringLiteral("не создается файл memo"));
        // Attaching the blob to the document is what lets PX_put_data_blob in the row loop write
        // to this memo file.
        d->px_blob = blob;
    }

    const int recordSize = PX_get_recordsize(d);
    // One buffer serves every row. It is zeroed for each row, so blank fields and the unused tails
    // of short texts are zero bytes.
    QByteArray buffer(recordSize, '\0');
    for (const auto& row : rows) {
        buffer.fill('\0');
        int offset = 0;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const TypeInfo t = types[static_cast<size_t>(i)];
            char* at = buffer.data() + offset;
            // The offset moves on before any skip, so the fields after a missing or null value
            // still land in their own place. A short row leaves its last fields blank, and extra
            // values are ignored.
            offset += t.size;
            if (static_cast<size_t>(i) >= row.size()) continue;
            const OutsideValue& v = row[static_cast<size_t>(i)];
            if (std::holds_alternative<std::monostate>(v)) continue;
            // wrong() throws through fail, so no code after a call to it runs with a null pointer.
            const auto wrong = [&] {
                doc.fail(QStringLiteral("значение неподходящего типа для поля %1").arg(fields[i].name));
            };
            switch (t.type) {
            case pxfAlpha: {
                const QString* s = std::get_if<QString>(&v);
                if (!s) wrong();
                // Text is cut to the field size in encoded bytes. A text that fills the field has
                // no terminating zero.
                const QByteArray bytes = encodeText(cp, *s).left(t.size);
                std::memcpy(at, bytes.constData(), static_cast<size_t>(bytes.size()));
                break;
            }
            case pxfMemoBLOb: {
                const QString* s = std::get_if<QString>(&v);
                if (!s) wrong();
                QByteArray bytes = encodeText(cp, *s);
                // An empty memo text leaves the field blank, and nothing goes to the memo file.
                if (bytes.isEmpty()) break;
                if (PX_put_data_blob(d, at, t.size, bytes.data(), static_cast<int>(bytes.size())) < 0)
                    doc.fail(QStringLiteral("не записывается memo"));
                break;
            }
            case pxfDate: {
                QDate date;
                if (auto x = std::get_if<QDate>(&v))
                    date = *x;
                else if (auto x = std::get_if<QDateTime>(&v))
                    date = x->date();
                else
                    wrong();
                // An invalid date leaves the field blank. A valid one is stored as a day count
                // from the Paradox epoch.
                if (date.isValid())
                    PX_put_data_long(d, at, 4, static_cast<int>(date.toJulianDay() - kParadoxJulianOffset));
                break;
            }
            case pxfTime: {
                const QTime* x = std::get_if<QTime>(&v);
                if (!x) wrong();
                // A time is stored as milliseconds since midnight.
                PX_put_data_long(d, at, 4, x->msecsSinceStartOfDay());
                break;
            }
            case pxfTimestamp: {
                QDateTime dt;
                if (auto x = std::get_if<QDateTime>(&v))
                    dt = *x;
                else if (auto x = std::get_if<QDate>(&v))
                    dt = QDateTime(*x, QTime(0, 0));
                else
                    wrong();
                // Stored as days since the Paradox epoch times the milliseconds in a day, plus the
                // milliseconds of the time, held in a double.
                const double ms =
                    static_cast<double>((dt.date().toJulianDay() - kParadoxJulianOffset) * kParadoxMsPerDay +
                                        dt.time().msecsSinceStartOfDay());
                PX_put_data_double(d, at, 8, ms);
                break;
            }
            case pxfShort: {
                auto x = asInteger(v);
                // The range is ±32767, so -32768 is refused. Long and AutoInc keep the same
                // symmetric limit at ±2147483647.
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
            // typeInfo produces none of the types that would reach this branch.
            default:
                break;
            }
        }
        if (PX_put_record(d, buffer.data()) < 0) doc.fail(QStringLiteral("не записывается запись"));
    }
    // The document is closed first so that pxlib's final header write happens before the patch,
    // and the patch is not overwritten.
    doc.close();
    patchHeader(path, cp, static_cast<int>(fields.size()));
}

} // namespace

// Passes every argument through unchanged. The only work added is removing the partial files when
// writing fails.
void ParadoxWriter::write(const QString& path, const QList<ParadoxFieldSpec>& fields,
                          const std::vector<std::vector<OutsideValue>>& rows,
                          const ParadoxWriteOptions& options) {
    try {
        writeUnguarded(path, fields, rows, options);
    } catch (...) {
        // A table that could not be written whole is not left behind half-written.
        const QString mp = ParadoxTable::memoPath(path);
        QFile::remove(path);
        if (!mp.isEmpty()) QFile::remove(mp);
        throw;
    }
}

} // namespace orv
