/*
 * Holds one SQL value in a variant and converts it between C++/Qt types and the typed getters. The
 * constructors map each input type onto one alternative. A null QString, a null char pointer, a
 * null QByteArray and an invalid date or time leave the value Null. type() reads the variant's
 * index as the Type, so the alternatives must be declared in the enum's order. Each to...() getter
 * accepts a fixed set of source types, with Null giving a zero or empty result. Any other source,
 * or text that does not parse, throws a Conversion error naming the SQL type.
 */
#include "platform/fb/Value.h"
#include "platform/fb/Error.h"

#include <QMetaType>
#include <cmath>
#include <limits>

namespace orv::fb {

namespace {

[[noreturn]] void conversionError(const Value& v, const char* target) {
    throw Error(ErrorCategory::Conversion,
                QStringLiteral("Cannot convert %1 value \"%2\" to %3")
                    .arg(Value::typeName(v.type()), v.toString(), QLatin1String(target)));
}

// Tries the ISO date format, then day.month.year with and without leading zeros, and last an ISO
// timestamp whose date part is kept; it returns an invalid QDate when nothing matches.
QDate parseDate(const QString& text) {
    const QString t = text.trimmed();
    for (const char* fmt : {"yyyy-MM-dd", "dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(fmt));
        if (d.isValid()) return d;
    }
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    return dt.isValid() ? dt.date() : QDate();
}

// Tries ISO with milliseconds, then the listed space-separated forms from most to least precise,
// and last a date alone taken at the start of its day.
QDateTime parseDateTime(const QString& text) {
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (dt.isValid()) return dt;
    for (const char* fmt : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                            "dd.MM.yyyy HH:mm:ss.zzz", "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm"}) {
        dt = QDateTime::fromString(t, QLatin1String(fmt));
        if (dt.isValid()) return dt;
    }
    const QDate d = parseDate(t);
    return d.isValid() ? d.startOfDay() : QDateTime();
}

} // namespace

Value::Value(bool v) : m_v(v) {}
Value::Value(std::int16_t v) : m_v(v) {}
// int and long are widened to fixed-width types, so an int is stored as Int32 and a long as Int64
// whatever their platform sizes.
Value::Value(int v) : m_v(std::int32_t(v)) {}
Value::Value(long v) : m_v(std::int64_t(v)) {}
Value::Value(long long v) : m_v(std::int64_t(v)) {}
Value::Value(double v) : m_v(v) {}
Value::Value(const orv::Decimal& v) : m_v(v) {}
Value::Value(const QString& v) {
    if (!v.isNull()) m_v = v;
}
Value::Value(const char* utf8) {
    if (utf8) m_v = QString::fromUtf8(utf8);
}
Value::Value(const QByteArray& bytes) {
    if (!bytes.isNull()) m_v = bytes;
}
Value::Value(const QDate& v) {
    if (v.isValid()) m_v = v;
}
Value::Value(const QTime& v) {
    if (v.isValid()) m_v = v;
}
Value::Value(const QDateTime& v) {
    // An invalid QDateTime whose date and time are each valid is a local wall-clock time that does
    // not exist; it is kept with the same fields in UTC instead of being dropped to Null.
    if (v.isValid())
        m_v = v;
    else if (v.date().isValid() && v.time().isValid())
        m_v = QDateTime(v.date(), v.time(), Qt::UTC); // a wall-clock time the local zone skips: kept as it is
}

Value Value::fromVariant(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    // The Decimal check comes before the switch because its metatype id is not one of the built-in
    // QMetaType cases.
    if (v.metaType() == QMetaType::fromType<orv::Decimal>()) return Value(v.value<orv::Decimal>());
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return Value(v.toBool());
    case QMetaType::Short:
    case QMetaType::UShort:
    // Single-byte and 16-bit types all become Int16; a UShort above 32767 wraps in the cast.
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Value(static_cast<std::int16_t>(v.toInt()));
    case QMetaType::Int:
        return Value(v.toInt());
    // UInt fits a long long, so it goes through toLongLong unchanged.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Value(static_cast<long long>(v.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qulonglong u = v.toULongLong(&ok);
        // Unsigned 64-bit values from 2^63 upward have no signed counterpart and are rejected.
        if (!ok || u > static_cast<qulonglong>(std::numeric_limits<long long>::max()))
            throw Error(ErrorCategory::Conversion, QStringLiteral("Integer value out of range: %1").arg(u));
        return Value(static_cast<long long>(u));
    }
    case QMetaType::Float:
    case QMetaType::Double:
        return Value(v.toDouble());
    case QMetaType::QString:
        return Value(v.toString());
    case QMetaType::QByteArray:
        return Value(v.toByteArray());
    case QMetaType::QDate:
        return Value(v.toDate());
    case QMetaType::QTime:
        return Value(v.toTime());
    case QMetaType::QDateTime:
        return Value(v.toDateTime());
    default:
        break;
    }
    // Any other type that QVariant can render as a string is sent as text.
    if (v.canConvert<QString>()) return Value(v.toString());
    throw Error(ErrorCategory::Conversion,
                QStringLiteral("No SQL value for a QVariant of type %1").arg(QLatin1String(v.typeName())));
}

