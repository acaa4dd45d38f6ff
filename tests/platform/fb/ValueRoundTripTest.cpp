/*
 * Writes a value into one column of a fresh VALS row, reads it back, and checks type and equality.
 * Cases cover every column type at its limits, nulls, conversions made while binding, values that
 * do not fit and the error each gives, wall-clock timestamps in an hour skipped by daylight
 * saving, and the column descriptions of a result. Every write goes through roundTrip, which
 * commits the row before the read.
 */
#include "FbTestSchema.h"

#include "platform/fb/Error.h"

#include <ctime>

using namespace orv::fb;
using orv::Decimal;

namespace orv::fb::test {
namespace {

// One case: the VALS column to write, the value bound, and the value expected back, which may
// differ in type or scale from the one bound.
struct RoundTrip {
    const char* column;
    Value in;
    Value expected;
};

// Fills size bytes with (i * 131 + i / 7) & 0xFF. For example, i = 8 gives 1048 + 1 = 1049, which
// is 25 after the mask. The bytes are not a plain repeat, so a shifted or truncated blob would not
// compare equal.
QByteArray pattern(qsizetype size) {
    QByteArray b(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return b;
}

class ValueRoundTrip : public FbTest {
protected:
    // Writes `in` into a fresh row and reads the column back.
    Value roundTrip(const QString& column, const Value& in) {
        TransactionGuard tx(att());
        const int id = ++m_id;
        att().exec(tx, QStringLiteral("INSERT INTO VALS (ID, %1) VALUES (:ID, :V)").arg(column),
                   {{"ID", id}, {"V", in}});
        tx.commit();
        return att().scalar(QStringLiteral("SELECT %1 FROM VALS WHERE ID = :ID").arg(column), {{"ID", id}});
    }
    int m_id = 0;
};

TEST_F(ValueRoundTrip, EveryTypeComesBackAsWritten) {
    // Exactly ten characters, the VARCHAR(10) limit of V_NAME, so a full-length non-ASCII text
    // must fit.
    const QString cyr10 = QStringLiteral("Щёлковский"); // ten characters, twenty bytes
    const QByteArray mib = pattern(1024 * 1024);
    QString bigText;
    while (bigText.size() < 1024 * 1024)
        bigText += QStringLiteral("Строка текста №%1; ").arg(bigText.size());
    const QDateTime ts(QDate(2023, 12, 31), QTime(23, 59, 58, 987));

    // V_CODE is the only case where the value changes: "Ж" comes back padded with spaces to three
    // characters. Empty texts and the empty blob must stay empty, not turn into nulls.
    const RoundTrip cases[] = {
        {"V_SMALL", Value(std::int16_t(-32768)), Value(std::int16_t(-32768))},
        {"V_INT", Value(2147483647), Value(2147483647)},
        {"V_BIG", Value(static_cast<long long>(-9223372036854775807LL)),
         Value(static_cast<long long>(-9223372036854775807LL))},
        {"V_MONEY", Value(Decimal(9999999999999999, 2)), Value(Decimal(9999999999999999, 2))},
        {"V_MONEY", Value(Decimal(-9999999999999999, 2)), Value(Decimal(-9999999999999999, 2))},
        {"V_MONEY", Value(Decimal(1, 2)), Value(Decimal(1, 2))},
        {"V_RATE", Value(Decimal(123456789, 4)), Value(Decimal(123456789, 4))},
        {"V_NUM9", Value(Decimal(-123456, 3)), Value(Decimal(-123456, 3))},
        {"V_DBL", Value(0.1), Value(0.1)},
        {"V_FLOAT", Value(0.5), Value(0.5)},
        {"V_NAME", Value(cyr10), Value(cyr10)},
        {"V_NAME", Value(QStringLiteral("")), Value(QStringLiteral(""))},
        {"V_CODE", Value(QStringLiteral("Ж")), Value(QStringLiteral("Ж  "))},
        {"V_DATE", Value(QDate(1858, 11, 17)), Value(QDate(1858, 11, 17))},
        {"V_DATE", Value(QDate(2024, 2, 29)), Value(QDate(2024, 2, 29))},
        {"V_TIME", Value(QTime(23, 59, 59, 999)), Value(QTime(23, 59, 59, 999))},
        {"V_TS", Value(ts), Value(ts)},
        {"V_BOOL", Value(true), Value(true)},
        {"V_BOOL", Value(false), Value(false)},
        {"V_MEMO", Value(bigText), Value(bigText)},
        {"V_BIN", Value(mib), Value(mib)},
        {"V_BIN", Value(QByteArray("")), Value(QByteArray(""))},
        {"V_MEMO", Value(QStringLiteral("")), Value(QStringLiteral(""))},
        {"V_OCTETS", Value(QByteArray("\x00\xff\x10", 3)), Value(QByteArray("\x00\xff\x10", 3))},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.column);
        const Value out = roundTrip(QString::fromLatin1(c.column), c.in);
        // The type is checked before equality, so a value that converts equal but comes back as
        // another type still fails.
        EXPECT_EQ(out.type(), c.expected.type()) << Value::typeName(out.type()).toStdString();
        EXPECT_TRUE(out == c.expected) << out.toString().left(80).toStdString();
    }
}

TEST_F(ValueRoundTrip, NullOfEveryTypeStaysNull) {
    for (const char* column :
         {"V_SMALL", "V_INT", "V_BIG", "V_MONEY", "V_RATE", "V_DBL", "V_FLOAT", "V_NAME", "V_CODE", "V_DATE",
          "V_TIME", "V_TS", "V_BOOL", "V_MEMO", "V_BIN", "V_OCTETS"}) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(roundTrip(QString::fromLatin1(column), Value()).isNull());
    }
}

TEST_F(ValueRoundTrip, BindingConvertsExactly) {
    // Bound values are converted to the column's type. Decimal(12345, 3) = 12.345 rounds half up
    // to 12.35, and -12.345 to -12.35. 12.34499 keeps 12.34 because only the first dropped digit,
    // 4, counts. -0.0005 at three places becomes -0.001. The text "1.23456" becomes 1.2346. A date
    // gives a midnight timestamp, and a timestamp gives its date. A text bound to a binary blob is
    // stored as its UTF-8 bytes.
    const RoundTrip cases[] = {
        {"V_MONEY", Value(QStringLiteral("12.50")), Value(Decimal(1250, 2))},
        {"V_MONEY", Value(QStringLiteral("-0,01")), Value(Decimal(-1, 2))},
        {"V_MONEY", Value(12), Value(Decimal(1200, 2))},
        {"V_MONEY", Value(Decimal(12345, 3)), Value(Decimal(1235, 2))}, // rounded half up to the scale
        {"V_MONEY", Value(Decimal(-12345, 3)), Value(Decimal(-1235, 2))},
        {"V_MONEY", Value(Decimal(1234499, 5)), Value(Decimal(1234, 2))}, // by the first dropped digit only
        {"V_NUM9", Value(Decimal(-5, 4)), Value(Decimal(-1, 3))},
        {"V_MONEY", Value(0.1), Value(Decimal(10, 2))},
        {"V_MONEY", Value(QStringLiteral("99999999999999.99")), Value(Decimal(9999999999999999, 2))},
        {"V_RATE", Value(QStringLiteral("1.23456")), Value(Decimal(12346, 4))},
        {"V_INT", Value(QStringLiteral("17")), Value(17)},
        {"V_SMALL", Value(true), Value(std::int16_t(1))},
        {"V_BIG", Value(Decimal(500, 2)), Value(static_cast<long long>(5))},
        {"V_DBL", Value(Decimal(125, 2)), Value(1.25)},
        {"V_NAME", Value(42), Value(QStringLiteral("42"))},
        {"V_TS", Value(QDate(2024, 3, 1)), Value(QDateTime(QDate(2024, 3, 1), QTime(0, 0)))},
        {"V_DATE", Value(QDateTime(QDate(2024, 3, 1), QTime(13, 0))), Value(QDate(2024, 3, 1))},
        {"V_DATE", Value(QStringLiteral("2024-03-01")), Value(QDate(2024, 3, 1))},
        {"V_BOOL", Value(1), Value(true)},
        {"V_MEMO", Value(QByteArray("bytes")), Value(QStringLiteral("bytes"))},
        {"V_BIN", Value(QStringLiteral("Ъ")), Value(QByteArray("\xd0\xaa"))},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 <- %2").arg(QLatin1String(c.column), c.in.toString()).toStdString());
        const Value out = roundTrip(QString::fromLatin1(c.column), c.in);
        EXPECT_EQ(out.type(), c.expected.type()) << Value::typeName(out.type()).toStdString();
        EXPECT_TRUE(out == c.expected) << out.toString().toStdString();
    }
}

TEST_F(ValueRoundTrip, ValuesThatDoNotFitGiveClearErrors) {
    struct Bad {
        const char* column;
        Value in;
        ErrorCategory category;
        const char* text; // a part of the message
    };
    // Each case names a category and a part of the message. Too many characters for VARCHAR(10)
    // and numbers past a column's range are truncation or overflow. A 20-digit text too large for
    // V_MONEY, and a text that is not a number, are conversion errors. Decimal(999999999, 2) is
    // 9999999.99, which V_NUM9 cannot hold.
    const Bad cases[] = {
        {"V_NAME", Value(QStringLiteral("Щёлковский1")), ErrorCategory::TruncationOrOverflow,
         "expected length 10, actual 11"},
        {"V_MONEY", Value(QStringLiteral("99999999999999999999")), ErrorCategory::Conversion, "V"},
        {"V_MONEY", Value(QStringLiteral("двенадцать")), ErrorCategory::Conversion, "V"},
        {"V_SMALL", Value(70000), ErrorCategory::TruncationOrOverflow, "out of range"},
        {"V_NUM9", Value(Decimal(999999999, 2)), ErrorCategory::TruncationOrOverflow, "out of range"},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.column);
        try {
            roundTrip(QString::fromLatin1(b.column), b.in);
            ADD_FAILURE() << "no error for " << b.in.toString().toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.category(), b.category) << e.what();
            // The check only requires "V" in the message for the conversion cases, which the
            // parameter name V and every column name contain.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(b.text))) << e.what();
        }
    }
}

