/*
 * Exercises prepared statements against a live database through the attachment from the FbTest
 * fixture. Each test opens a transaction and prepares SQL through att(), binds values by name, by
 * position or as a Params list, then executes. It then checks the ResultSet, the RowBuffer filled
 * by fetchInto or fetchMore, or the Error thrown. A prepared Statement is reused across runs with
 * new values and bindings throughout. The later tests compare the compact RowBuffer path, whole or
 * in cursor steps, value by value against what execute returns for the same statement.
 */
#include "FbTestSchema.h"

#include "platform/fb/Error.h"
#include "platform/fb/RowBuffer.h"

#include <algorithm>
#include <limits>

using namespace orv::fb;
using orv::Decimal;

namespace orv::fb::test {
namespace {

// Fixture that commits two PARENT rows, IDs 1 and 2, before every test; the counts of 2 and the
// lookups of 'Бета' below rely on them.
class StatementTest : public FbTest {
protected:
    void SetUp() override {
        FbTest::SetUp();
        TransactionGuard tx(att());
        att().exec(tx, QStringLiteral("INSERT INTO PARENT (ID, NAME) VALUES (1, 'Альфа')"));
        att().exec(tx, QStringLiteral("INSERT INTO PARENT (ID, NAME) VALUES (2, 'Бета')"));
        tx.commit();
    }
};

// One INSERT prepared once and executed three times with new bindings; each run must report one
// affected row and no result rows, since a plain INSERT returns nothing.
TEST_F(StatementTest, PreparedOnceRunsWithNewValues) {
    TransactionGuard tx(att());
    Statement ins =
        att().prepare(tx, QStringLiteral("INSERT INTO CHILD (PARENT_ID, AMOUNT) VALUES (:parent, :amount)"));
    // Marker names come back upper-cased and without their colon, yet bind below accepts ":PARENT"
    // and "Amount", so name lookup ignores case and a leading colon.
    EXPECT_EQ(ins.parameterNames(), (QStringList{QStringLiteral("PARENT"), QStringLiteral("AMOUNT")}));
    const struct {
        int parent;
        Decimal amount;
    } rows[] = {{1, Decimal(1050, 2)}, {1, Decimal(1, 2)}, {2, Decimal(700, 2)}};
    for (const auto& r : rows) {
        const ResultSet res = ins.bind(QStringLiteral(":PARENT"), r.parent)
                                  .bind(QStringLiteral("Amount"), r.amount)
                                  .execute(tx);
        EXPECT_EQ(res.rowsAffected(), 1);
        EXPECT_TRUE(res.isEmpty());
    }
    // Parent 1 gets 10.50 + 0.01, so its SUM is Decimal(1051, 2); parent 3 has no CHILD rows, and
    // SUM over no rows is NULL rather than zero.
    Statement sum = att().prepare(tx, QStringLiteral("SELECT SUM(AMOUNT) FROM CHILD WHERE PARENT_ID = :P"));
    EXPECT_EQ(sum.execute(tx, {{"P", 1}}).value(0, 0).toDecimal(), Decimal(1051, 2));
    EXPECT_EQ(sum.execute(tx, {{"P", 2}}).value(0, 0).toDecimal(), Decimal(700, 2));
    EXPECT_TRUE(sum.execute(tx, {{"P", 3}}).value(0, 0).isNull());
    tx.commit();
}

// One prepared statement run over and over with values whose kinds and lengths change from run
// to run (the input message is kept only while they keep its shape): every row reads back as it
// was bound, a text too long for its column is refused and the next short one goes in again.
TEST_F(StatementTest, ValuesOfChangingKindsAndLengthsOnOneStatement) {
    TransactionGuard tx(att());
    Statement ins =
        att().prepare(tx, QStringLiteral("INSERT INTO VALS (ID, V_NAME, V_MONEY, V_MEMO, V_OCTETS) "
                                         "VALUES (:ID, :NAME, :MONEY, :MEMO, :OCTETS)"));
    // A memo of 40000 characters sits between short ones, so a long value is followed by short and
    // null ones on the same input message.
    const QString longMemo(40000, QChar(u'ж'));
    const struct {
        int id;
        Value name, money, memo, octets;
    } rows[] = {
        {1, Value(QStringLiteral("а")), Value(Decimal(1050, 2)), Value(QStringLiteral("м")),
         Value(QByteArray("\x01"))},
        {2, Value(QStringLiteral("десять ббб")), Value(7), Value(), Value(QByteArray("12345678"))},
        {3, Value(), Value(QStringLiteral("12,5")), Value(longMemo), Value()},
        {4, Value(QStringLiteral("Z")), Value(Decimal(12345, 4)), Value(QStringLiteral("")),
         Value(QByteArray("a"))},
        {5, Value(QStringLiteral("ёёёёёёёёёё")), Value(), Value(QStringLiteral("ок")),
         Value(QByteArray("bb"))},
    };
    // Every execute rebinds all five names, so no value from the earlier row is carried into the
    // next.
    for (const auto& r : rows)
        ins.execute(
            tx, {{"ID", r.id}, {"NAME", r.name}, {"MONEY", r.money}, {"MEMO", r.memo}, {"OCTETS", r.octets}});
    // Too long for VARCHAR(10): refused; the statement goes on with a short text.
    EXPECT_THROW(ins.execute(tx, {{"ID", 6},
                                  {"NAME", QStringLiteral("одиннадцать")},
                                  {"MONEY", 1},
                                  {"MEMO", Value()},
                                  {"OCTETS", Value()}}),
                 Error);
    // ID 7 goes in after the refused ID 6, so the table ends with six rows, and the sixth row read
    // back is ID 7.
    ins.execute(
        tx, {{"ID", 7}, {"NAME", QStringLiteral("б")}, {"MONEY", 2}, {"MEMO", Value()}, {"OCTETS", Value()}});

    const ResultSet back =
        att().query(tx, QStringLiteral("SELECT ID, V_NAME, V_MONEY, V_MEMO, V_OCTETS FROM VALS ORDER BY ID"));
    ASSERT_EQ(back.rowCount(), 6);
    // What V_MONEY keeps for rows 1 to 5: 7 becomes 7.00, the text "12,5" with a comma becomes
    // 12.50, Decimal(12345, 4) = 1.2345 becomes 1.23 at the column's two places, and null stays
    // null.
    const Value expectedMoney[] = {Value(Decimal(1050, 2)), Value(Decimal(700, 2)), Value(Decimal(1250, 2)),
                                   Value(Decimal(123, 2)), Value()};
    // Only the five rows from the table are checked field by field; row index 5 is ID 7, checked
    // after the loop.
    for (int i = 0; i < 5; ++i) {
        const auto& r = rows[i];
        EXPECT_EQ(back.value(i, 0).toInt(), r.id);
        EXPECT_EQ(back.value(i, 1).isNull(), r.name.isNull()) << r.id;
        if (!r.name.isNull()) {
            EXPECT_EQ(back.value(i, 1).toString(), r.name.toString()) << r.id;
        }
        EXPECT_EQ(back.value(i, 2).isNull(), expectedMoney[i].isNull()) << r.id;
        if (!expectedMoney[i].isNull()) {
            EXPECT_EQ(back.value(i, 2).toDecimal(), expectedMoney[i].toDecimal()) << r.id;
        }
        EXPECT_EQ(back.value(i, 3).isNull(), r.memo.isNull()) << r.id;
        if (!r.memo.isNull()) {
            EXPECT_EQ(back.value(i, 3).toString(), r.memo.toString()) << r.id;
        }
        EXPECT_EQ(back.value(i, 4).isNull(), r.octets.isNull()) << r.id;
        if (!r.octets.isNull()) {
            EXPECT_EQ(back.value(i, 4).toBytes(), r.octets.toBytes()) << r.id;
        }
    }
    EXPECT_EQ(back.value(5, 0).toInt(), 7);
    EXPECT_EQ(back.value(5, 1).toString(), QStringLiteral("б"));
}

// Whole numbers and decimals of every kind, nulls among them, on one prepared statement whose
// values are bound now in the order of its markers and now in another: each reads back as the
// column keeps it (a decimal with more places than the column rounded by the database).
TEST_F(StatementTest, ExactNumbersOfChangingKindsKeepTheirValues) {
    TransactionGuard tx(att());
    Statement ins =
        att().prepare(tx, QStringLiteral("INSERT INTO VALS (ID, V_SMALL, V_INT, V_BIG, V_MONEY, V_NUM9) "
                                         "VALUES (:ID, :SMALL, :INT, :BIG, :MONEY, :NUM9)"));
    constexpr auto intMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto intMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto bigMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        Value small, integer, big, money, num9;
        Value expectedMoney, expectedNum9;
    } rows[] = {
        {Value(1), Value(2), Value(3), Value(Decimal(1050, 2)), Value(Decimal(1, 3)), Value(Decimal(1050, 2)),
         Value(Decimal(1, 3))},
        {Value(std::int16_t(-32768)), Value(intMin), Value(static_cast<long long>(bigMax)), Value(7),
         Value(Decimal(5, 1)), Value(Decimal(700, 2)), Value(Decimal(500, 3))},
        {Value(), Value(), Value(), Value(), Value(), Value(), Value()},
        {Value(true), Value(Decimal(200, 2)), Value(Decimal(-5, 0)), Value(Decimal(12345, 4)), Value(-999999),
         Value(Decimal(123, 2)), Value(Decimal(-999999000, 3))},
        {Value(32767), Value(intMax), Value(-1), Value(Decimal(-1, 0)), Value(), Value(Decimal(-100, 2)),
         Value()},
        {Value(), Value(0), Value(), Value(Decimal(99999999999999999, 1)), Value(Decimal(-1, 4)),
         Value(Decimal(999999999999999990, 2)), Value(Decimal(0, 3))},
    };
    // Row i is inserted with ID i + 1, so ORDER BY ID below returns the rows in table order.
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const auto& r = rows[i];
        Params params{{"ID", i + 1},  {"SMALL", r.small}, {"INT", r.integer},
                      {"BIG", r.big}, {"MONEY", r.money}, {"NUM9", r.num9}};
        // Odd rows bind the names last to first, so a value must land on its marker by name and
        // not by its place in the list.
        if (i % 2) std::reverse(params.begin(), params.end());
        // Bindings are cleared before each run, so a null or missing value can never fall back to
        // the previous row's value.
        ins.clearBindings();
        ins.execute(tx, params);
    }
    const ResultSet back = att().query(
        tx, QStringLiteral("SELECT V_SMALL, V_INT, V_BIG, V_MONEY, V_NUM9 FROM VALS ORDER BY ID"));
    ASSERT_EQ(back.rowCount(), int(std::size(rows)));
    for (int i = 0; i < back.rowCount(); ++i) {
        SCOPED_TRACE(i + 1);
        const auto& r = rows[i];
        // The three integer columns expect what was bound, compared via toInt64: true reads as 1
        // and Decimal(200, 2) as 2. The two decimal columns expect the per-row values, e.g. 0.5 in
        // V_NUM9 as 0.500, and -0.0001 as 0.000 at three places.
        const Value expected[] = {r.small, r.integer, r.big, r.expectedMoney, r.expectedNum9};
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(back.value(i, c).isNull(), expected[c].isNull()) << c;
            if (expected[c].isNull()) continue;
            // Decimals are compared as text, so their scale must match as well as their value: 7
            // must read back as 7.00, not 7.
            if (c < 3)
                EXPECT_EQ(back.value(i, c).toInt64(), expected[c].toInt64()) << c;
            else
                EXPECT_EQ(back.value(i, c).toString(), expected[c].toString()) << c;
        }
    }
}