QVariant Value::toVariant() const {
    switch (type()) {
    case Type::Null:
        return {};
    case Type::Boolean:
        return std::get<bool>(m_v);
    case Type::Int16:
        return QVariant::fromValue<short>(std::get<std::int16_t>(m_v));
    case Type::Int32:
        return std::get<std::int32_t>(m_v);
    case Type::Int64:
        return QVariant::fromValue<qlonglong>(std::get<std::int64_t>(m_v));
    case Type::Decimal:
        return QVariant::fromValue(std::get<orv::Decimal>(m_v));
    case Type::Double:
        return std::get<double>(m_v);
    case Type::Text:
        return std::get<QString>(m_v);
    case Type::Binary:
        return std::get<QByteArray>(m_v);
    case Type::Date:
        return std::get<QDate>(m_v);
    case Type::Time:
        return std::get<QTime>(m_v);
    case Type::Timestamp:
        return std::get<QDateTime>(m_v);
    }
    return {};
}

Value::Type Value::type() const {
    return static_cast<Type>(m_v.index());
}

bool Value::isInteger() const {
    const Type t = type();
    return t == Type::Int16 || t == Type::Int32 || t == Type::Int64;
}

bool Value::isNumeric() const {
    return isInteger() || type() == Type::Decimal || type() == Type::Double;
}

bool Value::toBool() const {
    switch (type()) {
    case Type::Null:
        return false;
    case Type::Boolean:
        return std::get<bool>(m_v);
    case Type::Int16:
    case Type::Int32:
    case Type::Int64:
        return toInt64() != 0;
    case Type::Decimal:
        return !std::get<orv::Decimal>(m_v).isZero();
    case Type::Double:
        return std::get<double>(m_v) != 0.0;
    case Type::Text: {
        const QString t = std::get<QString>(m_v).trimmed().toLower();
        // Text is compared trimmed and lower-cased, so " TRUE " is true and "N" is false; empty
        // text is false, and any other word falls through to the error.
        if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("t") ||
            t == QLatin1String("y"))
            return true;
        if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("f") ||
            t == QLatin1String("n") || t.isEmpty())
            return false;
        break;
    }
    default:
        break;
    }
    conversionError(*this, "BOOLEAN");
}

