// The shared dataset routines: FieldIsEmpty, ClearFieldsExcept, CopyRecordByName.
#include "platform/data/DatasetRoutines.h"
#include "platform/data/MemoryDataset.h"

#include <gtest/gtest.h>

using namespace orv::data;
using orv::Decimal;

namespace {

// Each case writes one value into the single appended row and checks FieldIsEmpty. A null counts
// as empty for every type, and so do an empty string, integer 0, decimal "0.00" and double 0.0. A
// single space, -3, "0.01", 1e-9 and a set date are not empty.
TEST(DatasetRoutines, FieldIsEmpty) {
    MemoryDataset ds;
    ds.addField(QStringLiteral("T"), FieldType::Text, 10);
    ds.addField(QStringLiteral("I"), FieldType::Integer);
    ds.addField(QStringLiteral("N"), FieldType::Decimal, 0, 2);
    ds.addField(QStringLiteral("F"), FieldType::Double);
    ds.addField(QStringLiteral("D"), FieldType::Date);
    ds.open();
    // The row stays in insert state and is never posted, so every setValue in the loop is allowed.
    // A browsing dataset throws DataError on setValue.
    ds.append();
    struct Case {
        const char* field;
        QVariant value;
        bool empty;
    };
    const Case cases[] = {
        {"T", QVariant(), true},
        {"T", QString(), true},
        {"T", QStringLiteral(" "), false},
        {"I", QVariant(), true},
        {"I", 0, true},
        {"I", -3, false},
        {"N", QVariant(), true},
        {"N", QStringLiteral("0.00"), true},
        {"N", QStringLiteral("0.01"), false},
        {"F", 0.0, true},
        {"F", 1e-9, false},
        {"D", QVariant(), true},
        {"D", QDate(2024, 1, 1), false},
    };
    for (const Case& c : cases) {
        Field& f = ds.fieldByName(QString::fromLatin1(c.field));
        // All cases reuse the same row, but each case overwrites only its own field, and
        // FieldIsEmpty looks at that field alone.
        f.setValue(c.value);
        EXPECT_EQ(FieldIsEmpty(f), c.empty) << c.field << " " << c.value.toString().toStdString();
    }
}

// Fixture with one posted source row and an empty, open target. They share G07 (spelled g07 in the
// target), AKT_DAT, SUMMA and STAMP. AKT_NUM and ONLY_HERE exist only in the source, and NOTE only
// in the target.
class RoutineTables : public ::testing::Test {
protected:
    void SetUp() override {
        src.addField(QStringLiteral("G07"), FieldType::Text, 23);
        src.addField(QStringLiteral("AKT_NUM"), FieldType::Text, 50);
        src.addField(QStringLiteral("AKT_DAT"), FieldType::Date);
        src.addField(QStringLiteral("SUMMA"), FieldType::Decimal, 0, 2);
        src.addField(QStringLiteral("STAMP"), FieldType::Timestamp);
        src.addField(QStringLiteral("ONLY_HERE"), FieldType::Integer);
        src.open();
        src.append();
        src.fieldByName(QStringLiteral("G07")).setValue(QStringLiteral("10130010/010224/0000001"));
        src.fieldByName(QStringLiteral("AKT_NUM")).setValue(QStringLiteral("А-17"));
        src.fieldByName(QStringLiteral("AKT_DAT")).setValue(QDate(2024, 2, 3));
        // An amount with eleven integer digits and cents lets the copy be checked for keeping
        // every digit of the Decimal.
        src.fieldByName(QStringLiteral("SUMMA"))
            .setValue(QVariant::fromValue(Decimal::parse(QStringLiteral("12345678901.23"))));
        // 345 milliseconds are set so that the copy can be seen to keep the sub-second part of the
        // timestamp.
        src.fieldByName(QStringLiteral("STAMP"))
            .setValue(QDateTime(QDate(2024, 2, 3), QTime(10, 11, 12, 345)));
        src.fieldByName(QStringLiteral("ONLY_HERE")).setValue(5);
        src.post();

        dst.addField(QStringLiteral("g07"), FieldType::Text, 23);
        dst.addField(QStringLiteral("AKT_DAT"), FieldType::Date);
        dst.addField(QStringLiteral("SUMMA"), FieldType::Decimal, 0, 2);
        dst.addField(QStringLiteral("STAMP"), FieldType::Timestamp);
        dst.addField(QStringLiteral("NOTE"), FieldType::Text, 10);
        dst.open();
    }
    MemoryDataset src, dst;
};

// With the target browsing, CopyRecordByName appends a row, copies each field whose name both
// tables have, and posts, so one row results and the state is Browse. NOTE has no source field and
// stays null.
TEST_F(RoutineTables, CopyRecordByNameCopiesSameNamedFieldsExactly) {
    CopyRecordByName(src, dst);
    ASSERT_EQ(dst.recordCount(), 1);
    EXPECT_EQ(dst.state(), DatasetState::Browse);
    EXPECT_EQ(dst.fieldByName(QStringLiteral("G07")).value().toString(),
              QStringLiteral("10130010/010224/0000001"));
    EXPECT_EQ(dst.fieldByName(QStringLiteral("AKT_DAT")).asDate(), QDate(2024, 2, 3));
    EXPECT_EQ(dst.fieldByName(QStringLiteral("SUMMA")).asDecimal(),
              Decimal::parse(QStringLiteral("12345678901.23")));
    EXPECT_EQ(dst.fieldByName(QStringLiteral("STAMP")).asDateTime().time(), QTime(10, 11, 12, 345));
    EXPECT_TRUE(dst.fieldByName(QStringLiteral("NOTE")).isNull());

    // A target already being edited takes the values into that row.
    dst.edit();
    dst.fieldByName(QStringLiteral("NOTE")).setValue(QStringLiteral("n"));
    // The target is already in Edit, so the copy fills the edited row instead of appending. The
    // count stays 1, and NOTE keeps the "n" typed before.
    CopyRecordByName(src, dst);
    EXPECT_EQ(dst.recordCount(), 1);
    EXPECT_EQ(dst.fieldByName(QStringLiteral("NOTE")).value().toString(), QStringLiteral("n"));
}

// Every field whose name is not listed is nulled. "g07" protects G07, so the list is matched
// without regard to case.
TEST_F(RoutineTables, ClearFieldsExceptKeepsTheNamedOnes) {
    // Browsing: edits, clears and posts.
    ClearFieldsExcept(src, {QStringLiteral("g07"), QStringLiteral("SUMMA")});
    EXPECT_EQ(src.state(), DatasetState::Browse);
    EXPECT_FALSE(src.fieldByName(QStringLiteral("G07")).isNull());
    EXPECT_FALSE(src.fieldByName(QStringLiteral("SUMMA")).isNull());
    EXPECT_TRUE(src.fieldByName(QStringLiteral("AKT_NUM")).isNull());
    EXPECT_TRUE(src.fieldByName(QStringLiteral("AKT_DAT")).isNull());
    EXPECT_TRUE(src.fieldByName(QStringLiteral("ONLY_HERE")).isNull());

    // Already editing: clears and leaves the post to the caller.
    src.edit();
    ClearFieldsExcept(src, {QStringLiteral("G07")});
    EXPECT_EQ(src.state(), DatasetState::Edit);
    EXPECT_TRUE(src.fieldByName(QStringLiteral("SUMMA")).isNull());
    src.cancel();
    EXPECT_FALSE(src.fieldByName(QStringLiteral("SUMMA")).isNull());
}

} // namespace