// :id, :ID and :Id are one parameter bound once. With 2, "ID = 2" picks row 2, and "ID > 2 AND 2 <
// 0" is false, so exactly one row comes back. The column is then found by the lower-case name
// "id".
TEST_F(StatementTest, RepeatedNameTakesOneValueEverywhere) {
    TransactionGuard tx(att());
    const ResultSet r = att().query(
        tx, QStringLiteral("SELECT ID FROM PARENT WHERE ID = :id OR (ID > :ID AND :Id < 0) ORDER BY ID"),
        {{"ID", 2}});
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, QStringLiteral("id")).toInt(), 2);
}

TEST_F(StatementTest, PositionalMarkersAndBlocks) {
    TransactionGuard tx(att());
    // bindAt counts from zero, so position 0 is the single "?" marker.
    const ResultSet byPosition =
        att().prepare(tx, QStringLiteral("SELECT NAME FROM PARENT WHERE ID = ?")).bindAt(0, 2).execute(tx);
    ASSERT_EQ(byPosition.rowCount(), 1);
    EXPECT_EQ(byPosition.value(0, 0).toString(), QStringLiteral("Бета"));

    // EXECUTE BLOCK: the header takes parameters, the body keeps its own ":variables".
    const ResultSet block = att().query(
        tx,
        QStringLiteral("EXECUTE BLOCK (P INTEGER = :P, K NUMERIC(18,2) = :K) RETURNS (R NUMERIC(18,2)) AS\n"
                       "DECLARE X INTEGER;\n"
                       "BEGIN\n"
                       "  SELECT COUNT(*) FROM PARENT WHERE ID <= :P INTO :X;\n"
                       "  R = :X * :K;\n"
                       "  SUSPEND;\n"
                       "END"),
        {{"P", 2}, {"K", orv::Decimal(150, 2)}});
    // The block counts PARENT rows with ID <= 2, which is 2, and multiplies by 1.50, so R is 3.00.
    ASSERT_EQ(block.rowCount(), 1);
    EXPECT_EQ(block.value(0, 0).toDecimal(), orv::Decimal(300, 2));
}

