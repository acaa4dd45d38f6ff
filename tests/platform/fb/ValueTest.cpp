/*
 * Checks how Value converts between text, integers, doubles, decimals and date/time types. It also
 * checks which conversions must fail with a Conversion-category Error, which inputs count as NULL,
 * the round trip through a variant, and equality. Each test builds Values directly and compares
 * what their to-methods return.
 */
#include "platform/fb/Value.h"
#include "platform/fb/Error.h"

#include <gtest/gtest.h>

using namespace orv::fb;
using orv::Decimal;

namespace {

TEST(Value, ExactConversions) {
    // A comma and a point are both expected to work as the decimal separator, and the written
    // digits set the scale: "12,50" must give 1250 at scale 2, not 125 at scale 1.
    EXPECT_EQ(Value(QStringLiteral("12,50")).toDecimal(), Decimal(1250, 2));
    // Surrounding spaces are expected to be accepted, and the trailing zero still counts toward
    // the scale.
    EXPECT_EQ(Value(QStringLiteral(" 12.50 ")).toDecimal().scale(), 2);
    EXPECT_EQ(Value(7).toDecimal(), Decimal(7, 0));
    // 0.1 is expected to come out as exactly Decimal(1, 1), not as the long expansion of the
    // nearest binary fraction.
    EXPECT_EQ(Value(0.1).toDecimal(), Decimal(1, 1));
    // Doubles past what six decimals leave room for in 64 bits keep fewer decimals.
    for (auto [in, out] :
         {std::pair{2.5e13, "25000000000000"}, std::pair{-123456789012345.5, "-123456789012345.5"},
          std::pair{9.1e17, "910000000000000000"}})
        EXPECT_EQ(Value(in).toDecimal(), Decimal::parse(QString::fromLatin1(out))) << out;
    // A decimal converts to an integer when its fraction is zero: 12.00 gives 12. The next test
    // expects 12.50 to throw.
    EXPECT_EQ(Value(Decimal(1200, 2)).toInt64(), 12);
    EXPECT_EQ(Value(QStringLiteral("42")).toInt(), 42);
    EXPECT_EQ(Value(Decimal(1250, 2)).toString(), QStringLiteral("12.50"));
    // Converting a date to a datetime adds midnight; the leap day checks that the date itself
    // survives unchanged.
    EXPECT_EQ(Value(QDate(2024, 2, 29)).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    EXPECT_EQ(Value(QStringLiteral("31.12.2023")).toDate(), QDate(2023, 12, 31));
    // toTime drops the date part and keeps the milliseconds.
    EXPECT_EQ(Value(QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5, 678))).toTime(), QTime(3, 4, 5, 678));
}

TEST(Value, ImpossibleConversionsThrow) {
    // Each lambda attempts one conversion that must fail: a fractional decimal or double to an
    // integer, non-numeric or partly numeric text, text that is not a date or a boolean, and 2^40
    // into an int. The (void) casts discard the results.
    const std::vector<std::function<void()>> cases = {
        [] { (void)Value(Decimal(1250, 2)).toInt64(); },
        [] { (void)Value(QStringLiteral("abc")).toDecimal(); },
        [] { (void)Value(QStringLiteral("12x")).toInt64(); },
        [] { (void)Value(2.5).toInt64(); },
        [] { (void)Value(static_cast<long long>(1) << 40).toInt(); },
        [] { (void)Value(QStringLiteral("не дата")).toDate(); },
        [] { (void)Value(QStringLiteral("maybe")).toBool(); },
    };
    // A case that returns normally is recorded as a failure. Any Error must carry the Conversion
    // category, and an exception of another type escapes the loop and fails the test.
    for (const auto& c : cases) {
        try {
            c();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.category(), ErrorCategory::Conversion) << e.what();
        }
    }
}

TEST(Value, NullAndInvalidInputsAreNull) {
    EXPECT_TRUE(Value().isNull());
    EXPECT_TRUE(Value(QString()).isNull());
    // A null const char* must give a NULL Value, just like a default-constructed QString.
    EXPECT_TRUE(Value(static_cast<const char*>(nullptr)).isNull());
    EXPECT_TRUE(Value(QDate()).isNull());
    EXPECT_TRUE(Value(QDateTime()).isNull());
    EXPECT_FALSE(Value(QStringLiteral("")).isNull()); // an empty text is not NULL
    // Converting NULL is expected to yield default values rather than throw, unlike the impossible
    // conversions above.
    EXPECT_EQ(Value().toDecimal(), Decimal());
    EXPECT_FALSE(Value().toDate().isValid());
}

// The cases cover every kind of Value, including int16, int and long long as separate types, a
// negative decimal with scale, non-ASCII text, and binary data that starts with a NUL byte.
TEST(Value, VariantRoundTripKeepsTypes) {
    const QList<Value> values = {Value(),
                                 Value(true),
                                 Value(std::int16_t(-3)),
                                 Value(70000),
                                 Value(static_cast<long long>(1) << 40),
                                 Value(Decimal(-99999999999999999, 2)),
                                 Value(2.5),
                                 Value(QStringLiteral("Ёлка")),
                                 Value(QByteArray("\x00\x01", 2)),
                                 Value(QDate(2020, 1, 31)),
                                 Value(QTime(23, 59, 59, 999)),
                                 Value(QDateTime(QDate(2020, 1, 31), QTime(1, 2, 3, 4)))};
    for (const Value& v : values) {
        const Value back = Value::fromVariant(v.toVariant());
        // Both the type tag and the value must survive; typeName in the message shows which case
        // failed.
        EXPECT_EQ(back.type(), v.type()) << Value::typeName(v.type()).toStdString();
        EXPECT_TRUE(back == v) << v.toString().toStdString();
    }
}

TEST(Value, DecimalsCompareByValue) {
    // Decimals compare by numeric value across scales, so 1.50 equals 1.5.
    EXPECT_TRUE(Value(Decimal(150, 2)) == Value(Decimal(15, 1)));
    EXPECT_FALSE(Value(Decimal(150, 2)) == Value(Decimal(151, 2)));
    EXPECT_FALSE(Value(1) == Value(static_cast<long long>(1))); // different types
}

} // namespace