TEST_F(ValueRoundTrip, TimestampsInTheHourTheClocksSkipStayAsStored) {
    // On a machine whose zone moves the clocks, a stored wall-clock time of the skipped hour
    // is still that time, never a NULL and never shifted.
    const QByteArray oldTz = qgetenv("TZ");
    // tzset makes the C library reread TZ, so local-time conversions in this process use the zone
    // in which 02:30 on that day does not exist.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const QDate day(2021, 3, 28);
    const QTime skipped(2, 30, 15, 250);
    {
        TransactionGuard tx(att());
        att().exec(tx, QStringLiteral(
                           "INSERT INTO VALS (ID, V_TS) VALUES (900, TIMESTAMP '2021-03-28 02:30:15.250')"));
        tx.commit();
    }
    const Value read = att().scalar(QStringLiteral("SELECT V_TS FROM VALS WHERE ID = 900"));
    // The value read is written back only if it is not null, since roundTrip of a null would just
    // repeat the null test.
    const Value rewritten = read.isNull() ? Value() : roundTrip(QStringLiteral("V_TS"), read);
    const Value written = roundTrip(QStringLiteral("V_TS"), Value(QDateTime(day, skipped)));
    // TZ is restored before the ASSERTs, because a failing ASSERT returns at once and would leave
    // the changed zone for later tests.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.toDateTime().date(), day);
    EXPECT_EQ(read.toDateTime().time(), skipped);
    // The text form must show the stored wall-clock time with milliseconds, not a time moved into
    // the next hour.
    EXPECT_EQ(read.toString(), QStringLiteral("2021-03-28 02:30:15.250"));
    ASSERT_FALSE(rewritten.isNull());
    EXPECT_EQ(rewritten.toDateTime().time(), skipped);
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.toDateTime().date(), day);
    EXPECT_EQ(written.toDateTime().time(), skipped);
}