// A null bound to :NAME makes ":NAME IS NULL" true for every row, so both parents are counted;
// bound to 'Бета', only the equality can match, and one row is counted.
TEST_F(StatementTest, NullParameterInComparisons) {
    TransactionGuard tx(att());
    const Value n =
        att().scalar(tx, QStringLiteral("SELECT COUNT(*) FROM PARENT WHERE (:NAME IS NULL OR NAME = :NAME)"),
                     {{"NAME", Value()}});
    EXPECT_EQ(n.toInt(), 2);
    EXPECT_EQ(att()
                  .scalar(tx,
                          QStringLiteral("SELECT COUNT(*) FROM PARENT WHERE (:NAME IS NULL OR NAME = :NAME)"),
                          {{"NAME", QStringLiteral("Бета")}})
                  .toInt(),
              1);
}

TEST_F(StatementTest, DmlCountsRowsAndReturnsValues) {
    TransactionGuard tx(att());
    // exec returns the affected row count: both parents are updated, and a DELETE matching nothing
    // gives 0 rather than an error.
    EXPECT_EQ(att().exec(tx, QStringLiteral("UPDATE PARENT SET NAME = NAME || '!'")), 2);
    EXPECT_EQ(att().exec(tx, QStringLiteral("DELETE FROM PARENT WHERE ID = 99")), 0);

    // An INSERT with RETURNING still reports its type as Insert, yet each execute yields one row
    // holding the new ID and AMOUNT.
    Statement ins = att().prepare(
        tx, QStringLiteral("INSERT INTO CHILD (PARENT_ID, AMOUNT) VALUES (1, :A) RETURNING ID, AMOUNT"));
    EXPECT_EQ(ins.type(), StatementType::Insert);
    const ResultSet first = ins.execute(tx, {{"A", Decimal(500, 2)}});
    const ResultSet second = ins.execute(tx, {{"A", Decimal(600, 2)}});
    ASSERT_EQ(first.rowCount(), 1);
    ASSERT_EQ(second.rowCount(), 1);
    EXPECT_EQ(second.value(0, 0).toInt(), first.value(0, 0).toInt() + 1); // from the trigger's sequence
    EXPECT_EQ(second.value(0, QStringLiteral("AMOUNT")).toDecimal(), Decimal(600, 2));

    // RETURNING on no row gives no row, not a row of nulls.
    const ResultSet none =
        att().query(tx, QStringLiteral("UPDATE CHILD SET AMOUNT = 1 WHERE ID = -1 RETURNING ID"));
    EXPECT_EQ(none.rowsAffected(), 0);
    EXPECT_TRUE(none.isEmpty());
}

