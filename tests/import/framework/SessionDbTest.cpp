// The routines that read or write the main database: cross rates through GET_VAL_KURS, the
// routing of amounts into payment fields, the declarant directory, the load transaction and
// positioning on a declaration. Against an embedded database made from db/.

#include "accounting/rates/CrossRate.h"
#include "app/dm/LoadSession.h"
#include "import/framework/Declarants.h"
#include "import/framework/LoadErrors.h"
#include "platform/data/MemoryDataset.h"
#include "support/db/TestDatabase.h"

#include <gtest/gtest.h>

using namespace orv;
using namespace orv::load;
using orv::fb::Params;

namespace {

// Parses a decimal from its text, so the case tables below can hold rates, amounts and expected
// factors as plain strings and still compare them as Decimal values.
Decimal dec(const char* s) {
    return Decimal::parse(QString::fromLatin1(s));
}

// Google Test builds a new fixture for each test, so every test starts with its own TestDatabase
// holding the rates of SetUp and a LoadSession bound to it.
class SessionDbTest : public ::testing::Test {
protected:
    // The session is built from db's attachment in the initializer list, which works only because
    // db is declared before session; swapping the two declarations would hand the session an
    // attachment of a database not yet constructed.
    SessionDbTest() : session(db.attachment()) {}

    // Adds one KURS row; units fills EDINIC, the number of currency units the rate is quoted for,
    // so a rate of 27 for 100 units works out to 0.27 per unit in the cases below.
    void addRate(const char* code, const QDate& date, const char* kurs, int units) {
        db.attachment().exec(
            QStringLiteral("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (:D, :V, :K, :E)"),
            {{QStringLiteral("D"), date},
             {QStringLiteral("V"), QString::fromLatin1(code)},
             {QStringLiteral("K"), dec(kurs)},
             {QStringLiteral("E"), units}});
    }

    // Every lookup dated 15 January takes the rates of 2004-01-10. 826 gets a zero rate to reach
    // the invalid-rate message. 840 gets a second rate from 2004-02-01 to show which of two dates
    // a lookup takes.
    void SetUp() override {
        db.attachment().exec(QStringLiteral("INSERT INTO VALUTA (ID_VAL, NAME_VAL) VALUES ('392', 'Иена')"));
        db.attachment().exec(QStringLiteral("INSERT INTO VALUTA (ID_VAL, NAME_VAL) VALUES ('826', 'Фунт')"));
        addRate("840", QDate(2004, 1, 10), "30.0000", 1);
        addRate("978", QDate(2004, 1, 10), "36.0000", 1);
        addRate("392", QDate(2004, 1, 10), "27.0000", 100);
        addRate("826", QDate(2004, 1, 10), "0.0000", 1);
        addRate("840", QDate(2004, 2, 1), "31.0000", 1);
    }

    orv::test::TestDatabase db;
    LoadSession session;
};

} // namespace

TEST_F(SessionDbTest, CrossRatesThroughGetValKurs) {
    const QDate jan(2004, 1, 15);
    // Worked factors: 978 to 840 is 36 / 30 = 1.2; 392 to 643 is 27 / 100 = 0.27; 643 to 840 is 1
    // / 30, expected to ten decimal places. An empty code, 643 and 810 all act as roubles with
    // factor 1, on either side, and equal codes give 1.
    const struct {
        const char* from;
        const char* to;
        QDate date;
        const char* factor;
    } cases[] = {
        {"", "810", jan, "1"},
        {"840", "840", jan, "1"},
        {"643", "810", jan, "1"},
        {"840", "643", jan, "30"},
        {"840", "", jan, "30"},
        {"978", "840", jan, "1.2"},
        {"392", "643", jan, "0.27"},
        {"643", "840", jan, "0.0333333333"},
        {"840", "643", QDate(2004, 2, 1), "31"}, // the rate of that day
        {"840", "643", QDate(2004, 3, 1), "31"}, // the latest before
    };
    // Both functions must agree on every case; the dates 2004-02-01 and 2004-03-01 both give 31,
    // so a date with its own rate takes it and a later date without one takes the latest rate
    // before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.to);
        EXPECT_EQ(GetCrossRate(session, QString::fromLatin1(c.from), QString::fromLatin1(c.to), c.date),
                  dec(c.factor));
        EXPECT_EQ(GetCrossRateN(session, QString::fromLatin1(c.from), QString::fromLatin1(c.to), c.date),
                  dec(c.factor));
    }
}