std::int64_t Value::toInt64() const {
    switch (type()) {
    case Type::Null:
        return 0;
    case Type::Boolean:
        return std::get<bool>(m_v) ? 1 : 0;
    case Type::Int16:
        return std::get<std::int16_t>(m_v);
    case Type::Int32:
        return std::get<std::int32_t>(m_v);
    case Type::Int64:
        return std::get<std::int64_t>(m_v);
    case Type::Decimal: {
        const orv::Decimal& d = std::get<orv::Decimal>(m_v);
        // Rounding down to scale 0 changes a value with a fractional part, e.g. 12.50 becomes 12,
        // which differs from 12.50, so only whole decimals convert.
        if (d.rescaled(0, orv::Decimal::Rounding::Down) != d) conversionError(*this, "an integer");
        return d.truncated();
    }
    case Type::Double: {
        const double d = std::get<double>(m_v);
        // The bounds are -2^63 and 2^63; the upper one is exclusive because 2^63 itself overflows
        // int64, and NaN fails the trunc comparison.
        if (std::trunc(d) != d || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
            conversionError(*this, "an integer");
        return static_cast<std::int64_t>(d);
    }
    case Type::Text: {
        bool ok = false;
        // A plain integer is tried first; otherwise the text is parsed as a decimal and accepted
        // only if it has no fractional part.
        const qlonglong n = std::get<QString>(m_v).trimmed().toLongLong(&ok);
        if (ok) return n;
        const auto d = orv::Decimal::tryParse(std::get<QString>(m_v));
        if (d && d->rescaled(0, orv::Decimal::Rounding::Down) == *d) return d->truncated();
        break;
    }
    default:
        break;
    }
    conversionError(*this, "an integer");
}

int Value::toInt() const {
    const std::int64_t v = toInt64();
    // Narrows after the 64-bit conversion; e.g. 3000000000 exceeds the int range and throws.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        conversionError(*this, "INTEGER");
    return static_cast<int>(v);
}

orv::Decimal Value::toDecimal() const {
    switch (type()) {
    case Type::Null:
        return {};
    case Type::Boolean:
    case Type::Int16:
    case Type::Int32:
    case Type::Int64:
        return orv::Decimal::fromInt(toInt64());
    case Type::Decimal:
        return std::get<orv::Decimal>(m_v);
    case Type::Double: {
        const double d = std::get<double>(m_v);
        // NaN and infinities have no decimal form and go to the conversion error.
        if (!std::isfinite(d)) break;
        try {
            // Six decimals keep what a double can say about ordinary amounts; trailing zeros go.
            // Large values keep fewer decimals, as many as 64 bits leave room for.
            int scale = 6;
            // The scale drops until |d|·10^scale fits below 9.2e18; e.g. for d = 1e14, 10^6 and
            // 10^5 give 1e20 and 1e19, so scale ends at 4 (1e18).
            while (scale > 0 && std::fabs(d) * std::pow(10.0, scale) >= 9.2e18)
                --scale;
            const orv::Decimal r = orv::Decimal::fromDouble(d, scale);
            return orv::Decimal::parse(r.toPlainString());
        } catch (const orv::DecimalError&) {
        }
        break;
    }
    case Type::Text: {
        if (auto d = orv::Decimal::tryParse(std::get<QString>(m_v))) return *d;
        break;
    }
    default:
        break;
    }
    conversionError(*this, "DECIMAL");
}

double Value::toDouble() const {
    switch (type()) {
    case Type::Null:
        return 0.0;
    case Type::Double:
        return std::get<double>(m_v);
    case Type::Decimal:
        return std::get<orv::Decimal>(m_v).toDouble();
    case Type::Boolean:
    case Type::Int16:
    case Type::Int32:
    case Type::Int64:
        return static_cast<double>(toInt64());
    case Type::Text: {
        QString t = std::get<QString>(m_v).trimmed();
        // A decimal comma is accepted by turning it into a point, so "12,50" gives 12.5.
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (ok) return d;
        break;
    }
    default:
        break;
    }
    conversionError(*this, "DOUBLE PRECISION");
}

QString Value::toString() const {
    switch (type()) {
    case Type::Null:
        return {};
    case Type::Boolean:
        return std::get<bool>(m_v) ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Int16:
    case Type::Int32:
    case Type::Int64:
        return QString::number(toInt64());
    case Type::Decimal:
        return std::get<orv::Decimal>(m_v).toString();
    case Type::Double:
        // Seventeen significant digits are enough for the text to read back as the same double.
        return QString::number(std::get<double>(m_v), 'g', 17);
    case Type::Text:
        return std::get<QString>(m_v);
    case Type::Binary:
        // Bytes are read as UTF-8, the counterpart of toBytes() encoding text as UTF-8.
        return QString::fromUtf8(std::get<QByteArray>(m_v));
    case Type::Date:
        return std::get<QDate>(m_v).toString(Qt::ISODate);
    case Type::Time:
        return std::get<QTime>(m_v).toString(QStringLiteral("HH:mm:ss.zzz"));
    case Type::Timestamp:
        return std::get<QDateTime>(m_v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    return {};
}

QByteArray Value::toBytes() const {
    if (type() == Type::Binary) return std::get<QByteArray>(m_v);
    return toString().toUtf8();
}

QDate Value::toDate() const {
    switch (type()) {
    case Type::Null:
        return {};
    case Type::Date:
        return std::get<QDate>(m_v);
    case Type::Timestamp:
        return std::get<QDateTime>(m_v).date();
    case Type::Text: {
        const QDate d = parseDate(std::get<QString>(m_v));
        if (d.isValid()) return d;
        break;
    }
    default:
        break;
    }
    conversionError(*this, "DATE");
}

QTime Value::toTime() const {
    switch (type()) {
    case Type::Null:
        return {};
    case Type::Time:
        return std::get<QTime>(m_v);
    case Type::Timestamp:
        return std::get<QDateTime>(m_v).time();
    case Type::Text: {
        const QString t = std::get<QString>(m_v).trimmed();
        // Formats go from most to least precise; "H:mm" accepts an hour without a leading zero.
        for (const char* fmt : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm", "H:mm"}) {
            const QTime tm = QTime::fromString(t, QLatin1String(fmt));
            if (tm.isValid()) return tm;
        }
        break;
    }
    default:
        break;
    }
    conversionError(*this, "TIME");
}

QDateTime Value::toDateTime() const {
    switch (type()) {
    case Type::Null:
        return {};
    case Type::Timestamp:
        return std::get<QDateTime>(m_v);
    case Type::Date:
        return std::get<QDate>(m_v).startOfDay();
    case Type::Text: {
        const QDateTime dt = parseDateTime(std::get<QString>(m_v));
        if (dt.isValid()) return dt;
        break;
    }
    default:
        break;
    }
    conversionError(*this, "TIMESTAMP");
}

bool operator==(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    // Timestamps compare by date and time fields only, ignoring the time spec, so a value stored
    // in UTC by the QDateTime constructor equals a local one with the same fields.
    if (a.type() == Value::Type::Timestamp) {
        const QDateTime& x = std::get<QDateTime>(a.m_v);
        const QDateTime& y = std::get<QDateTime>(b.m_v);
        return x.date() == y.date() && x.time() == y.time();
    }
    return a.m_v == b.m_v;
}

// These names appear in the text of conversion errors.
QString Value::typeName(Type t) {
    switch (t) {
    case Type::Null:
        return QStringLiteral("NULL");
    case Type::Boolean:
        return QStringLiteral("BOOLEAN");
    case Type::Int16:
        return QStringLiteral("SMALLINT");
    case Type::Int32:
        return QStringLiteral("INTEGER");
    case Type::Int64:
        return QStringLiteral("BIGINT");
    case Type::Decimal:
        return QStringLiteral("DECIMAL");
    case Type::Double:
        return QStringLiteral("DOUBLE PRECISION");
    case Type::Text:
        return QStringLiteral("text");
    case Type::Binary:
        return QStringLiteral("binary");
    case Type::Date:
        return QStringLiteral("DATE");
    case Type::Time:
        return QStringLiteral("TIME");
    case Type::Timestamp:
        return QStringLiteral("TIMESTAMP");
    }
    return {};
}

} // namespace orv::fb
