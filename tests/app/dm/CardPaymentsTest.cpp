/*
 * Tests how card payment orders are numbered and inserted. NextCardNumberAfter is checked on plain
 * lists of existing numbers, and NextCardPaymentNumber against rows seeded per table and date.
 * InsertCardPayment is checked for the row it writes, for two connections working at once, for
 * running out of numbers and for other database errors. Each database test uses its own
 * TestDatabase, and the helpers below write and read orders directly through SQL rather than
 * through the code under test.
 */
#include "DmFixture.h"

#include "app/dm/CardPayments.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"

#include <gtest/gtest.h>

using namespace orv::dm;

namespace {

// Every card payment number carries this prefix, followed by seven digits in the expected results.
const QString TK = QStringLiteral("ТК-");

// Builds the list from UTF-8 literals, which the Cyrillic prefix needs.
QStringList tk(std::initializer_list<const char*> numbers) {
    QStringList out;
    for (const char* n : numbers)
        out << QString::fromUtf8(n);
    return out;
}

// Parses the amount from text so it stays exact; for example, 10.10, 0.01, 1000 and 0 add up to
// exactly 1010.11 below.
orv::Decimal dec(const char* s) {
    return orv::Decimal::parse(QString::fromLatin1(s));
}

// Writes one order row straight into PP or ZP; the table name also forms the column names, so PP
// gives PP_NUMBER and PP_DATE. SUMMA is fixed at 1 because only the numbers matter here.
void insertOrder(orv::fb::Attachment& db, const QString& table, const QString& number, const QDate& date) {
    db.exec(QStringLiteral("INSERT INTO %1 (%1_NUMBER, %1_DATE, SUMMA) VALUES (:N, :D, 1)").arg(table),
            {{QStringLiteral("N"), number}, {QStringLiteral("D"), date}});
}

// Returns the numbers stored for one date in text order, which shows exactly which orders exist
// after an insert.
QStringList numbersOf(orv::fb::Attachment& db, const QString& table, const QDate& date) {
    const auto rows =
        db.query(QStringLiteral("SELECT %1_NUMBER FROM %1 WHERE %1_DATE = :D ORDER BY 1").arg(table),
                 {{QStringLiteral("D"), date}});
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.value(r, 0).toString();
    return out;
}

} // namespace

