/*
 * Prepares and runs Firebird SQL statements through the OO API, turning bound Values into an input
 * message and output messages back into Values. The constructor rewrites named markers, prepares
 * the text and caches the input and output descriptions, the output offsets and which markers
 * repeat in a StatementState registered with the attachment. bind, bindAt and clearBindings fill
 * that state's bound values. Each run (execute, openCursor, fetchCount) first calls buildInput,
 * which converts every bound value into a Slot, writes blob parameters and rebuilds the input
 * metadata only when the slots' layout changed. execute returns all rows at once; openCursor
 * leaves a cursor in the state that fetchMore reads in batches until it reaches the end and closes
 * it.
 */
#include "platform/fb/Statement.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/RowBuffer.h"
#include "platform/fb/Transaction.h"
#include "platform/fb/detail/Internal.h"

#include <ibase.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace orv::fb {

using namespace detail;

namespace {

// Character set ids used when filling slots: octets for raw bytes, UTF-8 for text sent from
// QString.
constexpr unsigned CsOctets = 1;
constexpr unsigned CsUtf8 = 4;
// Largest chunk written or read per blob segment call; readBlob's stack buffer has this size.
constexpr unsigned SegmentSize = 32768;

// Maps a Firebird type code, whose nullable bit describe has already cleared, to the library's
// SqlType; any unknown code becomes Other.
SqlType sqlTypeOf(unsigned t) {
    switch (t) {
    case SQL_TEXT:
        return SqlType::Char;
    case SQL_VARYING:
        return SqlType::VarChar;
    case SQL_SHORT:
        return SqlType::SmallInt;
    case SQL_LONG:
        return SqlType::Integer;
    case SQL_INT64:
        return SqlType::BigInt;
    case SQL_FLOAT:
        return SqlType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return SqlType::Double;
    case SQL_TYPE_DATE:
        return SqlType::Date;
    case SQL_TYPE_TIME:
        return SqlType::Time;
    case SQL_TIMESTAMP:
        return SqlType::Timestamp;
    case SQL_BLOB:
        return SqlType::Blob;
    case SQL_BOOLEAN:
        return SqlType::Boolean;
    case SQL_NULL:
        return SqlType::Null;
    default:
        return SqlType::Other;
    }
}

// Bytes one character can take in the given character set. It is used to turn a CHAR/VARCHAR byte
// length into characters and to trim CHAR padding; every other set counts one byte per character.
int bytesPerChar(int charSet) {
    switch (charSet) {
    case 4:
        return 4; // UTF8
    case 3:
        return 3; // UNICODE_FSS
    default:
        return 1;
    }
}

// One "?" as it goes into the input message: its Firebird type and the bytes of its value.
struct Slot {
    // Firebird type code without the nullable bit; buildInput adds that bit when it builds the
    // metadata.
    unsigned type = 0;
    int subType = 0;
    unsigned length = 0;
    // Zero or negative, as Firebird stores exact numerics: scale -2 means i64 holds hundredths.
    int scale = 0;
    unsigned charSet = 0;
    bool isNull = false;
    QByteArray bytes;     // text, or the blob's content (written before the statement runs)
    std::int64_t i64 = 0; // integers and scaled decimals
    double dbl = 0.0;
    bool boolean = false;
    // Filled by writeBlob once the blob exists; this id, not the bytes, goes into the message.
    ISC_QUAD blobId{};
    // Filled after the switch in slotFor from the Value's date and time parts.
    ISC_TIMESTAMP timestamp{};
};

// Sends a Decimal as a BIGINT with its scale negated: 123.45 (units 12345, scale 2) becomes i64
// 12345 with scale -2.
void setExact(Slot& s, const orv::Decimal& d) {
    s.type = SQL_INT64;
    s.length = 8;
    s.scale = -d.scale();
    s.i64 = d.units();
}

// A whole number or decimal for an exact numeric marker goes in the marker's own type and scale
// when that holds it exactly (more decimals are never cut here: the database rounds them as it
// always has). A null takes the marker's layout too, so a statement run with values of one kind,
// some of them null, keeps one input message layout and builds it once.
void fitExactMarker(Slot& s, const Column& p) {
    const unsigned declared = static_cast<unsigned>(p.sqlType);
    // Only SMALLINT, INTEGER and BIGINT markers, and slots that already hold an integer, take
    // part; anything else keeps the slot's own layout.
    if (declared != SQL_SHORT && declared != SQL_LONG && declared != SQL_INT64) return;
    if (s.type != SQL_SHORT && s.type != SQL_LONG && s.type != SQL_INT64) return;
    // The slot may not carry more decimals than the marker (s.scale below p.scale); such a value
    // is sent unchanged for the database to round.
    if (p.scale > 0 || s.scale > 0 || s.scale < p.scale) return;
    std::int64_t units = s.i64;
    // Rescales to the marker's scale by one multiplication by ten per missing decimal: 1.5 (units
    // 15, scale -1) for a marker of scale -2 becomes 150. An overflow leaves the slot as it was.
    for (int i = 0; i < s.scale - p.scale; ++i)
        if (__builtin_mul_overflow(units, std::int64_t(10), &units)) return;
    // A value outside the 16- or 32-bit range keeps its BIGINT layout instead of being narrowed.
    if (declared == SQL_SHORT && (units < std::numeric_limits<std::int16_t>::min() ||
                                  units > std::numeric_limits<std::int16_t>::max()))
        return;
    if (declared == SQL_LONG && (units < std::numeric_limits<std::int32_t>::min() ||
                                 units > std::numeric_limits<std::int32_t>::max()))
        return;
    // The slot takes the marker's whole layout, so later values for this marker match the cached
    // input shape.
    s.type = declared;
    s.subType = p.subType;
    s.length = static_cast<unsigned>(p.length);
    s.scale = p.scale;
    s.i64 = units;
}

// Builds the Slot for one bound value against its marker's description; name is used only in error
// messages.
Slot slotFor(const Column& p, const Value& v, const QString& name) {
    Slot s;
    s.type = static_cast<unsigned>(p.sqlType);
    s.subType = p.subType;
    s.length = static_cast<unsigned>(p.length);
    s.scale = p.scale;
    s.charSet = static_cast<unsigned>(p.charSet);
    // A null keeps the marker's layout; a marker without a usable type (SQL_NULL or 0) is
    // described as a nullable INTEGER.
    if (v.isNull()) {
        s.isNull = true;
        if (s.type == SQL_NULL || s.type == 0) {
            s.type = SQL_LONG;
            s.length = 4;
            s.scale = 0;
        }
        return s;
    }
    // These two flags decide how booleans and text are converted for numeric markers.
    const bool exactTarget =
        p.type == SqlType::SmallInt || p.type == SqlType::Integer || p.type == SqlType::BigInt;
    const bool floatTarget = p.type == SqlType::Float || p.type == SqlType::Double;
    try {
        // A blob marker keeps its BLOB type and sub-type from above; binary values go as they are,
        // anything else as UTF-8 text.
        if (p.type == SqlType::Blob) {
            s.bytes = v.type() == Value::Type::Binary ? v.toBytes() : v.toString().toUtf8();
            return s; // the blob itself is written later
        }
        // A boolean marker turns any non-text value into a boolean through toBool; text falls
        // through to the switch and is sent as VARCHAR.
        if (p.type == SqlType::Boolean && v.type() != Value::Type::Text) {
            s = Slot{};
            s.type = SQL_BOOLEAN;
            s.length = 1;
            s.boolean = v.toBool();
            return s;
        }
        // Other values are described by their own type, not the marker's; for exact markers
        // fitExactMarker may adopt the marker's layout afterwards.
        s = Slot{};
        switch (v.type()) {
        case Value::Type::Null:
            break;
        case Value::Type::Boolean:
            // For numeric markers a boolean goes as SMALLINT 0 or 1.
            if (exactTarget || floatTarget) {
                s.type = SQL_SHORT;
                s.length = 2;
                s.i64 = v.toBool() ? 1 : 0;
            } else {
                s.type = SQL_BOOLEAN;
                s.length = 1;
                s.boolean = v.toBool();
            }
            break;
        case Value::Type::Int16:
        case Value::Type::Int32:
        case Value::Type::Int64:
            // Every integer width goes as BIGINT with scale 0; fitExactMarker may narrow it to the
            // marker's type.
            s.type = SQL_INT64;
            s.length = 8;
            s.i64 = v.toInt64();
            break;
        case Value::Type::Decimal:
            setExact(s, v.toDecimal());
            break;
        case Value::Type::Double:
            s.type = SQL_DOUBLE;
            s.length = 8;
            s.dbl = v.toDouble();
            break;
        case Value::Type::Text:
            // Text for an exact marker is parsed as a Decimal here; a DecimalError from parsing
            // becomes a Conversion error naming the parameter.
            if (exactTarget) {
                setExact(s, orv::Decimal::parse(v.toString()));
            } else if (floatTarget) {
                s.type = SQL_DOUBLE;
                s.length = 8;
                s.dbl = v.toDouble();
            } else {
                s.bytes = v.toString().toUtf8();
                s.type = SQL_VARYING;
                // A text marker's own sub-type, as a null of it is sent: one layout for both.
                if (p.type == SqlType::Char || p.type == SqlType::VarChar) s.subType = p.subType;
                // Octets only when the marker itself is text in octets; otherwise the bytes are
                // declared UTF-8.
                s.charSet = (p.isText() && p.charSet == int(CsOctets)) ? CsOctets : CsUtf8;
                // At least one byte of room, even for empty text; buildInput later widens it with
                // varyingRoom.
                s.length = static_cast<unsigned>(std::max<qsizetype>(1, s.bytes.size()));
            }
            break;
        case Value::Type::Binary:
            s.bytes = v.toBytes();
            s.type = SQL_VARYING;
            s.charSet = CsOctets;
            // Binary data for a non-blob marker goes as octet VARCHAR, with at least one byte of
            // room.
            s.length = static_cast<unsigned>(std::max<qsizetype>(1, s.bytes.size()));
            break;
        case Value::Type::Date:
            s.type = SQL_TYPE_DATE;
            s.length = 4;
            s.i64 = toIscDate(v.toDate());
            break;
        case Value::Type::Time:
            s.type = SQL_TYPE_TIME;
            s.length = 4;
            s.i64 = toIscTime(v.toTime());
            break;
        // The date and time parts are filled just after the switch.
        case Value::Type::Timestamp:
            s.type = SQL_TIMESTAMP;
            s.length = 8;
            break;
        }
        if (v.type() == Value::Type::Timestamp) {
            const QDateTime dt = v.toDateTime();
            s.timestamp.timestamp_date = toIscDate(dt.date());
            s.timestamp.timestamp_time = toIscTime(dt.time());
        }
        // Adopts the marker's own type and scale when the value fits it exactly.
        if (exactTarget) fitExactMarker(s, p);
    } catch (const orv::DecimalError& e) {
        throw Error(ErrorCategory::Conversion,
                    QStringLiteral("Parameter %1: %2").arg(name, QString::fromUtf8(e.what())));
    } catch (const Error& e) {
        if (e.category() == ErrorCategory::Conversion)
            throw Error(ErrorCategory::Conversion, QStringLiteral("Parameter %1: %2").arg(name, e.message()));
        throw;
    }
    return s;
}

// Creates a blob in the given transaction, writes s.bytes into it and leaves its id in s.blobId;
// this has to happen before the message that carries the id is sent.
void writeBlob(Firebird::IAttachment* att, Firebird::ITransaction* tra, Slot& s) {
    Status st;
    Firebird::IBlob* blob = att->createBlob(st.get(), tra, &s.blobId, 0, nullptr);
    st.check(QStringLiteral("create blob"));
    // An empty value still gets one (empty) segment: a blob without any reads back as NULL.
    if (s.bytes.isEmpty()) blob->putSegment(st.get(), 0, "");
    // Stops at the first failed segment: 70000 bytes go as 32768, 32768 and 4432.
    for (qsizetype pos = 0; pos < s.bytes.size() && !st.failed(); pos += SegmentSize) {
        const auto len = static_cast<unsigned>(std::min<qsizetype>(SegmentSize, s.bytes.size() - pos));
        blob->putSegment(st.get(), len, s.bytes.constData() + pos);
    }
    // On failure the blob is cancelled, or released if cancelling fails too, and the first error
    // is thrown.
    if (st.failed()) {
        Error e = st.error(QStringLiteral("write blob"));
        Status st2;
        blob->cancel(st2.get());
        if (st2.failed()) blob->release();
        throw e;
    }
    // A failed close releases the interface before the error is thrown.
    blob->close(st.get());
    if (st.failed()) {
        blob->release();
        st.check(QStringLiteral("close blob"));
    }
}

// Reads a whole blob into memory by its id, SegmentSize bytes at a time.
QByteArray readBlob(Firebird::IAttachment* att, Firebird::ITransaction* tra, ISC_QUAD id) {
    Status st;
    Firebird::IBlob* blob = att->openBlob(st.get(), tra, &id, 0, nullptr);
    st.check(QStringLiteral("open blob"));
    QByteArray data(0, '\0'); // an empty blob is an empty value, not a null one
    char buf[SegmentSize];
    for (;;) {
        unsigned len = 0;
        const int r = blob->getSegment(st.get(), sizeof buf, buf, &len);
        // RESULT_SEGMENT reports a segment larger than the buffer; its first part is appended and
        // the next call returns the rest.
        if (r == Firebird::IStatus::RESULT_OK || r == Firebird::IStatus::RESULT_SEGMENT) {
            data.append(buf, len);
            continue;
        }
        // The end of the blob; any other result is an error, and the blob is released before it is
        // thrown.
        if (r == Firebird::IStatus::RESULT_NO_DATA) break;
        Error e = st.error(QStringLiteral("read blob"));
        blob->release();
        throw e;
    }
    blob->close(st.get());
    // A failed close only releases the interface; the data read is still returned.
    if (st.failed()) blob->release();
    return data;
}

// Reads a T from a message position by copying bytes, which makes no assumption about the buffer's
// alignment or type.
template <typename T> T load(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> void store(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// A negative scale gives a Decimal with that many decimals (units 12345, scale -2 gives 123.45);
// any other scale gives the units as a whole number.
Value scaled(std::int64_t units, int scale) {
    return scale < 0 ? Value(orv::Decimal(units, -scale)) : Value(static_cast<long long>(units));
}

// A blob column is read through its id in the transaction, sub-type 1 (text) as a string and
// others as bytes; every other type is decoded straight from the message.
Value readField(const Column& c, const unsigned char* p, Firebird::IAttachment* att,
                Firebird::ITransaction* tra) {
    if (static_cast<unsigned>(c.sqlType) == SQL_BLOB) {
        const QByteArray data = readBlob(att, tra, load<ISC_QUAD>(p));
        if (c.subType == 1) return textValue(data);
        return Value(data);
    }
    return readMessageValue(c, p);
}

// Maps Firebird statement type codes to StatementType; transaction control and every other code
// become Other.
StatementType statementTypeOf(unsigned t) {
    switch (t) {
    case isc_info_sql_stmt_select:
        return StatementType::Select;
    case isc_info_sql_stmt_select_for_upd:
        return StatementType::SelectForUpdate;
    case isc_info_sql_stmt_insert:
        return StatementType::Insert;
    case isc_info_sql_stmt_update:
        return StatementType::Update;
    case isc_info_sql_stmt_delete:
        return StatementType::Delete;
    case isc_info_sql_stmt_exec_procedure:
        return StatementType::ExecProcedure;
    case isc_info_sql_stmt_ddl:
        return StatementType::Ddl;
    case isc_info_sql_stmt_set_generator:
        return StatementType::SetGenerator;
    default:
        return StatementType::Other;
    }
}

// The input message of an execution: the statement's cached description of it (see
// StatementState) and the bytes of the bound values.
struct InputMessage {
    Firebird::IMessageMetadata* meta = nullptr; // the statement's, not released here
    std::vector<unsigned char> buf;
    // Null when no marker exists, which is what the engine calls receive for a statement without
    // input.
    unsigned char* data() { return buf.empty() ? nullptr : buf.data(); }
};

// The room a text value gets in the input message: the marker's own size when the value fits in
// it, otherwise the next power of two (at most the largest VARYING), so that values of different
// lengths mostly keep one message layout. The length word in front of the text says how much of
// the room is used.
unsigned varyingRoom(unsigned length, const Column& p) {
    // Largest room a value gets; a longer value gets exactly its own length.
    constexpr unsigned largest = 32765;
    if (p.isText() && p.length > 0 && length <= static_cast<unsigned>(p.length))
        return static_cast<unsigned>(p.length);
    if (length > largest) return length;
    // For a text marker of length 80, 40 bytes fit and get 80; 100 bytes get 128 (32, 64, 128);
    // 20000 bytes reach 32768 and are cut back to 32765.
    unsigned room = 32;
    while (room < length)
        room *= 2;
    return std::min(room, largest);
}

// Converts every bound value to a slot, writes the blob slots, then fills `in` with the cached or
// rebuilt metadata and the values' bytes.
void buildInput(StatementState& s, Firebird::IAttachment* att, Firebird::ITransaction* tra,
                const QString& ctx, InputMessage& in) {
    Status st;
    const int nIn = int(s.inColumns.size());
    std::vector<Slot> inSlots;
    inSlots.reserve(static_cast<size_t>(nIn));
    for (int i = 0; i < nIn; ++i) {
        const auto& b = s.bound[static_cast<size_t>(i)];
        // Every marker needs a value before each run; an unbound one is a Usage error naming it by
        // marker or by 1-based position.
        if (!b) {
            const QString name =
                s.named.markers.at(i).isEmpty() ? QStringLiteral("#%1").arg(i + 1) : s.named.markers.at(i);
            throw Error(ErrorCategory::Usage, QStringLiteral("Parameter %1 is not bound: %2").arg(name, ctx));
        }
        const QString& marker = s.named.markers.at(i);
        inSlots.push_back(
            slotFor(s.inColumns.at(i), *b, marker.isEmpty() ? QStringLiteral("#%1").arg(i + 1) : marker));
        Slot& sl = inSlots.back();
        // Only non-null text gets widened room; a null keeps the marker's layout as slotFor set
        // it.
        if (sl.type == SQL_VARYING && !sl.isNull) sl.length = varyingRoom(sl.length, s.inColumns.at(i));
    }
    // Blobs are written in the statement's transaction before the message is built, so their ids
    // can go into it.
    for (Slot& sl : inSlots)
        if (sl.type == SQL_BLOB && !sl.isNull) writeBlob(att, tra, sl);
    // Without markers `in` stays empty, with null metadata and a null data pointer.
    if (nIn == 0) return;

    std::vector<StatementState::InputShape> shape;
    shape.reserve(inSlots.size());
    for (const Slot& sl : inSlots)
        shape.push_back({sl.type, sl.subType, sl.length, sl.scale, sl.charSet});
    // The metadata is rebuilt only when some slot's type, sub-type, length, scale or character set
    // differs from the last run; otherwise the cached offsets and length are reused.
    if (!s.inputMeta || shape != s.inputShape) {
        if (s.inputMeta) s.inputMeta->release();
        s.inputMeta = nullptr;
        s.inputShape.clear();
        // Starts from the prepared input description and overrides every field with its slot's
        // layout.
        Firebird::IMetadataBuilder* builder = s.inMeta->getBuilder(st.get());
        st.check(ctx);
        for (int i = 0; i < nIn; ++i) {
            const Slot& sl = inSlots[static_cast<size_t>(i)];
            const auto idx = static_cast<unsigned>(i);
            // The nullable bit is set on every field, so each has a null indicator in the message.
            builder->setType(st.get(), idx, sl.type | 1u);
            builder->setSubType(st.get(), idx, sl.subType);
            builder->setLength(st.get(), idx, sl.length);
            builder->setScale(st.get(), idx, sl.scale);
            builder->setCharSet(st.get(), idx, sl.charSet);
        }
        // getMetadata is skipped once a setter failed; the builder is released in either case
        // before the status is checked.
        Firebird::IMessageMetadata* meta = nullptr;
        if (!st.failed()) meta = builder->getMetadata(st.get());
        builder->release();
        st.check(ctx);
        std::vector<unsigned> offsets, nullOffsets;
        for (int i = 0; i < nIn; ++i) {
            offsets.push_back(meta->getOffset(st.get(), static_cast<unsigned>(i)));
            nullOffsets.push_back(meta->getNullOffset(st.get(), static_cast<unsigned>(i)));
        }
        const unsigned length = meta->getMessageLength(st.get());
        if (st.failed()) {
            meta->release();
            st.check(ctx);
        }
        // The state owns the new metadata and releases it on the next rebuild or in release.
        s.inputMeta = meta;
        s.inputShape = std::move(shape);
        s.inputLength = length;
        s.inputOffsets = std::move(offsets);
        s.inputNullOffsets = std::move(nullOffsets);
    }
    in.meta = s.inputMeta;
    // A zero-filled buffer of the message's length; each field's null indicator is then set to -1
    // for null or 0 otherwise.
    in.buf.assign(s.inputLength, 0);
    for (int i = 0; i < nIn; ++i) {
        const Slot& sl = inSlots[static_cast<size_t>(i)];
        const auto idx = static_cast<size_t>(i);
        unsigned char* p = in.buf.data() + s.inputOffsets[idx];
        store<std::int16_t>(in.buf.data() + s.inputNullOffsets[idx], sl.isNull ? -1 : 0);
        if (sl.isNull) continue;
        switch (sl.type) {
        case SQL_SHORT:
            // Integers are narrowed to the field's width; fitExactMarker chose SHORT or LONG only
            // for values in range.
            store<std::int16_t>(p, static_cast<std::int16_t>(sl.i64));
            break;
        case SQL_LONG:
            store<std::int32_t>(p, static_cast<std::int32_t>(sl.i64));
            break;
        case SQL_INT64:
            store<std::int64_t>(p, sl.i64);
            break;
        case SQL_DOUBLE:
            store<double>(p, sl.dbl);
            break;
        case SQL_BOOLEAN:
            store<FB_BOOLEAN>(p, sl.boolean ? FB_TRUE : FB_FALSE);
            break;
        case SQL_TYPE_DATE:
            store<ISC_DATE>(p, static_cast<ISC_DATE>(sl.i64));
            break;
        case SQL_TYPE_TIME:
            store<ISC_TIME>(p, static_cast<ISC_TIME>(sl.i64));
            break;
        case SQL_TIMESTAMP:
            store(p, sl.timestamp);
            break;
        case SQL_BLOB:
            store(p, sl.blobId);
            break;
        case SQL_VARYING:
            // The 2-byte length word in front of the text caps it at 65533 bytes.
            if (sl.bytes.size() > std::numeric_limits<std::uint16_t>::max() - 2)
                throw Error(ErrorCategory::TruncationOrOverflow,
                            QStringLiteral("Parameter %1: text of %2 bytes is too long")
                                .arg(s.named.markers.value(i))
                                .arg(sl.bytes.size()));
            store<std::uint16_t>(p, static_cast<std::uint16_t>(sl.bytes.size()));
            std::memcpy(p + 2, sl.bytes.constData(), static_cast<size_t>(sl.bytes.size()));
            break;
        default:
            break;
        }
    }
}

// The layout of the output message.
struct OutputMessage {
    std::vector<unsigned char> buf;
    std::vector<unsigned> offsets, nullOffsets;
};

// Hands out a zeroed buffer of the output message's length and copies of the offsets cached by the
// constructor; with no output columns `out` stays empty.
void describeOutput(StatementState& s, const QString&, OutputMessage& out) {
    if (s.outColumns.isEmpty()) return;
    out.buf.assign(s.outLength, 0);
    out.offsets = s.outOffsets;
    out.nullOffsets = s.outNullOffsets;
}

// Opens the select's cursor, calls onRow after each fetch (the row in out.buf) and closes it.
template <typename F>
void fetchSelect(StatementState& s, Firebird::ITransaction* tra, const QString& ctx, InputMessage& in,
                 OutputMessage& out, F onRow) {
    Status st;
    Firebird::IResultSet* rs = s.stmt->openCursor(st.get(), tra, in.meta, in.data(), s.outMeta, 0);
    st.check(ctx);
    try {
        for (;;) {
            const int r = rs->fetchNext(st.get(), out.buf.data());
            if (r == Firebird::IStatus::RESULT_NO_DATA) break;
            // Any result other than a row or the end throws through st.check.
            if (r != Firebird::IStatus::RESULT_OK) st.check(ctx);
            onRow();
        }
    } catch (...) {
        Status st2;
        rs->close(st2.get());
        if (st2.failed()) rs->release();
        throw;
    }
    // A failed close releases the result set before the error is thrown.
    rs->close(st.get());
    if (st.failed()) {
        rs->release();
        st.check(ctx);
    }
}

} // namespace

namespace detail {

// Text that is never null: an empty string from the database is "", not NULL.
Value textValue(const QByteArray& raw) {
    QString s = QString::fromUtf8(raw);
    // A null QString from the conversion is replaced by an empty, non-null one.
    if (s.isNull()) s = QString(QLatin1String(""));
    return Value(s);
}

// Decodes one non-null field that is not a blob from a message, given its column description; an
// unknown type gives a null Value.
Value readMessageValue(const Column& c, const unsigned char* p) {
    switch (static_cast<unsigned>(c.sqlType)) {
    case SQL_TEXT: {
        // CHAR data always takes the column's full byte length; in octets it comes back as bytes.
        const QByteArray raw(reinterpret_cast<const char*>(p), c.length);
        if (c.charSet == int(CsOctets)) return Value(raw);
        QString s = QString::fromUtf8(raw);
        // CHAR(n) comes padded to n * bytes-per-char bytes: keep n characters.
        if (c.charLength > 0 && bytesPerChar(c.charSet) > 1 && s.size() > c.charLength) {
            // CHAR(3) in UTF8 has 12 bytes: "ab" arrives followed by 10 spaces and is cut to "ab
            // ".
            s.truncate(c.charLength);
            // A character beyond the BMP counts once in Firebird but twice here; trailing pad only.
            while (s.endsWith(QLatin1Char(' ')) && s.toUcs4().size() > c.charLength)
                s.chop(1);
        }
        return Value(s);
    }
    case SQL_VARYING: {
        // VARCHAR data is a 2-byte length followed by that many bytes.
        const auto len = load<std::uint16_t>(p);
        const QByteArray raw(reinterpret_cast<const char*>(p + 2), len);
        if (c.charSet == int(CsOctets)) return Value(raw);
        return textValue(raw);
    }
    case SQL_SHORT: {
        const auto v = load<std::int16_t>(p);
        // SMALLINT and INTEGER with a negative scale become Decimals; without one they keep their
        // own width.
        return c.scale < 0 ? scaled(v, c.scale) : Value(v);
    }
    case SQL_LONG: {
        const auto v = load<std::int32_t>(p);
        return c.scale < 0 ? scaled(v, c.scale) : Value(static_cast<int>(v));
    }
    case SQL_INT64:
        return scaled(load<std::int64_t>(p), c.scale);
    case SQL_FLOAT:
        return Value(static_cast<double>(load<float>(p)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return Value(load<double>(p));
    case SQL_TYPE_DATE:
        return Value(fromIscDate(load<ISC_DATE>(p)));
    case SQL_TYPE_TIME:
        return Value(fromIscTime(load<ISC_TIME>(p)));
    case SQL_TIMESTAMP: {
        const auto ts = load<ISC_TIMESTAMP>(p);
        // A timestamp is put together from its date and time halves.
        return Value(QDateTime(fromIscDate(ts.timestamp_date), fromIscTime(ts.timestamp_time)));
    }
    case SQL_BOOLEAN:
        return Value(load<FB_BOOLEAN>(p) != 0);
    default:
        return {};
    }
}

// Reads every field of a message description into Columns; null metadata gives an empty list.
QList<Column> describe(Firebird::IMessageMetadata* meta) {
    QList<Column> cols;
    if (!meta) return cols;
    Status st;
    const unsigned n = meta->getCount(st.get());
    st.check();
    for (unsigned i = 0; i < n; ++i) {
        Column c;
        c.name = QString::fromUtf8(meta->getAlias(st.get(), i));
        c.field = QString::fromUtf8(meta->getField(st.get(), i));
        c.relation = QString::fromUtf8(meta->getRelation(st.get(), i));
        // The nullable bit is cleared, so type codes compare against the plain SQL_* values.
        c.sqlType = static_cast<int>(meta->getType(st.get(), i) & ~1u);
        c.type = sqlTypeOf(static_cast<unsigned>(c.sqlType));
        c.subType = meta->getSubType(st.get(), i);
        c.scale = meta->getScale(st.get(), i);
        c.length = static_cast<int>(meta->getLength(st.get(), i));
        // Only the low byte is kept as the character set id.
        c.charSet = static_cast<int>(meta->getCharSet(st.get(), i) & 0xFF);
        c.nullable = meta->isNullable(st.get(), i);
        // Length in characters for text columns: a VARCHAR(10) in UTF8 has length 40 and
        // charLength 10.
        if (c.type == SqlType::Char || c.type == SqlType::VarChar)
            c.charLength = c.length / bytesPerChar(c.charSet);
        // An error from any getter for this field surfaces here, after all of them ran.
        st.check();
        cols.append(c);
    }
    return cols;
}

// Frees the engine objects first, then removes this state from its attachment's statement list.
StatementState::~StatementState() {
    release();
    forget();
}

// The cursor fields are cleared before closing, so a second call does nothing; after engine
// shutdown the pointers are only dropped.
void StatementState::closeCursor() {
    if (!cursor) return;
    Firebird::IResultSet* rs = cursor;
    cursor = nullptr;
    cursorTra = nullptr;
    if (engineShutDown()) return;
    Status st;
    // A successful close also releases the interface; after a failed one it is released
    // explicitly.
    rs->close(st.get());
    if (st.failed()) rs->release();
}

// Closes the cursor, releases the three metadata objects and frees the statement, leaving stmt
// null, which runnable and fetchMore report as not prepared.
void StatementState::release() {
    closeCursor();
    if (!engineShutDown()) {
        if (inMeta) inMeta->release();
        if (outMeta) outMeta->release();
        if (inputMeta) inputMeta->release();
    }
    // The pointers are cleared even after engine shutdown, so later calls find nothing to release.
    inMeta = outMeta = inputMeta = nullptr;
    inputShape.clear();
    if (!stmt) return;
    Firebird::IStatement* s = stmt;
    stmt = nullptr;
    if (engineShutDown()) return;
    Status st;
    s->free(st.get());
    if (st.failed()) s->release();
}

// Removes every entry for this state from the attachment's list.
void StatementState::forget() {
    if (!attachment) return;
    auto& list = attachment->statements;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

} // namespace detail

// Checks that the attachment and transaction are live, rewrites named markers with parseNamedSql,
// prepares the rewritten text and fills a new StatementState with its descriptions.
Statement::Statement(Attachment& attachment, Transaction& tx, const QString& sql) {
    if (!attachment.state())
        throw Error(ErrorCategory::Usage, QStringLiteral("The database is not attached"));
    Firebird::IAttachment* att = attachment.state()->require();
    if (!tx.state()) throw Error(ErrorCategory::Usage, QStringLiteral("The transaction is not active"));
    Firebird::ITransaction* tra = tx.state()->require();

    auto state = std::make_unique<StatementState>();
    state->attachment = attachment.state();
    state->sql = sql;
    state->named = parseNamedSql(sql);
    // If a later step throws, the unique_ptr destroys the state, and its destructor frees what was
    // prepared and unregisters it again.
    registerStatement(state.get());

    const QByteArray text = state->named.sql.toUtf8();
    Status st;
    state->stmt = att->prepare(st.get(), tra, static_cast<unsigned>(text.size()), text.constData(), 3,
                               Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    st.check(QStringLiteral("prepare"));
    state->type = state->stmt->getType(st.get());
    st.check(QStringLiteral("prepare"));
    state->inMeta = state->stmt->getInputMetadata(st.get());
    st.check(QStringLiteral("prepare"));
    state->outMeta = state->stmt->getOutputMetadata(st.get());
    st.check(QStringLiteral("prepare"));
    state->inColumns = describe(state->inMeta);
    state->outColumns = describe(state->outMeta);
    if (state->inColumns.size() != state->named.markers.size()) {
        // The statement was not rewritten (DDL) or has markers we did not see: keep them positional.
        state->named.markers = QStringList();
        for (int i = 0; i < state->inColumns.size(); ++i)
            state->named.markers.append(QString());
    }
    // Nothing is bound yet; every marker must be bound before a run.
    state->bound.assign(static_cast<size_t>(state->inColumns.size()), std::nullopt);
    state->repeatedMarker.assign(static_cast<size_t>(state->inColumns.size()), false);
    // Flags every marker whose name occurs more than once, so bind's fast path skips it and the
    // full scan binds all its positions. Positional markers all have an empty name, so with two or
    // more each counts as repeated.
    for (int i = 0; i < state->named.markers.size(); ++i)
        for (int j = 0; j < state->named.markers.size(); ++j)
            if (i != j && state->named.markers.at(i) == state->named.markers.at(j))
                state->repeatedMarker[static_cast<size_t>(i)] = true;
    // Text put into error messages: the SQL on one line, at most 200 characters.
    state->context = sql.simplified().left(200);
    // dml tells execute that a missing RETURNING row means no row was touched.
    const QString verb = firstKeyword(sql);
    state->dml = verb == QLatin1String("INSERT") || verb == QLatin1String("UPDATE") ||
                 verb == QLatin1String("DELETE") || verb == QLatin1String("MERGE");
    // The output offsets are read once here and copied for each run by describeOutput.
    if (!state->outColumns.isEmpty()) {
        state->outLength = state->outMeta->getMessageLength(st.get());
        for (int i = 0; i < state->outColumns.size(); ++i) {
            state->outOffsets.push_back(state->outMeta->getOffset(st.get(), static_cast<unsigned>(i)));
            state->outNullOffsets.push_back(
                state->outMeta->getNullOffset(st.get(), static_cast<unsigned>(i)));
        }
        st.check(QStringLiteral("prepare"));
    }
    m_state = std::move(state);
}

Statement::Statement() = default;
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;

// Each accessor gives an empty or zero result for a moved-from or default statement.
QString Statement::sql() const {
    return m_state ? m_state->sql : QString();
}
QString Statement::preparedSql() const {
    return m_state ? m_state->named.sql : QString();
}
StatementType Statement::type() const {
    if (!m_state) return StatementType::Other;
    if (m_state->type == isc_info_sql_stmt_exec_procedure) {
        // DML with RETURNING runs as a procedure call; callers know it by its verb.
        const QString verb = firstKeyword(m_state->sql);
        if (verb == QLatin1String("INSERT") || verb == QLatin1String("MERGE")) return StatementType::Insert;
        if (verb == QLatin1String("UPDATE")) return StatementType::Update;
        if (verb == QLatin1String("DELETE")) return StatementType::Delete;
    }
    return statementTypeOf(m_state->type);
}
QStringList Statement::parameterNames() const {
    return m_state ? m_state->named.names() : QStringList();
}
int Statement::parameterCount() const {
    return m_state ? int(m_state->inColumns.size()) : 0;
}
QList<Column> Statement::parameters() const {
    return m_state ? m_state->inColumns : QList<Column>();
}
QList<Column> Statement::columns() const {
    return m_state ? m_state->outColumns : QList<Column>();
}

// Binds a value to every marker with the given name, with or without a leading ':'; the value
// stays bound for later runs until it is replaced or cleared.
Statement& Statement::bind(const QString& name, const Value& value) {
    if (!m_state) throw Error(ErrorCategory::Usage, QStringLiteral("The statement is not prepared"));
    // The markers are kept in upper case; the name is compared without making a copy of it.
    QStringView key = QStringView(name).trimmed();
    if (key.startsWith(QLatin1Char(':'))) key = key.mid(1);
    StatementState& s = *m_state;
    const int count = int(s.named.markers.size());
    // Values mostly come in the order of their markers: the marker after the last one bound is
    // tried first, and a name that occurs only there is bound at once.
    if (s.bindHint >= count) s.bindHint = 0;
    if (s.bindHint < count && !s.repeatedMarker[static_cast<size_t>(s.bindHint)] &&
        s.named.markers.at(s.bindHint).compare(key, Qt::CaseInsensitive) == 0) {
        s.bound[static_cast<size_t>(s.bindHint)] = value;
        ++s.bindHint;
        return *this;
    }
    // Slow path: every marker with the name, compared case-insensitively, gets the value, and the
    // hint moves past the last of them.
    bool found = false;
    for (int i = 0; i < count; ++i) {
        if (s.named.markers.at(i).compare(key, Qt::CaseInsensitive) == 0) {
            s.bound[static_cast<size_t>(i)] = value;
            found = true;
            s.bindHint = i + 1;
        }
    }
    // A second pass compares the trimmed, upper-cased name exactly against the markers.
    if (!found) {
        QString upper = name.trimmed().toUpper();
        if (upper.startsWith(QLatin1Char(':'))) upper.remove(0, 1);
        for (int i = 0; i < m_state->named.markers.size(); ++i) {
            if (m_state->named.markers.at(i) == upper) {
                m_state->bound[static_cast<size_t>(i)] = value;
                found = true;
            }
        }
    }
    // A name that no marker has is a Usage error.
    if (!found)
        throw Error(ErrorCategory::Usage, QStringLiteral("The statement has no parameter %1: %2")
                                              .arg(key.toString().toUpper(), m_state->sql));
    return *this;
}

// Binds the pairs in order; the first unknown name throws and leaves the earlier ones bound.
Statement& Statement::bind(const Params& params) {
    for (const Param& p : params)
        bind(p.name, p.value);
    return *this;
}

// Binds by 0-based marker position, whether or not the marker has a name.
Statement& Statement::bindAt(int index, const Value& value) {
    if (!m_state) throw Error(ErrorCategory::Usage, QStringLiteral("The statement is not prepared"));
    if (index < 0 || index >= int(m_state->bound.size()))
        throw Error(ErrorCategory::Usage, QStringLiteral("No parameter at position %1").arg(index));
    m_state->bound[static_cast<size_t>(index)] = value;
    return *this;
}

// Unbinds every marker, so the next run fails until all are bound again, and restarts the bind
// hint.
void Statement::clearBindings() {
    if (!m_state) return;
    std::fill(m_state->bound.begin(), m_state->bound.end(), std::nullopt);
    m_state->bindHint = 0;
}

// The bindings stay in the state after the run; params add to or replace the earlier ones.
ResultSet Statement::execute(Transaction& tx, const Params& params) {
    bind(params);
    return execute(tx);
}

namespace {

// The statement's state, checked ready to run in the transaction.
StatementState& runnable(const std::unique_ptr<StatementState>& state, Transaction& tx) {
    if (!state || !state->stmt)
        throw Error(ErrorCategory::Usage, QStringLiteral("The statement is not prepared"));
    StatementState& s = *state;
    s.attachment->require();
    if (!tx.state()) throw Error(ErrorCategory::Usage, QStringLiteral("The transaction is not active"));
    tx.state()->require();
    // Statements that start, commit or roll back a transaction are refused here.
    if (s.type == isc_info_sql_stmt_start_trans || s.type == isc_info_sql_stmt_commit ||
        s.type == isc_info_sql_stmt_rollback)
        throw Error(
            ErrorCategory::Usage,
            QStringLiteral("Transactions are controlled through Transaction, not SQL: %1").arg(s.sql));
    return s;
}

bool selects(const StatementState& s) {
    return s.type == isc_info_sql_stmt_select || s.type == isc_info_sql_stmt_select_for_upd;
}

} // namespace

// Runs the statement once: a select is fetched to its end into rows; anything else executes with
// its output message, if it has one, and gives at most one row.
ResultSet Statement::execute(Transaction& tx) {
    StatementState& s = runnable(m_state, tx);
    Firebird::IAttachment* att = s.attachment->require();
    Firebird::ITransaction* tra = tx.state()->require();
    Status st;
    const QString& ctx = s.context;

    InputMessage in;
    buildInput(s, att, tra, ctx, in);
    OutputMessage out;
    describeOutput(s, ctx, out);
    const int nOut = int(s.outColumns.size());
    auto readRow = [&]() {
        Row row;
        row.reserve(nOut);
        for (int i = 0; i < nOut; ++i) {
            const auto k = static_cast<size_t>(i);
            // A non-zero null indicator gives a null Value; the other fields are decoded, blobs
            // read through their id.
            if (load<std::int16_t>(out.buf.data() + out.nullOffsets[k]) != 0)
                row.append(Value());
            else
                row.append(readField(s.outColumns.at(i), out.buf.data() + out.offsets[k], att, tra));
        }
        return row;
    };

    QList<Row> rows;
    std::int64_t affected = 0;
    if (selects(s)) {
        fetchSelect(s, tra, ctx, in, out, [&] { rows.append(readRow()); });
    } else {
        s.stmt->execute(st.get(), tra, in.meta, in.data(), nOut > 0 ? s.outMeta : nullptr,
                        nOut > 0 ? out.buf.data() : nullptr);
        st.check(ctx);
        // DDL has no affected count; when the count cannot be read it becomes -1 and the error is
        // dropped.
        if (s.type != isc_info_sql_stmt_ddl) {
            affected = static_cast<std::int64_t>(s.stmt->getAffectedRecords(st.get()));
            if (st.failed()) {
                affected = -1;
                st.clear();
            }
        }
        // A DML statement's RETURNING row (Firebird runs it as a procedure call) exists only when
        // a row was touched.
        if (nOut > 0 && !(s.dml && affected == 0)) rows.append(readRow());
    }
    return ResultSet(s.outColumns, std::move(rows), affected);
}

bool Statement::isSelect() const {
    return m_state && selects(*m_state);
}

// Opens a cursor and reads every row into a RowBuffer; fetchMore closes the cursor when it reaches
// the end.
RowBuffer Statement::fetchInto(Transaction& tx) {
    openCursor(tx);
    RowBuffer rows(m_state->outColumns);
    fetchMore(tx, rows, std::numeric_limits<qsizetype>::max());
    return rows;
}

// Any cursor this statement already has is closed first; the new one keeps its own message buffer
// and offsets in the state, tied to this transaction.
void Statement::openCursor(Transaction& tx) {
    StatementState& s = runnable(m_state, tx);
    if (!selects(s)) throw Error(ErrorCategory::Usage, QStringLiteral("Not a select: %1").arg(s.sql));
    s.closeCursor();
    Firebird::IAttachment* att = s.attachment->require();
    Firebird::ITransaction* tra = tx.state()->require();
    const QString& ctx = s.context;
    InputMessage in;
    buildInput(s, att, tra, ctx, in);
    OutputMessage out;
    describeOutput(s, ctx, out);
    Status st;
    Firebird::IResultSet* rs = s.stmt->openCursor(st.get(), tra, in.meta, in.data(), s.outMeta, 0);
    st.check(ctx);
    s.cursor = rs;
    s.cursorTra = tra;
    s.cursorBuf = std::move(out.buf);
    s.cursorOffsets = std::move(out.offsets);
    s.cursorNullOffsets = std::move(out.nullOffsets);
}

bool Statement::cursorOpen() const {
    return m_state && m_state->cursor;
}

void Statement::closeCursor() {
    if (m_state) m_state->closeCursor();
}

qsizetype Statement::fetchMore(Transaction& tx, RowBuffer& rows, qsizetype maxRows) {
    if (!m_state) throw Error(ErrorCategory::Usage, QStringLiteral("The statement is not prepared"));
    StatementState& s = *m_state;
    // A statement freed under the cursor (its attachment detached) is an error; a cursor that
    // reached its end has no more rows.
    if (!s.stmt) throw Error(ErrorCategory::Usage, QStringLiteral("The statement is not prepared"));
    if (!s.cursor) return 0;
    const QString& ctx = s.context;
    qsizetype got = 0;
    try {
        Firebird::IAttachment* att = s.attachment->require();
        // Only the transaction the cursor was opened in may fetch from it.
        if (!tx.state() || tx.state()->tra != s.cursorTra)
            throw Error(ErrorCategory::Usage,
                        QStringLiteral("The cursor's transaction is not active: %1").arg(ctx));
        Firebird::ITransaction* tra = s.cursorTra;
        // The buffer's column count must match the select's columns.
        if (rows.columnCount() != int(s.outColumns.size()))
            throw Error(ErrorCategory::Usage, QStringLiteral("Rows of %1 columns for a select of %2")
                                                  .arg(rows.columnCount())
                                                  .arg(s.outColumns.size()));
        unsigned char* msg = s.cursorBuf.data();
        const int nOut = int(s.outColumns.size());
        Status st;
        // Reads at most maxRows rows and returns how many it read; a cursor already closed gives
        // 0.
        while (got < maxRows) {
            const int r = s.cursor->fetchNext(st.get(), msg);
            if (r == Firebird::IStatus::RESULT_NO_DATA) {
                s.closeCursor();
                break;
            }
            if (r != Firebird::IStatus::RESULT_OK) st.check(ctx);
            // A buffer that takes whole messages copies each one with its offsets; otherwise the
            // fields are added one by one, blobs read here through their id.
            if (rows.takesMessages()) {
                rows.appendMessage(msg, s.cursorOffsets.data(), s.cursorNullOffsets.data());
            } else {
                rows.beginRow();
                for (int i = 0; i < nOut; ++i) {
                    const auto k = static_cast<size_t>(i);
                    const unsigned char* p = msg + s.cursorOffsets[k];
                    if (load<std::int16_t>(msg + s.cursorNullOffsets[k]) != 0)
                        rows.addNull();
                    else if (static_cast<unsigned>(s.outColumns.at(i).sqlType) == SQL_BLOB)
                        rows.addBlob(readBlob(att, tra, load<ISC_QUAD>(p)));
                    else
                        rows.addMessageValue(p);
                }
                rows.endRow();
            }
            ++got;
        }
    } catch (...) {
        s.closeCursor();
        throw;
    }
    return got;
}

// Counts a select's rows by fetching them all without decoding any field; no cursor is left open.
std::int64_t Statement::fetchCount(Transaction& tx) {
    StatementState& s = runnable(m_state, tx);
    if (!selects(s)) throw Error(ErrorCategory::Usage, QStringLiteral("Not a select: %1").arg(s.sql));
    Firebird::IAttachment* att = s.attachment->require();
    Firebird::ITransaction* tra = tx.state()->require();
    const QString& ctx = s.context;
    InputMessage in;
    buildInput(s, att, tra, ctx, in);
    OutputMessage out;
    describeOutput(s, ctx, out);
    std::int64_t n = 0;
    fetchSelect(s, tra, ctx, in, out, [&] { ++n; });
    return n;
}

} // namespace orv::fb
