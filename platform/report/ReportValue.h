#pragma once
// One value of a report row: empty, an exact decimal (money, rates) or any other QVariant.

#include "platform/core/Decimal.h"

#include <QDateTime>
#include <QVariant>
#include <optional>

namespace orv::report {

class ReportValue {
public:
    ReportValue() = default;
    ReportValue(const QVariant& v) : m_variant(v) {}                // NOLINT: implicit on purpose
    ReportValue(const Decimal& d) : m_decimal(d) {}                 // NOLINT
    ReportValue(const QString& s) : m_variant(s) {}                 // NOLINT
    ReportValue(const char* s) : m_variant(QString::fromUtf8(s)) {} // NOLINT
    ReportValue(int v) : m_variant(v) {}                            // NOLINT
    ReportValue(qlonglong v) : m_variant(v) {}                      // NOLINT
    ReportValue(const QDate& d) : m_variant(d) {}                   // NOLINT
    ReportValue(const QDateTime& d) : m_variant(d) {}               // NOLINT

    // Empty: no value, or a date, time or moment that is not valid (a missing date).
    bool isNull() const;
    bool isDecimal() const { return m_decimal.has_value(); }
    bool isNumber() const;
    bool isDate() const;
    bool isDateTime() const;

    const QVariant& variant() const { return m_variant; }
    // The value as an exact decimal: decimals as they are, integers exactly, other numbers and
    // numeric texts through their shortest decimal text; nullopt when it is no number.
    std::optional<Decimal> toDecimal() const;
    QDateTime toDateTime() const;

    // The text shown when no display format is given (Russian conventions).
    QString plainText() const;

    friend bool operator==(const ReportValue& a, const ReportValue& b);

private:
    QVariant m_variant;
    std::optional<Decimal> m_decimal;
};

} // namespace orv::report