TEST(CardPaymentNumber, NextNumberOfTheDay) {
    // Each case pairs the day's existing numbers with the expected next one. Only entries with the
    // prefix count, and the greatest of them as text wins. Its digits plus one are then padded to
    // seven, and trailing non-digits are dropped. For example, ТК-12 beats ТК-0000020 as text
    // because "1" sorts after "0", so the next number is ТК-0000013.
    const struct {
        QStringList existing;
        const char* next;
    } cases[] = {
        {{}, "ТК-0000001"}, // first of the day
        {tk({"ТК-0000009"}), "ТК-0000010"},
        {tk({"ТК-0000009", "ТК-0000010"}), "ТК-0000011"}, // after 9 and 10
        {tk({"ТК-0000010", "ТК-0000009"}), "ТК-0000011"},
        {tk({"123", "П-77"}), "ТК-0000001"}, // only numbers without the prefix
        {tk({"123", "ТК-0000004"}), "ТК-0000005"},
        {tk({"ТК-"}), "ТК-0000001"},                 // empty digits count as 0
        {tk({"ТК-12"}), "ТК-0000013"},               // short numbers are read as they are
        {tk({"ТК-12", "ТК-0000020"}), "ТК-0000013"}, // compared as text, as always
        {tk({"ТК-0000007А"}), "ТК-0000008"},
        {tk({"ТК-9999998"}), "ТК-9999999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextCardNumberAfter(c.existing), QString::fromUtf8(c.next)) << c.next;
}

// Seven digits top out at 9999999, so a next number past it throws instead of growing an eighth
// digit, even when smaller numbers exist as well.
TEST(CardPaymentNumber, RunningPastTheLastNumberIsAnError) {
    EXPECT_THROW(NextCardNumberAfter(tk({"ТК-9999999"})), CardPaymentNumberOverflow);
    EXPECT_THROW(NextCardNumberAfter(tk({"ТК-0000001", "ТК-9999999"})), CardPaymentNumberOverflow);
}

// Numbers are counted per table and per date. PP on the day holds 0000005, so 0000006 follows. The
// other combinations either start at 0000001 or continue their own count, as ZP does on the next
// day after 0000002.
TEST(CardPaymentNumber, CountsPerKindAndPerDate) {
    orv::test::TestDatabase db;
    const QDate day(2024, 3, 15);
    insertOrder(db.attachment(), QStringLiteral("PP"), TK + QStringLiteral("0000005"), day);
    insertOrder(db.attachment(), QStringLiteral("PP"), TK + QStringLiteral("0000041"), day.addDays(-1));
    insertOrder(db.attachment(), QStringLiteral("ZP"), TK + QStringLiteral("0000002"), day.addDays(1));
    // All four lookups read through one transaction opened after the three rows were written.
    orv::fb::TransactionGuard tx(db.attachment());
    EXPECT_EQ(NextCardPaymentNumber(db.attachment(), tx, CardPaymentKind::PP, day),
              TK + QStringLiteral("0000006"));
    EXPECT_EQ(NextCardPaymentNumber(db.attachment(), tx, CardPaymentKind::PP, day.addDays(1)),
              TK + QStringLiteral("0000001"));
    EXPECT_EQ(NextCardPaymentNumber(db.attachment(), tx, CardPaymentKind::ZP, day),
              TK + QStringLiteral("0000001"));
    EXPECT_EQ(NextCardPaymentNumber(db.attachment(), tx, CardPaymentKind::ZP, day.addDays(1)),
              TK + QStringLiteral("0000003"));
}

TEST(CardPaymentInsert, WritesTheOrderOfTheWrittenOffAmounts) {
    orv::test::TestDatabase db;
    const QDate day(2024, 3, 15);
    orv::fb::TransactionGuard tx(db.attachment());
    // The amounts become one order: 10.10 + 0.01 + 1000 + 0 = 1010.11. KOD_TAM is expected to be
    // 10216, the start of the declaration number.
    const auto p =
        InsertCardPayment(db.attachment(), tx, CardPaymentKind::ZP, QStringLiteral("10216100/150324/0001234"),
                          {dec("10.10"), dec("0.01"), dec("1000"), dec("0")}, day);
    tx.commit();
    EXPECT_EQ(p.number, TK + QStringLiteral("0000001"));
    EXPECT_EQ(p.date, day);
    const auto row =
        db.attachment().query(QStringLiteral("SELECT ZP_NUMBER, ZP_DATE, SUMMA, KOD_TAM, PRIM FROM ZP"));
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.value(0, 0).toString(), p.number);
    EXPECT_EQ(row.value(0, 1).toVariant().toDate(), day);
    EXPECT_EQ(row.value(0, 2).toDecimal(), dec("1010.11"));
    EXPECT_EQ(row.value(0, 3).toString(), QStringLiteral("10216"));
    EXPECT_EQ(row.value(0, 4).toString(), QStringLiteral("Списано с Таможенной Карты"));
}

// Two workstations: the other one's order is not visible yet (uncommitted), or was committed
// after this transaction took its snapshot. Either way the second order gets the next number and
// the rest of the caller's transaction stays.
TEST(CardPaymentInsert, TwoWorkstationsNeverShareANumber) {
    // The cases differ in what this workstation's transaction sees of the other order. With
    // no-wait options it meets the uncommitted row; with a snapshot it misses a row committed
    // after the snapshot was taken. In both cases it must still end up with 0000003.
    const struct {
        const char* name;
        bool otherCommitsFirst;
        orv::fb::TransactionOptions options;
    } cases[] = {
        {"uncommitted order of another workstation", false, orv::fb::TransactionOptions::noWait()},
        {"order committed after our snapshot", true, orv::fb::TransactionOptions::snapshot().withNoWait()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        orv::test::TestDatabase db;
        const QDate day(2024, 3, 15);
        // A second attachment to the same database plays the other workstation.
        orv::fb::Attachment other = db.attach();
        insertOrder(db.attachment(), QStringLiteral("PP"), TK + QStringLiteral("0000001"), day);

        orv::fb::TransactionGuard mine(db.attachment(), c.options);
        // Work done earlier in the caller's transaction.
        db.attachment().exec(
            mine, QStringLiteral("INSERT INTO OTPRAVIT (GRUZ_FROM, NAME_OTPR) VALUES (7, 'Отправитель')"));

        orv::fb::TransactionGuard theirs(other);
        const auto theirOrder =
            InsertCardPayment(other, theirs, CardPaymentKind::PP, QStringLiteral("10001"), {dec("1")}, day);
        EXPECT_EQ(theirOrder.number, TK + QStringLiteral("0000002"));
        // In the first case the other order stays uncommitted until this one has committed.
        if (c.otherCommitsFirst) theirs.commit();

        const auto myOrder = InsertCardPayment(db.attachment(), mine, CardPaymentKind::PP,
                                               QStringLiteral("10002"), {dec("2")}, day);
        EXPECT_EQ(myOrder.number, TK + QStringLiteral("0000003"));
        mine.commit();
        if (!c.otherCommitsFirst) theirs.commit();

        EXPECT_EQ(numbersOf(db.attachment(), QStringLiteral("PP"), day),
                  QStringList({TK + QStringLiteral("0000001"), TK + QStringLiteral("0000002"),
                               TK + QStringLiteral("0000003")}));
        // The earlier OTPRAVIT row must survive, which proves that getting a fresh number did not
        // undo the caller's earlier work.
        EXPECT_FALSE(db.attachment()
                         .scalar(QStringLiteral("SELECT NAME_OTPR FROM OTPRAVIT WHERE GRUZ_FROM = 7"))
                         .isNull());
    }
}

// The day already holds the last number, so the insert throws; committing afterwards shows that no
// row was left behind.
TEST(CardPaymentInsert, OverflowInsertsNothing) {
    orv::test::TestDatabase db;
    const QDate day(2024, 3, 15);
    insertOrder(db.attachment(), QStringLiteral("PP"), TK + QStringLiteral("9999999"), day);
    orv::fb::TransactionGuard tx(db.attachment());
    EXPECT_THROW(
        InsertCardPayment(db.attachment(), tx, CardPaymentKind::PP, QStringLiteral("10001"), {dec("5")}, day),
        CardPaymentNumberOverflow);
    tx.commit();
    EXPECT_EQ(numbersOf(db.attachment(), QStringLiteral("PP"), day),
              QStringList({TK + QStringLiteral("9999999")}));
}

TEST(CardPaymentInsert, OtherDatabaseErrorsReachTheCaller) {
    orv::test::TestDatabase db;
    {
        orv::fb::TransactionGuard ddl(db.attachment());
        // A trigger that refuses every PP insert stands for a database error other than a number
        // clash; it is committed in its own transaction before the test transaction starts.
        db.attachment().executeImmediate(
            ddl, QStringLiteral("CREATE TRIGGER TEST_PP_REFUSE FOR PP ACTIVE BEFORE INSERT POSITION 9 AS "
                                "BEGIN EXCEPTION E_ORV 'refused'; END"));
        ddl.commit();
    }
    orv::fb::TransactionGuard tx(db.attachment());
    try {
        InsertCardPayment(db.attachment(), tx, CardPaymentKind::PP, QStringLiteral("10001"), {dec("5")},
                          QDate(2024, 3, 15));
        ADD_FAILURE() << "no error";
    } catch (const orv::fb::Error& e) {
        // The trigger's refusal reaches the caller as a database error of the user-exception
        // category.
        EXPECT_EQ(e.category(), orv::fb::ErrorCategory::UserException);
    }
    // The caller's transaction is still usable.
    EXPECT_NO_THROW(db.attachment().exec(tx, QStringLiteral("INSERT INTO OTPRAVIT (GRUZ_FROM) VALUES (1)")));
}