// Checks both ways of calling a procedure: EXECUTE PROCEDURE returns its outputs as a single row
// read by output name, and a selectable procedure returns rows through SELECT.
TEST_F(StatementTest, ProceduresGiveTheirOutputs) {
    TransactionGuard tx(att());
    att().exec(tx, QStringLiteral("INSERT INTO CHILD (PARENT_ID, AMOUNT) VALUES (1, 10.25)"));
    att().exec(tx, QStringLiteral("INSERT INTO CHILD (PARENT_ID, AMOUNT) VALUES (1, 0.75)"));

    Statement exec = att().prepare(tx, QStringLiteral("EXECUTE PROCEDURE CHILD_TOTAL :P"));
    EXPECT_EQ(exec.type(), StatementType::ExecProcedure);
    const ResultSet total = exec.execute(tx, {{"P", 1}});
    ASSERT_EQ(total.rowCount(), 1);
    // The two CHILD rows of parent 1 add to 10.25 + 0.75 = 11.00, and N counts them.
    EXPECT_EQ(total.value(0, QStringLiteral("TOTAL")).toDecimal(), Decimal(1100, 2));
    EXPECT_EQ(total.value(0, QStringLiteral("N")).toInt(), 2);

    const ResultSet rows =
        att().query(tx, QStringLiteral("SELECT ID, AMOUNT FROM CHILD_ROWS(:P)"), {{"P", 1}});
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(1, 1).toDecimal(), Decimal(75, 2));
}