TEST_F(ValueRoundTrip, ResultColumnsDescribeTheirTypes) {
    // Only the column descriptions are checked, not any rows.
    const ResultSet r = att().query(QStringLiteral(
        "SELECT ID, V_MONEY AS MONEY, V_NAME, V_TS, V_MEMO, V_BIN, V_BOOL, 1 + 1 AS TWO FROM VALS"));
    ASSERT_EQ(r.columnCount(), 8);
    const auto& c = r.columns();
    EXPECT_EQ(c[0].name, QStringLiteral("ID"));
    EXPECT_FALSE(c[0].nullable);
    EXPECT_EQ(c[0].type, SqlType::Integer);
    EXPECT_EQ(c[1].name, QStringLiteral("MONEY"));
    EXPECT_EQ(c[1].field, QStringLiteral("V_MONEY"));
    EXPECT_EQ(c[1].relation, QStringLiteral("VALS"));
    // The MONEY alias keeps V_MONEY as its field and VALS as its relation. Its type is BigInt with
    // scale -2, i.e. a 64-bit exact number with two decimal places, which isExactNumeric reports.
    EXPECT_EQ(c[1].type, SqlType::BigInt);
    EXPECT_EQ(c[1].scale, -2);
    EXPECT_TRUE(c[1].isExactNumeric());
    EXPECT_TRUE(c[1].nullable);
    EXPECT_EQ(c[2].type, SqlType::VarChar);
    EXPECT_EQ(c[2].charLength, 10);
    EXPECT_EQ(c[3].type, SqlType::Timestamp);
    EXPECT_EQ(c[4].type, SqlType::Blob);
    EXPECT_TRUE(c[4].isText());
    EXPECT_FALSE(c[5].isText());
    EXPECT_EQ(c[6].type, SqlType::Boolean);
    // columnIndex ignores case, so "two" finds the TWO alias at index 7, and an unknown name gives
    // -1 rather than throwing.
    EXPECT_EQ(r.columnIndex(QStringLiteral("two")), 7);
    EXPECT_EQ(r.columnIndex(QStringLiteral("NONE")), -1);
}

} // namespace
} // namespace orv::fb::test
