/*
 * Classifies and converts report values, each of which holds either an exact Decimal or a
 * QVariant. Every query checks the Decimal first, so a Decimal value is never treated as a date or
 * an empty value. toDecimal converts integers exactly, converts doubles through a 15-digit decimal
 * text, and parses strings. plainText formats dates as dd.MM.yyyy and uses a comma as the decimal
 * separator.
 */
#include "platform/report/ReportValue.h"

#include <algorithm>
#include <cmath>

namespace orv::report {

namespace {
bool isNumericType(int id) {
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}
bool isIntegerType(int id) {
    // Floating types are left out here so that they go through decimalOfDouble instead of a
    // truncating toLongLong.
    return isNumericType(id) && id != QMetaType::Double && id != QMetaType::Float;
}

// A double as the decimal it stands for: 15 significant digits in plain notation, trailing
// zeros dropped so the scale stays as small as the value allows.
std::optional<Decimal> decimalOfDouble(double v) {
    // NaN and infinities have no decimal form.
    if (!std::isfinite(v)) return std::nullopt;
    if (v == 0) return Decimal();
    const QString e = QString::number(std::fabs(v), 'e', 14);
    const int exp10 = e.mid(e.indexOf(QLatin1Char('e')) + 1).toInt();
    // The exponent picks the number of fraction digits that keeps 15 significant digits, capped at
    // Decimal::MaxScale. For example, 1234.5 has exp10 3, so 11 digits give "1234.50000000000",
    // which trims to "1234.5".
    QString t = QString::number(v, 'f', std::clamp(14 - exp10, 0, Decimal::MaxScale));
    // Zeros are trimmed only after a point. 1e20 gets 0 fraction digits, and its integer zeros
    // must stay.
    if (t.contains(QLatin1Char('.')))
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
    // A whole value such as 2.0 trims to "2.", so the bare point is dropped.
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return Decimal::tryParse(t);
}
} // namespace

bool ReportValue::isNull() const {
    if (m_decimal) return false;
    if (!m_variant.isValid() || m_variant.isNull()) return true;
    switch (m_variant.typeId()) {
    case QMetaType::QDate:
        return !m_variant.toDate().isValid();
    case QMetaType::QDateTime:
        return !m_variant.toDateTime().isValid();
    case QMetaType::QTime:
        return !m_variant.toTime().isValid();
    default:
        return false;
    }
}

bool ReportValue::isNumber() const {
    return m_decimal.has_value() || isNumericType(m_variant.typeId());
}
bool ReportValue::isDate() const {
    return !m_decimal && m_variant.typeId() == QMetaType::QDate;
}
bool ReportValue::isDateTime() const {
    return !m_decimal && m_variant.typeId() == QMetaType::QDateTime;
}

std::optional<Decimal> ReportValue::toDecimal() const {
    if (m_decimal) return m_decimal;
    if (isNull()) return std::nullopt;
    const int id = m_variant.typeId();
    if (isIntegerType(id)) return Decimal::fromInt(m_variant.toLongLong());
    if (id == QMetaType::Double || id == QMetaType::Float) return decimalOfDouble(m_variant.toDouble());
    if (id == QMetaType::QString) return Decimal::tryParse(m_variant.toString());
    return std::nullopt;
}

QDateTime ReportValue::toDateTime() const {
    if (m_decimal) return {};
    // A date becomes the start of that day in local time.
    if (m_variant.typeId() == QMetaType::QDate) return m_variant.toDate().startOfDay();
    return m_variant.toDateTime();
}

QString ReportValue::plainText() const {
    if (m_decimal) return m_decimal->toString(QLatin1Char(','));
    switch (m_variant.typeId()) {
    case QMetaType::QDate:
        return m_variant.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return m_variant.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::QTime:
        return m_variant.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float: {
        // The value is written with 15 significant digits, and the point is then swapped for a
        // comma.
        QString s = QString::number(m_variant.toDouble(), 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    case QMetaType::Bool:
        return m_variant.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return m_variant.toString();
    }
}

bool operator==(const ReportValue& a, const ReportValue& b) {
    if (a.m_decimal || b.m_decimal) {
        // If either side holds a Decimal, both sides compare as decimals. A Decimal 5 equals an
        // int 5 or the text "5", and a side that is empty or not a number makes the two unequal.
        auto da = a.toDecimal(), db = b.toDecimal();
        return da && db && *da == *db;
    }
    // Without decimals, QVariant's own equality decides.
    return a.m_variant == b.m_variant;
}

} // namespace orv::report