// Errors from wrong use of a statement must be of category Usage, while a statement the database
// refuses to prepare must carry the database's own code and message.
TEST_F(StatementTest, MisuseIsReported) {
    TransactionGuard tx(att());
    Statement s = att().prepare(tx, QStringLiteral("SELECT * FROM PARENT WHERE ID = :ID AND NAME = :NAME"));
    // Each case is a call that must throw; a case that returns normally is reported by its name
    // through ADD_FAILURE.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"unknown name", [&] { s.bind(QStringLiteral("NOPE"), 1); }},
        {"unbound",
         [&] {
             // Cleared bindings followed by binding only ID leave :NAME unset, so execute must
             // refuse to run.
             s.clearBindings();
             s.bind(QStringLiteral("ID"), 1);
             s.execute(tx);
         }},
        {"position", [&] { s.bindAt(5, 1); }},
        {"finished transaction",
         [&] {
             // t2 is committed before the statement runs on it, so the execute is handed a
             // finished transaction.
             Transaction t2 = att().begin();
             t2.commit();
             s.execute(t2, {{"ID", 1}, {"NAME", QStringLiteral("x")}});
         }},
    };
    for (const auto& [name, call] : cases) {
        try {
            call();
            ADD_FAILURE() << "no error: " << name;
        } catch (const Error& e) {
            EXPECT_EQ(e.category(), ErrorCategory::Usage) << name << ": " << e.what();
        }
    }
    try {
        att().prepare(tx, QStringLiteral("SELECT NO_SUCH_COLUMN FROM PARENT"));
        ADD_FAILURE() << "prepared a bad statement";
    } catch (const Error& e) {
        // A prepare failure from the database is category Other, with the SQL code checked as
        // given, at least two message lines, and the unknown column named in the message.
        EXPECT_EQ(e.category(), ErrorCategory::Other);
        EXPECT_EQ(e.sqlCode(), -206);
        EXPECT_GE(e.messageLines().size(), 2) << e.what();
        EXPECT_TRUE(e.message().contains(QLatin1String("NO_SUCH_COLUMN"))) << e.what();
    }
}

TEST_F(StatementTest, StatementsAndTransactionsDieWithTheirAttachment) {
    // An attachment left with an open transaction and a prepared statement still detaches cleanly,
    // and the orphans report a usage error instead of touching freed handles.
    Attachment second = db->attach();
    Transaction tx = second.begin();
    Statement s = second.prepare(tx, QStringLiteral("SELECT COUNT(*) FROM PARENT"));
    // The statement works before the detach, so the errors after it come from the detach, not from
    // a bad statement.
    EXPECT_EQ(s.execute(tx).value(0, 0).toInt(), 2);
    second.detach();
    EXPECT_FALSE(second.isAttached());
    EXPECT_FALSE(tx.isActive());
    EXPECT_THROW(s.execute(tx), Error);
    EXPECT_THROW(tx.commit(), Error);
}

