/*
 * Converts values between the QVariant types a row may hold and a field's declared type. It also
 * parses and formats the text a user edits or sees, and compares values in the field's type. Field
 * reads its value from the owning dataset's current record at its index and writes through the
 * dataset's setFieldValue, so convert and parseText decide what reaches a row. decimalOf is the
 * common path for exact numbers and feeds both convert and wholeNumberProblem. Failures surface as
 * DataError of the Conversion kind, with DecimalError mapped to it, and sameConvertedValues also
 * serves callers that convert a sought value once.
 */
#include "platform/data/Field.h"
#include "platform/data/SameValue.h"

#include "platform/data/DataError.h"
#include "platform/data/Dataset.h"
#include "platform/data/NumberFormat.h"
#include "platform/data/WholeNumbers.h"

#include <QMetaType>
#include <cmath>
#include <limits>

namespace orv::data {
namespace {

// Date and time text written by formatEdit and by Text conversion of dates; parseDate tries the
// date form first.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kTimeFormat = QStringLiteral("hh:mm:ss");

// The message carries the value as text and the field's display label.
DataError conversionError(const Field& f, const QVariant& v) {
    return DataError(DataError::Kind::Conversion,
                     QStringLiteral("\"%1\" не является допустимым значением поля %2")
                         .arg(v.toString(), f.displayLabel()));
}

// Bool is excluded; callers that accept it test QMetaType::Bool separately.
bool isIntegralVariant(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Drops no-break spaces and ordinary spaces anywhere in the text, so grouped digits such as "1
// 234,50" become "1234,50".
QString trimmedNumberText(const QString& s) {
    QString t = s.trimmed();
    t.remove(QChar(0x00A0));
    t.remove(QLatin1Char(' '));
    return t;
}

QDate parseDate(const QString& text) {
    const QString t = text.trimmed();
    // Formats are tried in order and the first valid date wins; when none fits, the result is an
    // invalid date.
    for (const char* fmt : {"dd.MM.yyyy", "d.M.yyyy", "dd.MM.yy", "yyyy-MM-dd"}) {
        QDate d = QDate::fromString(t, QLatin1String(fmt));
        if (d.isValid()) {
            // Two-digit years are read in the 1900s, so years before 1950 move on a century:
            // "05.03.24" gives 2024, while "05.03.51" stays 1951.
            if (QLatin1String(fmt) == QLatin1String("dd.MM.yy") && d.year() < 1950) d = d.addYears(100);
            return d;
        }
    }
    return {};
}

QDateTime parseDateTime(const QString& text) {
    const QString t = text.trimmed();
    for (const char* fmt : {"dd.MM.yyyy hh:mm:ss.zzz", "dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm",
                            "yyyy-MM-ddThh:mm:ss.zzz", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm:ss"}) {
        QDateTime d = QDateTime::fromString(t, QLatin1String(fmt));
        if (d.isValid()) return d;
        // A wall-clock time the local zone skips (clocks moved on): kept as typed.
        if (d.date().isValid() && d.time().isValid()) return QDateTime(d.date(), d.time(), Qt::UTC);
    }
    // Text that matches none of the formats is tried as a date alone, at midnight.
    QDate d = parseDate(t);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

} // namespace

bool isNumericType(FieldType t) {
    switch (t) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Decimal:
    case FieldType::Double:
        return true;
    default:
        return false;
    }
}

QString fieldTypeName(FieldType t) {
    switch (t) {
    case FieldType::Unknown:
        return QStringLiteral("Unknown");
    case FieldType::Boolean:
        return QStringLiteral("Boolean");
    case FieldType::SmallInt:
        return QStringLiteral("SmallInt");
    case FieldType::Integer:
        return QStringLiteral("Integer");
    case FieldType::BigInt:
        return QStringLiteral("BigInt");
    case FieldType::Decimal:
        return QStringLiteral("Decimal");
    case FieldType::Double:
        return QStringLiteral("Double");
    case FieldType::Text:
        return QStringLiteral("Text");
    case FieldType::Memo:
        return QStringLiteral("Memo");
    case FieldType::Blob:
        return QStringLiteral("Blob");
    case FieldType::Date:
        return QStringLiteral("Date");
    case FieldType::Time:
        return QStringLiteral("Time");
    case FieldType::Timestamp:
        return QStringLiteral("Timestamp");
    }
    // Reached only for a value outside the enumeration, giving an empty name.
    return {};
}

bool isDecimalVariant(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<orv::Decimal>();
}

// Takes Decimal values as they are, whole numbers and bools exactly, and doubles rounded to a
// scale. Anything else is parsed as text after its spaces are removed.
orv::Decimal decimalOf(const QVariant& v) {
    if (isDecimalVariant(v)) return v.value<orv::Decimal>();
    if (isIntegralVariant(v)) return orv::Decimal::fromInt(v.toLongLong());
    if (v.metaType().id() == QMetaType::Bool) return orv::Decimal::fromInt(v.toBool() ? 1 : 0);
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
        double d = v.toDouble();
        if (!std::isfinite(d)) throw orv::DecimalError("not a finite number");
        // Six decimals; large values keep as many as 64 bits leave room for.
        int scale = 6;
        // Example: 1e14 scaled by 10^6 is 1e20, which is too large. At scale 4 it is 1e18, under
        // 9.2e18, so four decimals are kept.
        while (scale > 0 && std::fabs(d) * std::pow(10.0, scale) >= 9.2e18)
            --scale;
        return orv::Decimal::fromDouble(d, scale);
    }
    return orv::Decimal::parse(trimmedNumberText(v.toString()));
}

namespace {

// The values a whole-number column holds.
std::pair<qint64, qint64> wholeRange(FieldType t) {
    // Types other than SmallInt and Integer, BigInt included, get the full 64-bit range.
    switch (t) {
    case FieldType::SmallInt:
        return {-32768, 32767};
    case FieldType::Integer:
        return {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    default:
        return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    }
}

} // namespace

// Returns an empty string when the field is not a whole-number type, when the value cannot be read
// as a number, or when the value fits. Otherwise it returns a user message naming caption.
QString wholeNumberProblem(const Field& field, const QVariant& v, const QString& caption) {
    const FieldType type = field.type();
    if (type != FieldType::SmallInt && type != FieldType::Integer && type != FieldType::BigInt) return {};
    orv::Decimal d;
    try {
        d = decimalOf(v);
    } catch (const orv::DecimalError&) {
        return {};
    }
    // Dropping the fraction and comparing shows whether there was one: 12.5 becomes 12, which
    // differs, so the value is rejected.
    const orv::Decimal whole = d.rescaled(0, orv::Decimal::Rounding::Down);
    if (whole != d)
        return QStringLiteral("Поле «%1» принимает только целые числа: %2 — не целое число.")
            .arg(caption, v.metaType().id() == QMetaType::QString ? v.toString().trimmed()
                                                                  : d.toString(QLatin1Char(',')));
    const auto [low, high] = wholeRange(type);
    const qint64 r = whole.truncated();
    // Example: 40000 in a SmallInt field is above 32767, and the message cites the range -32768 to
    // 32767.
    if (r < low || r > high)
        return QStringLiteral("Значение поля «%1» должно быть от %2 до %3.").arg(caption).arg(low).arg(high);
    return {};
}

Field::Field(Dataset* owner, const QString& name, FieldType type, FieldKind kind)
    : m_owner(owner), m_name(name), m_type(type), m_kind(kind) {}

QVariant Field::value() const {
    const Record r = m_owner->currentRecord();
    return r.value(m_index);
}

bool Field::isNull() const {
    return value().isNull();
}
QString Field::asString() const {
    return text();
}

qint64 Field::asInteger() const {
    QVariant v = value();
    // A null reads as 0, just as asDouble gives 0.0 and asBoolean gives false.
    if (v.isNull()) return 0;
    // Decimals drop their fraction; other types must convert through toLongLong, or a conversion
    // error is thrown.
    if (isDecimalVariant(v)) return v.value<orv::Decimal>().truncated();
    bool ok = false;
    qint64 r = v.toLongLong(&ok);
    if (!ok) throw conversionError(*this, v);
    return r;
}

orv::Decimal Field::asDecimal() const {
    QVariant v = value();
    if (v.isNull()) return orv::Decimal();
    try {
        return decimalOf(v);
    } catch (const orv::DecimalError&) {
        throw conversionError(*this, v);
    }
}

double Field::asDouble() const {
    QVariant v = value();
    if (v.isNull()) return 0.0;
    if (isDecimalVariant(v)) return v.value<orv::Decimal>().toDouble();
    bool ok = false;
    // Text is read with a comma taken as the decimal point, so "3,5" gives 3.5. Doubles and whole
    // numbers ignore this result and convert directly.
    double d = v.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (v.metaType().id() == QMetaType::Double || isIntegralVariant(v)) return v.toDouble();
    if (!ok) throw conversionError(*this, v);
    return d;
}

bool Field::asBoolean() const {
    QVariant v = value();
    if (v.isNull()) return false;
    if (isDecimalVariant(v)) return !v.value<orv::Decimal>().isZero();
    // Blank text, "0", "FALSE" and "F" in any case read as false, and any other text reads as
    // true. So "no" is true here, whereas convert's Boolean case rejects it.
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toUpper();
        return !(s.isEmpty() || s == QLatin1String("0") || s == QLatin1String("FALSE") ||
                 s == QLatin1String("F"));
    }
    return v.toBool();
}

QDate Field::asDate() const {
    QVariant v = value();
    if (v.isNull()) return {};
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.metaType().id() == QMetaType::QDate) return v.toDate();
    // Text that no date format fits gives an invalid date, not an error.
    return parseDate(v.toString());
}

QDateTime Field::asDateTime() const {
    QVariant v = value();
    if (v.isNull()) return {};
    // A date alone reads as midnight of that day.
    if (v.metaType().id() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
    return parseDateTime(v.toString());
}

void Field::setValue(const QVariant& v) {
    m_owner->setFieldValue(m_index, v);
}

void Field::setText(const QString& text) {
    // parseText runs first, so text it rejects throws before setFieldValue is called.
    setValue(parseText(text));
}

QVariant Field::parseText(const QString& text) const {
    // Text and memo fields keep even blank input as a string; every other type treats blank input
    // as null.
    if (m_type == FieldType::Text || m_type == FieldType::Memo) return convert(text);
    if (text.trimmed().isEmpty()) return QVariant();
    switch (m_type) {
    case FieldType::Date: {
        QDate d = parseDate(text);
        if (!d.isValid()) throw conversionError(*this, text);
        return d;
    }
    case FieldType::Timestamp: {
        QDateTime d = parseDateTime(text);
        if (!d.isValid()) throw conversionError(*this, text);
        return d;
    }
    case FieldType::Time: {
        QTime t = QTime::fromString(text.trimmed(), kTimeFormat);
        // Unlike convert, this accepts a time typed without seconds.
        if (!t.isValid()) t = QTime::fromString(text.trimmed(), QStringLiteral("hh:mm"));
        if (!t.isValid()) throw conversionError(*this, text);
        return t;
    }
    default:
        return convert(text);
    }
}

QVariant Field::convert(const QVariant& v) const {
    // Null and invalid inputs come back as a null variant for every type.
    if (v.isNull() || !v.isValid()) return QVariant();
    try {
        switch (m_type) {
        case FieldType::Unknown:
            return v;
        case FieldType::Text:
        case FieldType::Memo: {
            QString s;
            // Decimals use "." here whatever the display separator is, and dates use the
            // dd.MM.yyyy form.
            if (isDecimalVariant(v))
                s = v.value<orv::Decimal>().toPlainString(QLatin1Char('.'));
            else if (v.metaType().id() == QMetaType::QDate)
                s = v.toDate().toString(kDateFormat);
            else if (v.metaType().id() == QMetaType::QByteArray)
                s = QString::fromUtf8(v.toByteArray());
            else
                s = v.toString();
            // The length limit applies only to Text, and only when the size is positive; Memo has
            // no limit.
            if (m_type == FieldType::Text && m_size > 0 && s.size() > m_size)
                throw DataError(
                    DataError::Kind::Conversion,
                    QStringLiteral("Значение поля %1 длиннее %2 символов").arg(displayLabel()).arg(m_size));
            return s;
        }
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::BigInt: {
            qint64 r = 0;
            // Whole-number and bool variants are taken directly. Anything else goes through
            // decimalOf, so text like "12" or a double 12.0 is accepted while 12.5 is rejected.
            if (isIntegralVariant(v) || v.metaType().id() == QMetaType::Bool) {
                r = v.toLongLong();
            } else {
                orv::Decimal d = decimalOf(v);
                if (d.rescaled(0, orv::Decimal::Rounding::Down) != d)
                    throw DataError(DataError::Kind::Conversion,
                                    wholeNumberProblem(*this, v, displayLabel()));
                r = d.truncated();
            }
            const auto [low, high] = wholeRange(m_type);
            if (r < low || r > high)
                throw DataError(DataError::Kind::Conversion, wholeNumberProblem(*this, v, displayLabel()));
            // BigInt keeps a 64-bit value; SmallInt and Integer come back as int, which their
            // ranges fit.
            if (m_type == FieldType::BigInt) return QVariant::fromValue<qlonglong>(r);
            return QVariant(int(r));
        }
        case FieldType::Decimal: {
            orv::Decimal d = decimalOf(v);
            // Rounded half up to the field's scale, so 2.345 with scale 2 becomes 2.35.
            if (d.scale() != m_scale) d = d.rescaled(m_scale, orv::Decimal::Rounding::HalfUp);
            return QVariant::fromValue(d);
        }
        case FieldType::Double: {
            if (isDecimalVariant(v)) return v.value<orv::Decimal>().toDouble();
            // Text is stripped of spaces and takes a comma as the decimal point, so "1 234,5"
            // gives 1234.5.
            if (v.metaType().id() == QMetaType::QString) {
                bool ok = false;
                double d =
                    trimmedNumberText(v.toString()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
                if (!ok) throw conversionError(*this, v);
                return d;
            }
            bool ok = false;
            double d = v.toDouble(&ok);
            if (!ok) throw conversionError(*this, v);
            return d;
        }
        case FieldType::Boolean: {
            if (v.metaType().id() == QMetaType::Bool) return v;
            // Any nonzero whole number is true. Text must be 1, TRUE, T, 0, FALSE or F in any
            // case, or a conversion error is thrown.
            if (isIntegralVariant(v)) return v.toLongLong() != 0;
            const QString s = v.toString().trimmed().toUpper();
            if (s == QLatin1String("1") || s == QLatin1String("TRUE") || s == QLatin1String("T")) return true;
            if (s == QLatin1String("0") || s == QLatin1String("FALSE") || s == QLatin1String("F"))
                return false;
            throw conversionError(*this, v);
        }
        case FieldType::Date: {
            if (v.metaType().id() == QMetaType::QDate) return v;
            if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
            QDate d = parseDate(v.toString());
            if (!d.isValid()) throw conversionError(*this, v);
            return d;
        }
        case FieldType::Time: {
            if (v.metaType().id() == QMetaType::QTime) return v;
            if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().time();
            // Text must include seconds here.
            QTime t = QTime::fromString(v.toString().trimmed(), kTimeFormat);
            if (!t.isValid()) throw conversionError(*this, v);
            return t;
        }
        case FieldType::Timestamp: {
            if (v.metaType().id() == QMetaType::QDateTime) return v;
            if (v.metaType().id() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
            QDateTime d = parseDateTime(v.toString());
            if (!d.isValid()) throw conversionError(*this, v);
            return d;
        }
        case FieldType::Blob:
            if (v.metaType().id() == QMetaType::QByteArray) return v;
            // Other values are stored as their text encoded in UTF-8.
            return v.toString().toUtf8();
        }
    } catch (const orv::DecimalError&) {
        throw conversionError(*this, v);
    }
    // Reached only for a type outside the switch, leaving the value unchanged.
    return v;
}

QString Field::formatEdit(const QVariant& v) const {
    if (v.isNull()) return QString();
    if (isDecimalVariant(v)) return v.value<orv::Decimal>().toString(kDecimalSeparator);
    switch (v.metaType().id()) {
    case QMetaType::Double:
        // Fifteen significant digits, with the point replaced by the display separator.
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), kDecimalSeparator);
    case QMetaType::QDate:
        return v.toDate().toString(kDateFormat);
    case QMetaType::QTime:
        return v.toTime().toString(kTimeFormat);
    case QMetaType::QDateTime: {
        QDateTime d = v.toDateTime();
        // A timestamp at exactly midnight is shown as its date alone.
        return d.time() == QTime(0, 0) ? d.date().toString(kDateFormat)
                                       : d.toString(kDateFormat + QLatin1Char(' ') + kTimeFormat);
    }
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

QString Field::formatDisplay(const QVariant& v) const {
    // A display function takes over every value, nulls included.
    if (m_displayFn) return m_displayFn(v, *this);
    if (v.isNull()) return QString();
    if (!m_displayFormat.isEmpty()) {
        if (isDecimalVariant(v)) return formatNumber(v.value<orv::Decimal>(), m_displayFormat);
        switch (v.metaType().id()) {
        case QMetaType::Double:
            return formatNumber(v.toDouble(), m_displayFormat);
        case QMetaType::QDate:
            return v.toDate().toString(m_displayFormat);
        case QMetaType::QTime:
            return v.toTime().toString(m_displayFormat);
        case QMetaType::QDateTime:
            return v.toDateTime().toString(m_displayFormat);
        default:
            // Whole numbers go through Decimal so the number format applies to them; other types
            // fall through to the plain forms.
            if (isIntegralVariant(v))
                return formatNumber(orv::Decimal::fromInt(v.toLongLong()), m_displayFormat);
            break;
        }
    }
    // Without a display format, a decimal shows all its digits in plain notation.
    if (m_type == FieldType::Decimal && isDecimalVariant(v))
        return v.value<orv::Decimal>().toPlainString(kDecimalSeparator);
    return formatEdit(v);
}

bool Field::sameValue(const QVariant& a, const QVariant& b, bool ignoreCase) const {
    const bool an = a.isNull(), bn = b.isNull();
    // A null equals only another null.
    if (an || bn) return an && bn;
    QVariant ca, cb;
    try {
        ca = convert(a);
        cb = convert(b);
    } catch (const DataError&) {
        // A value the field cannot hold equals nothing, not even an identical unconvertible value.
        return false;
    }
    return sameConvertedValues(m_type, ca, cb, ignoreCase);
}

bool sameConvertedValues(FieldType type, const QVariant& ca, const QVariant& cb, bool ignoreCase) {
    // Decimals compare by Decimal equality and strings by the case option. On an Unknown field,
    // values of different types compare as text, so 5 and "5" match.
    if (isDecimalVariant(ca) && isDecimalVariant(cb))
        return ca.value<orv::Decimal>() == cb.value<orv::Decimal>();
    if (ca.metaType().id() == QMetaType::QString && cb.metaType().id() == QMetaType::QString)
        return QString::compare(ca.toString(), cb.toString(),
                                ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
    if (type == FieldType::Unknown && ca.metaType() != cb.metaType()) return ca.toString() == cb.toString();
    return ca == cb;
}

} // namespace orv::data