// A detached attachment makes any query fail, so the first three expectations prove that empty,
// rouble and equal codes are answered without reading KURS, while a real pair such as 840 to 643
// must query and throws.
TEST(CrossRateWithoutDatabase, EqualOrRoubleCodesNeedNoQuery) {
    orv::fb::Attachment detached; // any statement would fail
    LoadSession offline(detached);
    const QDate d(2004, 1, 15);
    EXPECT_EQ(GetCrossRate(offline, QString(), QStringLiteral("810"), d), Decimal(1, 0));
    EXPECT_EQ(GetCrossRate(offline, QStringLiteral("840"), QStringLiteral("840"), d), Decimal(1, 0));
    EXPECT_EQ(GetCrossRateN(offline, QStringLiteral("810"), QStringLiteral("643"), d), Decimal(1, 0));
    EXPECT_ANY_THROW(GetCrossRate(offline, QStringLiteral("840"), QStringLiteral("643"), d));
}

// The 999 case shows that the code named is the one without a rate, not the source; a zero rate
// gives the other message, naming both codes in from-to order whichever side holds the zero.
TEST_F(SessionDbTest, MissingAndZeroRatesRaiseTheirMessages) {
    // Both variants name the codes: a clerk is never shown a resource name.
    const struct {
        const char* from;
        const char* to;
        QDate date;
        const char* message;
    } cases[] = {
        {"840", "643", QDate(2003, 12, 31), "Не найден курс валюты с кодом 840"},
        {"978", "999", QDate(2004, 1, 15), "Не найден курс валюты с кодом 999"},
        {"826", "643", QDate(2004, 1, 15), "Неверный курс валюты с кодом 826 или 643"},
        {"840", "826", QDate(2004, 1, 15), "Неверный курс валюты с кодом 840 или 826"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Each variant gets its own try block, so a call that returns normally reaches ADD_FAILURE
        // and the other variant is still checked; an exception of a type other than LoadError is
        // not caught and fails the whole test.
        try {
            GetCrossRate(session, QString::fromLatin1(c.from), QString::fromLatin1(c.to), c.date);
            ADD_FAILURE() << "no error";
        } catch (const LoadError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        try {
            GetCrossRateN(session, QString::fromLatin1(c.from), QString::fromLatin1(c.to), c.date);
            ADD_FAILURE() << "no error";
        } catch (const LoadError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

// Types 31 and 32 multiply the amount by 30, the 840 rate of that date: 100.50 × 30 = 3015 and 2 ×
// 30 = 60; type 40 returns the amount unchanged.
TEST_F(SessionDbTest, CustomsValueInRoublesForTypes31And32) {
    const QDate jan(2004, 1, 15);
    EXPECT_EQ(CustomsValueRub(session, QStringLiteral("31"), jan, dec("100.50")), dec("3015"));
    EXPECT_EQ(CustomsValueRub(session, QStringLiteral("32"), jan, dec("2")), dec("60"));
    EXPECT_EQ(CustomsValueRub(session, QStringLiteral("40"), jan, dec("100.50")), dec("100.50"));
}

TEST_F(SessionDbTest, SetPayRoutesAmountsToRoubleAndDollarFields) {
    // Two decimal fields of scale 2: R_NDS receives rouble amounts and V_NDS dollar amounts.
    data::MemoryDataset row;
    row.addField(QStringLiteral("R_NDS"), data::FieldType::Decimal, 0, 2);
    row.addField(QStringLiteral("V_NDS"), data::FieldType::Decimal, 0, 2);
    row.open();
    auto* r = &row.fieldByName(QStringLiteral("R_NDS"));
    auto* v = &row.fieldByName(QStringLiteral("V_NDS"));
    const QDate jan(2004, 1, 15);
    // Empty, 643 and 810 amounts go to the rouble field as given, unless the source is another
    // currency: 10 dollars become 10 × 30 = 300. Other currencies go to the dollar field through
    // the cross rate to 840: 100 × 1.2 = 120 euro, 1000 × 0.27 / 30 = 9 yen, and 0.01 × 1.2 =
    // 0.012 is rounded to 0.01. A null or zero amount leaves both fields null.
    const struct {
        const char* currency;
        const char* source;
        QVariant amount;
        const char* rub; // nullptr: stays null
        const char* usd;
    } cases[] = {
        {"", "", data::toVariant(dec("100.10")), "100.10", nullptr},
        {"643", "643", data::toVariant(dec("5")), "5", nullptr},
        {"810", "", data::toVariant(dec("7.25")), "7.25", nullptr},
        {"643", "840", data::toVariant(dec("10")), "300", nullptr}, // from dollars into roubles
        {"840", "", data::toVariant(dec("12.34")), nullptr, "12.34"},
        {"978", "", data::toVariant(dec("100")), nullptr, "120"},
        {"392", "", data::toVariant(dec("1000")), nullptr, "9"},
        {"978", "", data::toVariant(dec("0.01")), nullptr, "0.01"}, // Round2(0.012)
        {"643", "", QVariant(), nullptr, nullptr},                  // null: nothing
        {"978", "", data::toVariant(dec("0")), nullptr, nullptr},   // zero: no rate asked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.currency << " " << c.amount.toString().toStdString());
        // Each case works on a freshly appended record that is cancelled at the end of the loop,
        // so both fields start null.
        row.append();
        SetPay(session, QString::fromLatin1(c.currency), QString::fromLatin1(c.source), c.amount, v, r, jan);
        if (c.rub) {
            EXPECT_EQ(r->asDecimal(), dec(c.rub));
        } else {
            EXPECT_TRUE(r->isNull());
        }
        if (c.usd) {
            EXPECT_EQ(v->asDecimal(), dec(c.usd));
        } else {
            EXPECT_TRUE(v->isNull());
        }
        // A second amount adds to the first.
        SetPay(session, QString::fromLatin1(c.currency), QString::fromLatin1(c.source), c.amount, v, r, jan);
        // After a second identical call the field holds twice the amount, so SetPay adds to what
        // the field already holds rather than overwriting it.
        if (c.rub) {
            EXPECT_EQ(r->asDecimal(), dec(c.rub) + dec(c.rub));
        }
        if (c.usd) {
            EXPECT_EQ(v->asDecimal(), dec(c.usd) + dec(c.usd));
        }
        row.cancel();
    }
    // A null pointer for the field the currency needs raises an internal error naming that branch:
    // 643 needs the rouble field, 978 the currency field.
    row.append();
    try {
        SetPay(session, QStringLiteral("643"), QString(), data::toVariant(dec("1")), v, nullptr, jan);
        ADD_FAILURE();
    } catch (const LoadError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Внутренняя ошибка в процедуре SetPay (рубли)"));
    }
    try {
        SetPay(session, QStringLiteral("978"), QString(), data::toVariant(dec("1")), nullptr, r, jan);
        ADD_FAILURE();
    } catch (const LoadError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Внутренняя ошибка в процедуре SetPay (валюта)"));
    }
}

TEST_F(SessionDbTest, DeclarantMatchedIgnoringCaseOrAddedWithASequenceKey) {
    db.attachment().exec(
        QStringLiteral(
            "INSERT INTO ZZDECLARANTS (ID, NAME, FNAME, TNAME, DUL_SER, DUL_NUM, ATT_NUM, ATT_DAT) "
            "VALUES (5, 'Иванов', 'Иван', 'Иванович', '4501', '123456', 'Д-7', :D)"),
        {{QStringLiteral("D"), QDate(2004, 1, 2)}});
    // Found by surname in another case: the empty fields are completed, given ones kept.
    Declarant d;
    d.name = QStringLiteral("ИВАНОВ");
    d.documentNumber = QStringLiteral("999");
    EXPECT_TRUE(FindOrAddDeclarant(session, d));
    EXPECT_EQ(d.firstName, QStringLiteral("Иван"));
    EXPECT_EQ(d.patronymic, QStringLiteral("Иванович"));
    EXPECT_EQ(d.documentSeries, QStringLiteral("4501"));
    // 999 was given by the caller, so the stored 123456 does not replace it.
    EXPECT_EQ(d.documentNumber, QStringLiteral("999"));
    EXPECT_EQ(d.attorneyNumber, QStringLiteral("Д-7"));
    EXPECT_EQ(d.attorneyDate, QDate(2004, 1, 2));
    // Matching an existing surname adds no row.
    EXPECT_EQ(db.attachment().scalar(QStringLiteral("SELECT COUNT(*) FROM ZZDECLARANTS")).toInt(), 1);

    // A new surname is added once; the key comes from the sequence, past the existing keys.
    Declarant p;
    p.name = QStringLiteral("Петров");
    p.firstName = QStringLiteral("Пётр");
    p.attorneyDate = QDate(2005, 3, 4);
    EXPECT_TRUE(FindOrAddDeclarant(session, p));
    Declarant again;
    again.name = QStringLiteral("петров");
    // The lower-case lookup returns the first name and date passed in the first call, so the
    // insert stored them.
    EXPECT_TRUE(FindOrAddDeclarant(session, again));
    EXPECT_EQ(again.firstName, QStringLiteral("Пётр"));
    EXPECT_EQ(again.attorneyDate, QDate(2005, 3, 4));
    const auto rows = db.attachment().query(
        QStringLiteral("SELECT ID, NAME, ATT_NUM, ATT_DAT FROM ZZDECLARANTS ORDER BY ID"));
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_GT(rows.value(1, 0).toInt(), 5);
    EXPECT_EQ(rows.value(1, 1).toString(), QStringLiteral("Петров"));
    // The empty attorney number is stored as NULL, while the attorney date given by the caller is
    // written.
    EXPECT_TRUE(rows.value(1, 2).isNull());
    EXPECT_EQ(rows.value(1, 3).toDate(), QDate(2005, 3, 4));

    // A surname longer than the column: the insert fails with the directory's message.
    Declarant tooLong;
    // Sixty characters, more than the NAME column holds.
    tooLong.name = QString(60, QChar(0x0416));
    try {
        FindOrAddDeclarant(session, tooLong);
        ADD_FAILURE();
    } catch (const LoadError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ошибка при добавлении декларанта в справочник."));
    }
}

// The load transaction is separate from the one db.attachment() reads in: its count sees the new
// declarant only after the commit.
TEST_F(SessionDbTest, LoadTransactionCommitsOrRollsBackTheDeclaration) {
    session.StartLoadTransaction();
    Declarant a;
    a.name = QStringLiteral("Сидоров");
    FindOrAddDeclarant(session, a);
    // Not visible outside the load transaction until it commits.
    EXPECT_EQ(db.attachment().scalar(QStringLiteral("SELECT COUNT(*) FROM ZZDECLARANTS")).toInt(), 0);
    session.RollbackLoadTransaction();
    EXPECT_FALSE(session.inTransaction());
    EXPECT_EQ(db.attachment().scalar(QStringLiteral("SELECT COUNT(*) FROM ZZDECLARANTS")).toInt(), 0);

    session.StartLoadTransaction();
    FindOrAddDeclarant(session, a);
    session.CommitLoadTransaction();
    EXPECT_EQ(db.attachment().scalar(QStringLiteral("SELECT COUNT(*) FROM ZZDECLARANTS")).toInt(), 1);
    // After a commit no transaction is open: a second commit throws LoadError, while a rollback
    // with none open is accepted without error.
    EXPECT_THROW(session.CommitLoadTransaction(), LoadError);
    EXPECT_NO_THROW(session.RollbackLoadTransaction());
}

// A batch's transaction keeps the directory it read; what it keeps follows the declarations'
// savepoints and other users' declarants, so that a surname is added exactly when the directory
// as it stands has none.
TEST_F(SessionDbTest, DeclarantDirectoryKeptInABatchStillAddsEachSurnameOnce) {
    // Reads the surnames in ID order, so the final check shows both which rows exist and the order
    // of their keys.
    const auto surnames = [this] {
        QStringList names;
        const auto rows = db.attachment().query(QStringLiteral("SELECT NAME FROM ZZDECLARANTS ORDER BY ID"));
        for (int i = 0; i < rows.rowCount(); ++i)
            names << rows.value(i, 0).toString();
        return names;
    };
    const auto declarant = [](const char* name) {
        Declarant d;
        d.name = QString::fromUtf8(name);
        return d;
    };
    // The whole batch, savepoint and rollback included, runs with setPrepareOnce on; it is
    // switched off only after the commit.
    session.setPrepareOnce(true);
    session.StartLoadTransaction();
    Declarant first = declarant("Сидоров");
    FindOrAddDeclarant(session, first);

    // A declaration rolled back to its savepoint takes its new declarant with it: the next one
    // adds the surname again.
    session.Savepoint(QStringLiteral("DECLARATION"));
    Declarant dropped = declarant("Кузнецов");
    FindOrAddDeclarant(session, dropped);
    Declarant found = declarant("КУЗНЕЦОВ");
    // Upper-case КУЗНЕЦОВ is found inside the savepoint, so the surname is not added twice before
    // the rollback.
    FindOrAddDeclarant(session, found);
    session.RollbackToSavepoint(QStringLiteral("DECLARATION"));
    Declarant kept = declarant("кузнецов");
    // After the rollback the lower-case spelling is added as a new row and keeps the spelling
    // given, which is why the final list holds кузнецов.
    FindOrAddDeclarant(session, kept);

    // A surname another user has just added is found, not added a second time; one read before
    // is found again with what it held.
    db.attachment().exec(
        QStringLiteral("INSERT INTO ZZDECLARANTS (ID, NAME, FNAME) VALUES (100, 'Орлов', 'Олег')"));
    // The row with ID 100 is inserted through db.attachment(), outside the load transaction, yet
    // ОРЛОВ finds it along with its first name.
    Declarant other = declarant("ОРЛОВ");
    FindOrAddDeclarant(session, other);
    EXPECT_EQ(other.firstName, QStringLiteral("Олег"));
    Declarant again = declarant("СИДОРОВ");
    FindOrAddDeclarant(session, again);
    session.CommitLoadTransaction();
    session.setPrepareOnce(false);

    // In ID order the directory holds each surname once: Сидоров from the start, only the spelling
    // added after the rollback, and Орлов from the other insert.
    EXPECT_EQ(surnames(),
              (QStringList{QStringLiteral("Сидоров"), QStringLiteral("кузнецов"), QStringLiteral("Орлов")}));
}

namespace {

// Records each navigation call in order as text; missing names one level, "org", "dog", "card" or
// "gtd", whose locate call returns false, while every other level succeeds.
struct RecordingChain : NavigationChain {
    QStringList calls;
    QString missing; // the level that is not found
    void raiseSyncFlags() override { calls << QStringLiteral("sync"); }
    bool locateOrganiz(int id) override {
        calls << QStringLiteral("org %1").arg(id);
        return missing != QLatin1String("org");
    }
    bool locateDogovor(int id) override {
        calls << QStringLiteral("dog %1").arg(id);
        return missing != QLatin1String("dog");
    }
    bool locateUchCard(const QString& id) override {
        calls << QStringLiteral("card ") + id;
        return missing != QLatin1String("card");
    }
    bool locateGTD(const QString& id) override {
        calls << QStringLiteral("gtd ") + id;
        return missing != QLatin1String("gtd");
    }
};

} // namespace

// Builds one chain of rows: organisation 11, contract 21 of it, card '7/04' of that contract, and
// the declaration on that card.
TEST_F(SessionDbTest, LocateGTDWalksTheChainAndStopsAtTheFirstFailure) {
    auto& a = db.attachment();
    a.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (11, 'Ромашка')"));
    a.exec(QStringLiteral(
        "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (21, 11, '1', '02')"));
    a.exec(QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG) VALUES ('7/04', 21)"));
    const QString number = QStringLiteral("10130010/150104/0000001");
    a.exec(QStringLiteral("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES (:N, '7/04', :D)"),
           {{QStringLiteral("N"), number}, {QStringLiteral("D"), QDate(2004, 1, 15)}});

    RecordingChain all;
    // LocateGTD raises the sync flags first, then locates each level from organisation down to
    // declaration with the keys read from those rows.
    EXPECT_TRUE(LocateGTD(session, all, number));
    EXPECT_EQ(all.calls,
              (QStringList{QStringLiteral("sync"), QStringLiteral("org 11"), QStringLiteral("dog 21"),
                           QStringLiteral("card 7/04"), QStringLiteral("gtd ") + number}));
    RecordingChain noCard;
    noCard.missing = QStringLiteral("card");
    // With the card missing the walk ends there: sync, org, dog and card make four calls, and the
    // declaration is never located.
    EXPECT_FALSE(LocateGTD(session, noCard, number));
    EXPECT_EQ(noCard.calls.size(), 4);
    RecordingChain unknown;
    // For an unknown number the sync flags are still raised, but no level is located.
    EXPECT_FALSE(LocateGTD(session, unknown, QStringLiteral("10130010/150104/0000002")));
    EXPECT_EQ(unknown.calls, QStringList{QStringLiteral("sync")});
}
