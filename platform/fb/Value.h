#pragma once
// One SQL value as it travels between the program and the database: null, integers, exact
// decimals, double, text, bytes, date, time, timestamp, boolean. Blobs are Text (text blobs)
// or Binary (other blobs) of any size.

#include "platform/core/Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <variant>

namespace orv::fb {

class Value {
public:
    enum class Type {
        Null,
        Boolean,
        Int16,
        Int32,
        Int64,
        Decimal,
        Double,
        Text,
        Binary,
        Date,
        Time,
        Timestamp
    };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v);
    Value(std::int16_t v);
    Value(int v);
    Value(long v);
    Value(long long v);
    Value(double v);
    Value(const orv::Decimal& v);
    Value(const QString& v);
    Value(const char* utf8);        // text; a null pointer is a null value
    Value(const QByteArray& bytes); // binary (OCTETS text, binary blob)
    Value(const QDate& v);          // an invalid date is a null value
    Value(const QTime& v);          // an invalid time is a null value
    Value(const QDateTime& v);      // date and time fields as they are (no time-zone shift); a
                                    // time the local zone skips (clocks moved on) is kept too

    // A null QVariant (or an invalid one) gives a null value; orv::Decimal inside a QVariant is
    // recognised. Unknown types go through QVariant::toString(). Throws Error(Conversion)
    // for a variant that has no text form.
    static Value fromVariant(const QVariant& v);
    // Decimal goes in as QVariant::fromValue<orv::Decimal>; a null value is a null QVariant.
    QVariant toVariant() const;

    Type type() const;
    bool isNull() const { return type() == Type::Null; }
    bool isInteger() const; // Int16, Int32 or Int64
    bool isNumeric() const; // integers, Decimal, Double

    // Conversions. Exact where possible; each throws Error (category Conversion) when the value
    // cannot be represented (text that is no number, a fraction asked as an integer, overflow).
    // On a null value: false, 0, empty decimal, 0.0, empty string/bytes, invalid date/time.
    bool toBool() const;
    std::int64_t toInt64() const;
    int toInt() const;
    orv::Decimal toDecimal() const; // integers at scale 0, doubles at up to 6 decimals, text parsed
    double toDouble() const;
    QString toString() const;   // decimals with all their scale ("12.50"), dates ISO
    QByteArray toBytes() const; // text as UTF-8
    QDate toDate() const;       // a timestamp gives its date; text "yyyy-MM-dd" or "dd.MM.yyyy"
    QTime toTime() const;
    QDateTime toDateTime() const; // a date gives its midnight

    // Same type and same content; Decimal compares by value (1.50 == 1.5).
    friend bool operator==(const Value& a, const Value& b);

    static QString typeName(Type t);

private:
    std::variant<std::monostate, bool, std::int16_t, std::int32_t, std::int64_t, orv::Decimal, double,
                 QString, QByteArray, QDate, QTime, QDateTime>
        m_v;
};

} // namespace orv::fb
