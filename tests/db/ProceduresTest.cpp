// Server functions, computed card columns and the procedures the program calls: the
// declarations of a card, rates, card counts, blanks, penalties and surcharges.

#include "DbFixture.h"

#include <QStringList>

namespace orv::dbtest {
namespace {

using orv::fb::ErrorCategory;
using orv::fb::Value;

class ProceduresTest : public DbFixture {
protected:
    // The rows of a result as "a|b|c" lines; nulls as "NULL".
    static QStringList lines(const orv::fb::ResultSet& rs) {
        // Each row becomes its cells joined by '|', with NULL written out so it differs from an
        // empty string. Expected lines therefore depend on how Value::toString formats each type,
        // for example "0.00" or "19.5000".
        QStringList out;
        for (const auto& row : rs.rows()) {
            QStringList cells;
            for (const Value& v : row)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Names come in result order, which pins the output columns of a selectable procedure as well
    // as their count.
    static QStringList columnNames(const orv::fb::ResultSet& rs) {
        QStringList out;
        for (const auto& c : rs.columns())
            out << c.name;
        return out;
    }
};

TEST_F(ProceduresTest, FunctionsRoundAndCut) {
    struct Case {
        const char* expr;
        const char* expected;
    };
    // SQL numeric literals are exact, so 2.675 really lies halfway and tests the tie rule. For
    // example, 101.6797 * 1.055 = 107.2720835, which rounds to 107.2721 at four places.
    const Case cases[] = {
        // RoundN: to the given decimals, half away from zero (not to even).
        {"RoundN(2.675, 2)", "2.68"},
        {"RoundN(-2.675, 2)", "-2.68"},
        {"RoundN(75.12345, 4)", "75.1235"},
        {"RoundN(75.12344, 4)", "75.1234"},
        {"RoundN(2.5, 0)", "3"},
        {"RoundN(101.6797 * 1.055, 4)", "107.2721"},
        // RoundNum: money to kopecks.
        {"RoundNum(10.005)", "10.01"},
        {"RoundNum(10.004)", "10"},
        {"RoundNum(-0.005)", "-0.01"},
        {"RoundNum(1234567.125)", "1234567.13"},
    };
    for (const Case& c : cases) {
        const Value v =
            scalar(QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(QString::fromLatin1(c.expr)));
        // The comparison is by decimal value, so "10" and 10.00 are equal; the text form appears
        // only in the failure message.
        EXPECT_EQ(v.toDecimal(), dec(c.expected)) << c.expr << " gave " << v.toString().toStdString();
    }
    // A NULL amount gives NULL, not zero.
    EXPECT_TRUE(scalar("SELECT RoundNum(NULL) FROM RDB$DATABASE").isNull());

    struct TextCase {
        const char* expr;
        const char* expected;
    };
    // CopyStr counts characters, not bytes, from 1. Start 0 acts as 1, a start past the end gives
    // an empty string, and a length past the end stops at the end. datetostring writes DD.MM.YYYY
    // and turns NULL into an empty string.
    const TextCase texts[] = {
        {"CopyStr('10130010/311224/0000001', 1, 5)", "10130"},
        {"CopyStr('Таможня', 2, 10)", "аможня"},
        {"CopyStr('abc', 0, 2)", "ab"},
        {"CopyStr('abc', 4, 1)", ""},
        {"datetostring(DATE '2024-01-05')", "05.01.2024"},
        {"datetostring(NULL)", ""},
        {"'C '||datetostring(DATE '2023-03-01')||' по '||datetostring(DATE '2024-02-29')",
         "C 01.03.2023 по 29.02.2024"},
    };
    for (const TextCase& c : texts)
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(QString::fromUtf8(c.expr))).toString(),
            QString::fromUtf8(c.expected))
            << c.expr;
}

// Week, month and year of a card's date: the week is the ISO week and belongs to its ISO
// week-year; months and years are those of the calendar.
TEST_F(ProceduresTest, CardWeekAndMonthColumns) {
    addOrgContractCard();
    struct Case {
        const char* date;
        int week;
        int weekYear;
        int month;
        int year;
    };
    // The edge cases are where the ISO week-year differs from the calendar year. 2024-12-31 is
    // week 1 of 2025 but month 12 of 2024, and 2021-01-01 is week 53 of 2020.
    const Case cases[] = {
        {"2024-12-31", 1, 2025, 12, 2024}, {"2021-01-01", 53, 2020, 1, 2021},
        {"2024-06-15", 24, 2024, 6, 2024}, {"2023-01-01", 52, 2022, 1, 2023},
        {"2026-01-01", 1, 2026, 1, 2026},
    };
    for (const Case& c : cases) {
        // Only card '1/24' is updated, so the computed columns are read back from that one row
        // after each date change.
        exec("UPDATE UCHCARD SET UCHCARD_DATE = :D WHERE ID_UCHCARD = '1/24'",
             {{"D", QDate::fromString(QString::fromLatin1(c.date), Qt::ISODate)}});
        const auto rs =
            query("SELECT uchcard_date_wotime, uchcard_num_week, UCHCARD_WEEK_YEAR, UCHCARD_MONTH, "
                  "UCHCARD_YEAR FROM UCHCARD WHERE ID_UCHCARD = '1/24'");
        ASSERT_EQ(rs.rowCount(), 1);
        // uchcard_date_wotime must return the same calendar date that was stored.
        EXPECT_EQ(rs.value(0, 0).toDate(), QDate::fromString(QString::fromLatin1(c.date), Qt::ISODate))
            << c.date;
        EXPECT_EQ(rs.value(0, 1).toInt(), c.week) << c.date;
        EXPECT_EQ(rs.value(0, 2).toInt(), c.weekYear) << c.date;
        EXPECT_EQ(rs.value(0, 3).toInt(), c.month) << c.date;
        EXPECT_EQ(rs.value(0, 4).toInt(), c.year) << c.date;
    }
}

class DeclarationListTest : public ProceduresTest {
protected:
    // SetUp builds a second card '2/24' on contract 7, dated and archived, with a third
    // declaration on it. The first two declarations go to the fixture's card, which the tests
    // below read as '1/24'.
    void SetUp() override {
        addOrgContractCard();
        exec("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE, ARCHIVED) VALUES ('2/24', 7, DATE "
             "'2024-01-05', 1)");
        addDeclaration(QStringLiteral("10130010/311224/0000002"), QStringLiteral("2024-12-31"));
        addDeclaration(QStringLiteral("10130010/301224/0000001"), QStringLiteral("2024-12-30"));
        addDeclaration(QStringLiteral("10130010/050124/0000003"), QStringLiteral("2024-01-05"),
                       QStringLiteral("2/24"));
        // Filling DECL_FIO and ID_STAT on one declaration only shows that they pass through, while
        // the other declaration shows them as NULL.
        exec("UPDATE GTD SET DECL_FIO = 'Петров', ID_STAT = 17 WHERE ID_GTD = '10130010/301224/0000001'");
        // This is the only dollar rate. Declaration 1's broker sum becomes 100.10 + 10 × 100.5 =
        // 1105.10, and with the client's 50 the total is 1155.10.
        exec(
            "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-12-28', '840', 100.5, 1)");
        // Declaration 1: broker 100.10 in roubles and 10 dollars, client 50 roubles.
        exec("INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, R_WHOPAID, R_NDS) VALUES "
             "('10130010/301224/0000001', 1, 0, 100.10)");
        exec("INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, R_WHOPAID, R_TAMPROC) VALUES "
             "('10130010/301224/0000001', 2, 1, 50)");
        exec("INSERT INTO VIEW_PAY_VAL (ID_GTD, ID_VPAY, V_WHOPAID, V_NDS) VALUES "
             "('10130010/301224/0000001', 1, 0, 10)");
        // Declaration 3: a client's dollar payment on a date without any dollar rate.
        exec("INSERT INTO VIEW_PAY_VAL (ID_GTD, ID_VPAY, V_WHOPAID, V_NDS) VALUES "
             "('10130010/050124/0000003', 2, 1, 5)");
    }
};

TEST_F(DeclarationListTest, DeclarationsOfACardWithTheirSums) {
    const auto rs = query("SELECT * FROM Get_GTD(:ID_Uchcard)", {{"ID_Uchcard", QStringLiteral("1/24")}});
    // The list has thirteen columns in this order; the contract and organisation columns come from
    // the card's contract.
    EXPECT_EQ(columnNames(rs),
              QStringList({"ID_GTD", "ID_UCHCARD", "GTD_DATE", "GTD_TYPE", "SUM_GTD_BR", "SUM_GTD_KL",
                           "SUM_GTD_ALL", "ID_STAT", "DECL_FIO", "NUM_DOG", "ID_DOG", "ID_ORG", "NAME_ORG"}));
    // Rows come in date order. The declaration without payments gives 0.00 sums and NULL status
    // and declarant.
    EXPECT_EQ(
        lines(rs),
        QStringList({
            "10130010/301224/0000001|1/24|2024-12-30|ИМ 40|1105.10|50.00|1155.10|17|Петров|Д-7|7|5|Ромашка",
            "10130010/311224/0000002|1/24|2024-12-31|ИМ 40|0.00|0.00|0.00|NULL|NULL|Д-7|7|5|Ромашка",
        }));
}

TEST_F(DeclarationListTest, DeclarationsOfAContractAndOfAnOrganisation) {
    const QStringList expected = {
        "10130010/050124/0000003|???|???",
        "10130010/301224/0000001|1105.10|1155.10",
        "10130010/311224/0000002|0.00|0.00",
    };
    EXPECT_EQ(
        lines(query("SELECT ID_GTD, SUM_GTD_KL, SUM_GTD_ALL FROM Get_GTD_Dog(:ID_Dog)", {{"ID_Dog", 7}}))
            .first(),
        expected.first());
    // The other two rows carry the same sums as the card list, 1105.10/1155.10 and 0.00/0.00.
    EXPECT_EQ(
        lines(query("SELECT ID_GTD, SUM_GTD_BR, SUM_GTD_ALL FROM Get_GTD_Dog(:ID_Dog)", {{"ID_Dog", 7}}))
            .mid(1),
        expected.mid(1));
    EXPECT_EQ(lines(query("SELECT ID_GTD FROM Get_GTD_Org(:ID_Organiz)", {{"ID_Organiz", 5}})),
              QStringList({"10130010/050124/0000003", "10130010/301224/0000001", "10130010/311224/0000002"}));
    // Declaration 3 has only a client payment, so its broker sum stays 0.00 even though the client
    // side could not be converted.
    EXPECT_EQ(text("SELECT SUM_GTD_BR FROM Get_GTD_Org(5) WHERE ID_GTD = '10130010/050124/0000003'"),
              QStringLiteral("0.00"));
    // Organisation 0 and an unknown card both give an empty list, not an error.
    EXPECT_EQ(query("SELECT * FROM Get_GTD_Org(0)").rowCount(), 0);
    EXPECT_EQ(query("SELECT * FROM Get_GTD('нет такой')").rowCount(), 0);
}

TEST_F(DeclarationListTest, ContractAndOrganisationListsRepeatTheCardLists) {
    // Every row of the contract's and the organisation's lists is the row the card's own list
    // gives (contract, organisation and its name included), across both cards, by date.
    QStringList byCards = lines(query("SELECT * FROM Get_GTD('2/24')"));
    byCards << lines(query("SELECT * FROM Get_GTD('1/24')"));
    EXPECT_EQ(lines(query("SELECT * FROM Get_GTD_Dog(7)")), byCards);
    EXPECT_EQ(lines(query("SELECT * FROM Get_GTD_Org(5)")), byCards);
    // A contract without cards, or no contract at all, lists nothing.
    exec("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG) VALUES (8, 5, 'Д-8')");
    // Adding an empty contract 8 for the same organisation must neither list anything itself nor
    // change the organisation's list.
    EXPECT_EQ(query("SELECT * FROM Get_GTD_Dog(8)").rowCount(), 0);
    EXPECT_EQ(query("SELECT * FROM Get_GTD_Dog(999)").rowCount(), 0);
    EXPECT_EQ(lines(query("SELECT * FROM Get_GTD_Org(5)")), byCards);
}

TEST_F(DeclarationListTest, CardCountOfAContract) {
    // The count includes the archived card '2/24', giving 2. An unknown contract gives 0 rather
    // than an error.
    EXPECT_EQ(query("EXECUTE PROCEDURE GET_UCHCARD_COUNT(:ID_DOG)", {{"ID_DOG", 7}}).value(0, "CNT").toInt(),
              2);
    EXPECT_EQ(
        query("EXECUTE PROCEDURE GET_UCHCARD_COUNT(:ID_DOG)", {{"ID_DOG", 999}}).value(0, "CNT").toInt(), 0);
}

class RatesTest : public ProceduresTest {
protected:
    // The rates set up here are: dollar on 27.12 and 28.12, euro only on 29.12, and tenge on 20.12
    // with EDINIC 100, added as a new marked currency.
    void SetUp() override {
        exec("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-12-27', '840', 99, 1)");
        exec(
            "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-12-28', '840', 100.5, 1)");
        exec("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-12-29', '978', 105.25, "
             "1)");
        exec("INSERT INTO VALUTA (ID_VAL, NAME_VAL, MARKED) VALUES ('398', 'Тенге', 1)");
        exec("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-12-20', '398', 19.5, "
             "100)");
    }
};

TEST_F(RatesTest, RatesOfAllCurrenciesOnADate) {
    // Each currency gets its latest rate on or before the date, so tenge keeps its 20.12 rate.
    // Euro's only rate is later, so its date, rate and units are NULL, but it is still listed.
    // Currencies 643 and 810 come back at 1.0000 per 1 on the asked date, with no KURS rows.
    const auto rs = query("SELECT * FROM GET_KURSES (:NEEDED_DATE)", {{"NEEDED_DATE", QDate(2024, 12, 28)}});
    EXPECT_EQ(columnNames(rs), QStringList({"DATE_KURS", "ID_VAL", "KURS", "EDINIC", "NAME_VAL", "MARKED"}));
    EXPECT_EQ(lines(rs), QStringList({
                             "2024-12-20|398|19.5000|100|Тенге|1",
                             "2024-12-28|643|1.0000|1|Российский рубль|0",
                             "2024-12-28|810|1.0000|1|Российский рубль (810)|0",
                             "2024-12-28|840|100.5000|1|Доллар США|1",
                             "NULL|978|NULL|NULL|Евро|1",
                         }));
    // By 01.01.2025 the euro's 29.12 rate applies, and the MARKED filter drops 643 and 810.
    EXPECT_EQ(lines(query("SELECT ID_VAL, KURS FROM GET_KURSES (:NEEDED_DATE) WHERE MARKED = 1",
                          {{"NEEDED_DATE", QDate(2025, 1, 1)}})),
              QStringList({"398|19.5000", "840|100.5000", "978|105.2500"}));
}

TEST_F(RatesTest, RateOfOneCurrencyOnADate) {
    struct Case {
        const char* val;
        QDate date;
        const char* kurs;
        const char* edinic;
    };
    // 840 on 26.12 falls before its first rate, and 999 is unknown. Both still give one row of
    // NULLs, which the ASSERT below needs.
    const Case cases[] = {
        {"643", QDate(2000, 1, 1), "1.0000", "1"},    {"810", QDate(2024, 12, 28), "1.0000", "1"},
        {"840", QDate(2024, 12, 27), "99.0000", "1"}, {"840", QDate(2024, 12, 31), "100.5000", "1"},
        {"840", QDate(2024, 12, 26), "NULL", "NULL"}, {"398", QDate(2024, 12, 31), "19.5000", "100"},
        {"999", QDate(2024, 12, 31), "NULL", "NULL"},
    };
    for (const Case& c : cases) {
        const auto rs = query("SELECT KURS, EDINIC FROM GET_VAL_KURS(:NEEDED_VAL, :NEEDED_DATE)",
                              {{"NEEDED_VAL", QString::fromLatin1(c.val)}, {"NEEDED_DATE", c.date}});
        ASSERT_EQ(rs.rowCount(), 1) << c.val;
        EXPECT_EQ(lines(rs).first(),
                  QStringLiteral("%1|%2").arg(QString::fromLatin1(c.kurs), QString::fromLatin1(c.edinic)))
            << c.val << " " << c.date.toString(Qt::ISODate).toStdString();
    }
}

class BlanksTest : public ProceduresTest {
protected:
    void SetUp() override {
        // UPDATE OR INSERT keeps SetUp working whether or not blank kind 1 already exists.
        exec(
            "UPDATE OR INSERT INTO BLANK_TYPES (ID_BLANK, BLANK_NAME) VALUES (1, 'ГТД') MATCHING (ID_BLANK)");
        addOrgContractCard();
        addDeclaration(QStringLiteral("10130010/311224/0000001"), QStringLiteral("2024-12-31"));
    }
    // With the default empty date the range is received. With a date, the range is written off on
    // that date, as ReceiveAndWriteOffARange shows.
    void run(int type, const char* first, const char* last, const QDate& drop = {}) {
        exec("EXECUTE PROCEDURE ADD_DROP_BLANKS(:BLANK_TYPE_ID, :FIRST_NUM, :LAST_NUM, :DROP_BL)",
             {{"BLANK_TYPE_ID", type},
              {"FIRST_NUM", QString::fromUtf8(first)},
              {"LAST_NUM", QString::fromUtf8(last)},
              {"DROP_BL", drop}});
    }
    QStringList blanks() {
        // Each blank is shown as number, declaration or '-', and write-off date or '-', ordered by
        // number.
        return lines(query("SELECT NUM_BLANK, COALESCE(ID_GTD, '-'), COALESCE(CAST(BAD_BLANK AS "
                           "VARCHAR(10)), '-') FROM BLANKS ORDER BY NUM_BLANK"));
    }
};

TEST_F(BlanksTest, ReceiveAndWriteOffARange) {
    // Range 98..102 is received first; the overlapping 101..103 then adds only 103.
    run(1, "А0098", "А0102");
    run(1, "А0101", "А0103"); // overlapping: only the new numbers are added
    exec("UPDATE BLANKS SET ID_GTD = '10130010/311224/0000001' WHERE NUM_BLANK = 'А0101'");
    // Of the range written off, 99 and 100 get the date, but 101 stays unchanged because a
    // declaration uses it.
    run(1, "А0099", "А0101", QDate(2025, 1, 15));
    EXPECT_EQ(blanks(), QStringList({
                            "А0098|-|-",
                            "А0099|-|2025-01-15",
                            "А0100|-|2025-01-15",
                            "А0101|10130010/311224/0000001|-",
                            "А0102|-|-",
                            "А0103|-|-",
                        }));
    // Free blanks of the kind, as the blank dialog lists them.
    EXPECT_EQ(
        scalar(
            "SELECT COUNT(*) FROM BLANKS WHERE (ID_GTD IS NULL) AND (BAD_BLANK IS NULL) AND (ID_BLANK = 1)")
            .toInt(),
        3);
}

TEST_F(BlanksTest, NumbersWithoutPrefixGrowPastTheirWidth) {
    // Surrounding spaces are dropped, and a number without a prefix may grow from three to four
    // digits. Sorting by length first gives numeric order.
    run(1, " 998 ", "1001");
    EXPECT_EQ(lines(query("SELECT NUM_BLANK FROM BLANKS ORDER BY CHAR_LENGTH(NUM_BLANK), NUM_BLANK")),
              QStringList({"998", "999", "1000", "1001"}));
}

TEST_F(BlanksTest, BadRangesAreRefused) {
    struct Case {
        int type;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {1, "А0005", "Б0009"},                    // prefixes differ
        {1, "10", "9"},                           // last below first
        {1, "", "5"},          {1, "АБВ", "АБВ"}, // no digits
        {99, "1", "2"},                           // no such kind
        {1, "1", "1000000"},                      // too many at once
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            errorOf("EXECUTE PROCEDURE ADD_DROP_BLANKS(:T, :F, :L, NULL)",
                    {{"T", c.type}, {"F", QString::fromUtf8(c.first)}, {"L", QString::fromUtf8(c.last)}}),
            ErrorCategory::UserException)
            << c.first << ".." << c.last;
    }
    // None of the refused calls may leave any blank behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BLANKS").toInt(), 0);
}

class PenaltyTest : public ProceduresTest {
protected:
    // There is an order '11' for 1000 and an application '21' for 300. The two dollar rates, 100.5
    // on 28.12 and 50.25 on 31.12, let the penalty tests pick a date.
    void SetUp() override {
        addOrgContractCard();
        addDeclaration(QStringLiteral("10130010/311224/0000001"), QStringLiteral("2024-12-31"));
        exec("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('11', DATE '2024-12-30', 1000)");
        exec("INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA) VALUES ('21', DATE '2024-12-30', 300)");
        exec(
            "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-12-28', '840', 100.5, 1)");
        exec(
            "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-12-31', '840', 50.25, 1)");
    }
    // Parameters as the penalty dialog binds them: dates of documents and invoices as text.
    void book(int rubVal, const char* peni, const char* doplata, const char* kts, int whoPaid,
              const Value& pNum, const Value& pDate, const Value& bfNum = {}, const Value& bfDate = {},
              const Value& bfNew = {}, const Value& recalc = {}) {
        // rubVal 0 books roubles and 1 books currency. whoPaid 0 is the broker, drawn on document
        // pNum, and 1 is the client.
        exec("EXECUTE PROCEDURE GTD_DOPLATA(:RUB_VAL, :ID_GTD, :PENI, :DOPLATA, :KTS, :WHOPAID, :P_NUM, "
             ":P_DATE, :BF_NUM, :BF_DATE, :BF_NEW, :RECALC)",
             {{"RUB_VAL", rubVal},
              {"ID_GTD", QStringLiteral("10130010/311224/0000001")},
              {"PENI", dec(peni)},
              {"DOPLATA", dec(doplata)},
              {"KTS", dec(kts)},
              {"WHOPAID", whoPaid},
              {"P_NUM", pNum},
              {"P_DATE", pDate},
              {"BF_NUM", bfNum},
              {"BF_DATE", bfDate},
              {"BF_NEW", bfNew},
              {"RECALC", recalc}});
    }
};

TEST_F(PenaltyTest, RoublePenaltyDrawnOnAnOrder) {
    // 10 + 20 + 5.5 = 35.50 is drawn on order '11', leaving 1000 − 35.50 = 964.50.
    book(0, "10", "20", "5.5", 0, QStringLiteral("11"), QStringLiteral("30.12.2024"));
    EXPECT_EQ(lines(query(
                  "SELECT R_WHOPAID, R_PENI, R_DOPLATA, R_KTS, R_NDS, PP_NUMBER, PP_DATE FROM VIEW_PAY_RUB")),
              QStringList({"0|10.00|20.00|5.50|0.00|11|2024-12-30"}));
    EXPECT_EQ(text("SELECT OSTATOK_RUB FROM PP"), QStringLiteral("964.50"));
    // The client pays: a payment of his, drawn on nothing.
    book(0, "1", "0", "0", 1, Value(), Value());
    EXPECT_EQ(
        lines(query(
            "SELECT R_WHOPAID, R_PENI, COALESCE(PP_NUMBER, '-') FROM VIEW_PAY_RUB WHERE R_WHOPAID = 1")),
        QStringList({"1|1.00|-"}));
    EXPECT_EQ(text("SELECT OSTATOK_RUB FROM PP"), QStringLiteral("964.50"));
}

TEST_F(PenaltyTest, CurrencyPenaltyConvertedOnTheChosenDate) {
    // Recalculated on the application's date (30.12: the rate of 28.12, 100.5).
    book(1, "201", "100", "0.5", 0, QStringLiteral("21"), QStringLiteral("30.12.2024"), Value(), Value(),
         Value(), 0);
    // Recalculated on the declaration's date (31.12: 50.25).
    book(1, "201", "0", "0", 0, QStringLiteral("21"), QStringLiteral("30.12.2024"), Value(), Value(), Value(),
         1);
    EXPECT_EQ(lines(query("SELECT V_PENI, V_DOPLATA, ZP_NUMBER FROM VIEW_PAY_VAL ORDER BY ID_VPAY")),
              QStringList({"2.00|1.00|21", "4.00|0.00|21"}));
    EXPECT_EQ(text("SELECT OSTATOK_VAL FROM ZP"), QStringLiteral("293.00"));
    // No dollar rate on that date: refused, nothing booked.
    EXPECT_EQ(
        errorOf(
            "EXECUTE PROCEDURE GTD_DOPLATA(1, '10130010/311224/0000001', 10, 0, 0, 0, '21', '01.01.2020', "
            "NULL, NULL, NULL, 0)"),
        ErrorCategory::UserException);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PAY_VALUTE").toInt(), 2);
}

TEST_F(PenaltyTest, InvoicedDeclarationGetsAnInvoiceLine) {
    // Setting ID_STAT to 5 on the only declaration is what makes the booking below add invoice
    // lines.
    exec("UPDATE GTD SET ID_STAT = 5");
    // BF_NEW 1 creates invoice '77' on contract 7, open, with 10 + 20 + 5 = 35.00. The next call,
    // with BF_NEW 0, adds 1.00 to it, giving 36.00.
    book(0, "10", "20", "5", 0, QStringLiteral("11"), QStringLiteral("30.12.2024"), QStringLiteral("77"),
         QStringLiteral("15.01.2025"), 1);
    EXPECT_EQ(lines(query("SELECT ID_DOG, CLOSED, SUM_FACT FROM BF WHERE NUM_BF = '77'")),
              QStringList({"7|0|35.00"}));
    book(0, "1", "0", "0", 0, QStringLiteral("11"), QStringLiteral("30.12.2024"), QStringLiteral("77"),
         QStringLiteral("15.01.2025"), 0);
    EXPECT_EQ(lines(query("SELECT SUM_RUB, STATUS, ID_GTD FROM BF_SOSTAV ORDER BY ID_STAT")),
              QStringList({"35.00|4|10130010/311224/0000001", "1.00|4|10130010/311224/0000001"}));
    EXPECT_EQ(text("SELECT SUM_FACT FROM BF WHERE NUM_BF = '77'"), QStringLiteral("36.00"));

    // A new invoice that exists already, an existing one that does not: refused.
    EXPECT_EQ(
        errorOf("EXECUTE PROCEDURE GTD_DOPLATA(0, '10130010/311224/0000001', 1, 0, 0, 0, '11', '30.12.2024', "
                "'77', '15.01.2025', 1, NULL)"),
        ErrorCategory::UserException);
    EXPECT_EQ(
        errorOf("EXECUTE PROCEDURE GTD_DOPLATA(0, '10130010/311224/0000001', 1, 0, 0, 0, '11', '30.12.2024', "
                "'78', '15.01.2025', 0, NULL)"),
        ErrorCategory::UserException);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PAY_RUBLE").toInt(), 2);
}

TEST_F(PenaltyTest, UnknownDeclarationIsRefused) {
    // An unknown declaration is refused even for a client payment without an order or invoice.
    EXPECT_EQ(
        errorOf("EXECUTE PROCEDURE GTD_DOPLATA(0, 'нет', 1, 0, 0, 1, NULL, NULL, NULL, NULL, NULL, NULL)"),
        ErrorCategory::UserException);
}

} // namespace
} // namespace orv::dbtest