// Rows kept compact by fetchInto read back exactly as execute gives them: every type, nulls,
// empty texts, padded CHAR, blobs (one larger than a storage block), with and without blob columns.
TEST_F(StatementTest, FetchedRowsReadAsExecutedRows) {
    // bigText grows until it holds at least 5 * 1024 * 1024 UTF-16 units, so the memo in row 3
    // spans more than one storage block.
    QString bigText;
    while (bigText.size() < 5 * 1024 * 1024)
        bigText += QStringLiteral("Строка №%1; ").arg(bigText.size());
    {
        TransactionGuard tx(att());
        const QString ins = QStringLiteral("INSERT INTO VALS (ID, V_SMALL, V_INT, V_BIG, V_MONEY, V_RATE, "
                                           "V_NUM9, V_DBL, V_FLOAT, V_NAME, V_CODE, V_DATE, "
                                           "V_TIME, V_TS, V_BOOL, V_MEMO, V_BIN, V_OCTETS) VALUES (:ID, :SM, "
                                           ":I, :B, :M, :R, :N9, :D, :F, :NAME, :CODE, "
                                           ":DT, :TM, :TS, :BOOL, :MEMO, :BIN, :OCT)");
        att().exec(tx, ins,
                   {{"ID", 1},
                    {"SM", std::int16_t(-5)},
                    {"I", 70000},
                    {"B", 9000000000LL},
                    {"M", Decimal(-12345, 2)},
                    {"R", Decimal(987654, 4)},
                    {"N9", Decimal(1, 3)},
                    {"D", 0.25},
                    {"F", 1.5},
                    {"NAME", QStringLiteral("Щёлковский")},
                    {"CODE", QStringLiteral("Ж")},
                    {"DT", QDate(2024, 2, 29)},
                    {"TM", QTime(12, 0, 1, 500)},
                    {"TS", QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58))},
                    {"BOOL", true},
                    {"MEMO", QStringLiteral("Примечание")},
                    {"BIN", QByteArray("\x01\x00\x02", 3)},
                    {"OCT", QByteArray("\x00\xff", 2)}});
        // Nulls everywhere but the key and an empty text.
        att().exec(tx, QStringLiteral("INSERT INTO VALS (ID, V_NAME, V_MEMO) VALUES (2, '', '')"));
        att().exec(tx, QStringLiteral("INSERT INTO VALS (ID, V_MEMO, V_NAME) VALUES (3, :MEMO, 'x')"),
                   {{"MEMO", bigText}});
        // 64-bit integers are kept packed by their size: the extremes, around zero, across a byte.
        const QString big =
            QStringLiteral("INSERT INTO VALS (ID, V_BIG, V_MONEY, V_RATE) VALUES (:ID, :B, :M, :R)");
        att().exec(tx, big,
                   {{"ID", 4},
                    {"B", std::numeric_limits<qint64>::max()},
                    {"M", Decimal(-1, 2)},
                    {"R", Decimal(63, 4)}});
        att().exec(tx, big,
                   {{"ID", 5},
                    {"B", std::numeric_limits<qint64>::min()},
                    {"M", Decimal(0, 2)},
                    {"R", Decimal(-64, 4)}});
        att().exec(tx, big,
                   {{"ID", 6}, {"B", qint64(-1)}, {"M", Decimal(8192, 2)}, {"R", Decimal(-8193, 4)}});
        // Russian texts are kept a byte a character, others as UTF-8: each form, and the last
        // letter of the Cyrillic block, which has no byte of its own.
        const QString name = QStringLiteral("INSERT INTO VALS (ID, V_NAME) VALUES (:ID, :NAME)");
        att().exec(tx, name, {{"ID", 7}, {"NAME", QStringLiteral("Grüße €")}});
        att().exec(tx, name, {{"ID", 8}, {"NAME", QStringLiteral("№ 5 Ёё \u047e")}});
        att().exec(tx, name, {{"ID", 9}, {"NAME", QStringLiteral("Я\u047f")}});
        tx.commit();
    }
    // Both queries cover all nine rows; withoutBlobs drops V_MEMO and V_BIN, so fetchInto is
    // checked with blob columns and without them.
    const QString withBlobs = QStringLiteral("SELECT * FROM VALS ORDER BY ID");
    const QString withoutBlobs = QStringLiteral("SELECT ID, V_SMALL, V_INT, V_BIG, V_MONEY, V_RATE, V_NUM9, "
                                                "V_DBL, V_FLOAT, V_NAME, V_CODE, V_DATE, V_TIME, V_TS, "
                                                "V_BOOL, V_OCTETS FROM VALS ORDER BY ID");
    for (const QString& sql : {withBlobs, withoutBlobs}) {
        SCOPED_TRACE(sql.toStdString());
        Transaction tx = att().begin(TransactionOptions::readOnlyCommitted());
        Statement st = att().prepare(tx, sql);
        // The same prepared statement runs twice: first through execute as the reference, then
        // through fetchInto. fetchCount must also give 9, so the one statement can be rerun three
        // times in one transaction.
        const ResultSet expected = st.execute(tx);
        const RowBuffer fetched = st.fetchInto(tx);
        EXPECT_EQ(st.fetchCount(tx), 9);
        tx.commit();
        ASSERT_EQ(fetched.rowCount(), expected.rowCount());
        ASSERT_EQ(fetched.columnCount(), expected.columnCount());
        // Column lookup in the RowBuffer ignores case, like the ResultSet's lookup, and both must
        // agree on the index.
        EXPECT_EQ(fetched.columnIndex(QStringLiteral("v_int")),
                  expected.columnIndex(QStringLiteral("V_INT")));
        for (int r = 0; r < expected.rowCount(); ++r) {
            for (int c = 0; c < expected.columnCount(); ++c) {
                SCOPED_TRACE(QStringLiteral("row %1 column %2")
                                 .arg(r)
                                 .arg(expected.columns().at(c).name)
                                 .toStdString());
                // Each cell is compared three ways, as Value, as null flag and as QVariant, so a
                // difference hidden by one accessor still shows in another.
                EXPECT_EQ(fetched.value(r, c), expected.value(r, c));
                EXPECT_EQ(fetched.isNull(r, c), expected.value(r, c).isNull());
                EXPECT_EQ(fetched.variant(r, c), expected.value(r, c).toVariant());
            }
        }
    }
}

// Results of many blocks one after another (a list opened again): the blocks a result let go
// are taken again by the next, whose rows read back as the database gives them, with nothing of
// the earlier rows showing through (longer texts before shorter ones and nulls, then again).
TEST_F(StatementTest, LargeResultsOneAfterAnotherReadBackExactly) {
    {
        TransactionGuard tx(att());
        Statement ins =
            att().prepare(tx, QStringLiteral("INSERT INTO VALS (ID, V_NAME) VALUES (:ID, :NAME)"));
        // 120 rows, each with a short name such as "Имя 7"; the cross joins below turn them into
        // 120 * 120 = 14400 result rows.
        for (int id = 1; id <= 120; ++id)
            ins.execute(tx.transaction(), {{"ID", id}, {"NAME", QStringLiteral("Имя %1").arg(id)}});
        tx.commit();
    }
    // RPAD widens every name to 700 characters, so the wide query fills many storage blocks.
    const QString wide = QStringLiteral("SELECT A.ID, B.ID, RPAD(A.V_NAME, 700, 'Ж') FROM VALS A CROSS JOIN "
                                        "VALS B ORDER BY 1, 2");
    // The narrow query sets the text to NULL where A.ID + B.ID is a multiple of 3, e.g. A=1 with
    // B=2, mixing short texts and nulls.
    const QString narrow =
        QStringLiteral("SELECT A.ID, B.ID, CASE WHEN MOD(A.ID + B.ID, 3) = 0 THEN NULL ELSE "
                       "B.V_NAME END FROM VALS A CROSS JOIN VALS B ORDER BY 1, 2");
    // Running wide, narrow, wide, narrow makes each result reuse blocks the previous, differently
    // shaped result let go.
    for (const QString& sql : {wide, narrow, wide, narrow}) {
        SCOPED_TRACE(sql.toStdString());
        Transaction tx = att().begin(TransactionOptions::readOnlyCommitted());
        Statement st = att().prepare(tx, sql);
        const ResultSet expected = st.execute(tx);
        const RowBuffer fetched = st.fetchInto(tx);
        tx.commit();
        // ASSERT stops at the first differing cell instead of reporting up to 14400 failures.
        ASSERT_EQ(fetched.rowCount(), 120 * 120);
        ASSERT_EQ(fetched.rowCount(), expected.rowCount());
        for (int r = 0; r < expected.rowCount(); ++r)
            for (int c = 0; c < expected.columnCount(); ++c)
                ASSERT_EQ(fetched.value(r, c), expected.value(r, c)) << r << " " << c;
    }
}

// A cursor left open gives its rows in steps, the same rows as a whole fetch, with and without
// blob columns; it closes at the end, on a new open, and with its attachment.
TEST_F(StatementTest, CursorGivesItsRowsInSteps) {
    {
        TransactionGuard tx(att());
        Statement ins = att().prepare(
            tx, QStringLiteral("INSERT INTO VALS (ID, V_NAME, V_MEMO) VALUES (:ID, :NAME, :MEMO)"));
        // 23 rows, with V_MEMO null for IDs 5, 10, 15 and 20, so nulls fall inside the blob column
        // at various step positions.
        for (int id = 1; id <= 23; ++id)
            ins.execute(tx.transaction(),
                        {{"ID", id},
                         {"NAME", QStringLiteral("Имя %1").arg(id)},
                         {"MEMO", id % 5 == 0 ? Value() : Value(QStringLiteral("Текст %1").arg(id))}});
        tx.commit();
    }
    for (const QString& sql : {QStringLiteral("SELECT ID, V_NAME, V_MEMO FROM VALS ORDER BY ID"),
                               QStringLiteral("SELECT ID, V_NAME FROM VALS ORDER BY ID")}) {
        SCOPED_TRACE(sql.toStdString());
        Transaction tx = att().begin(TransactionOptions::readOnlyCommitted());
        Statement st = att().prepare(tx, sql);
        const ResultSet expected = st.execute(tx);
        RowBuffer rows(st.columns());
        st.openCursor(tx);
        QList<qsizetype> steps;
        // The loop runs until the cursor closes; 23 rows in steps of 7 give 7, 7, 7 and a short
        // final 2, after which cursorOpen is false.
        while (st.cursorOpen())
            steps << st.fetchMore(tx, rows, 7);
        EXPECT_EQ(steps, (QList<qsizetype>{7, 7, 7, 2}));
        // Once closed, the cursor gives 0 rows instead of an error.
        EXPECT_EQ(st.fetchMore(tx, rows, 7), 0);
        ASSERT_EQ(rows.rowCount(), expected.rowCount());
        for (int r = 0; r < expected.rowCount(); ++r)
            for (int c = 0; c < expected.columnCount(); ++c)
                EXPECT_EQ(rows.value(r, c), expected.value(r, c)) << r << " " << c;

        // Opened again, the old cursor goes; a buffer of other columns is refused.
        st.openCursor(tx);
        // A second openCursor right after the first must replace that cursor without an error.
        st.openCursor(tx);
        RowBuffer wrong(att().prepare(tx, QStringLiteral("SELECT ID FROM PARENT")).columns());
        // The buffer's columns differ from the statement's, so fetchMore throws, and the cursor is
        // left closed.
        EXPECT_THROW(st.fetchMore(tx, wrong, 1), Error);
        EXPECT_FALSE(st.cursorOpen());
        tx.commit();
    }
    // Detached under an open cursor: fetching more is an error, not the end of the rows.
    Attachment second = db->attach();
    Transaction tx = second.begin(TransactionOptions::readOnlyCommitted());
    Statement st = second.prepare(tx, QStringLiteral("SELECT ID FROM VALS"));
    RowBuffer rows(st.columns());
    st.openCursor(tx);
    EXPECT_EQ(st.fetchMore(tx, rows, 3), 3);
    second.detach();
    // After the detach, fetchMore must throw instead of returning 0, and the three rows already
    // fetched must stay in the buffer.
    EXPECT_THROW(st.fetchMore(tx, rows, 3), Error);
    EXPECT_EQ(rows.rowCount(), 3);
}

TEST_F(StatementTest, OnlySelectsFetchIntoRows) {
    TransactionGuard tx(att());
    Statement ins = att().prepare(tx, QStringLiteral("INSERT INTO PARENT (ID, NAME) VALUES (3, 'Гамма')"));
    EXPECT_FALSE(ins.isSelect());
    // fetchInto and fetchCount on a non-SELECT must throw without running the INSERT; the PARENT
    // count stays at the fixture's 2.
    EXPECT_THROW(ins.fetchInto(tx), Error);
    EXPECT_THROW(ins.fetchCount(tx), Error);
    EXPECT_EQ(att().scalar(tx, QStringLiteral("SELECT COUNT(*) FROM PARENT")).toInt(), 2);
    Statement sel = att().prepare(tx, QStringLiteral("SELECT NAME FROM PARENT WHERE ID > :ID ORDER BY ID"));
    EXPECT_TRUE(sel.isSelect());
    sel.bind(QStringLiteral("ID"), 1);
    // fetchInto uses the value bound beforehand by bind, so ID > 1 leaves only parent 2.
    const RowBuffer rows = sel.fetchInto(tx);
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, 0).toString(), QStringLiteral("Бета"));
}

} // namespace
} // namespace orv::fb::test
