// The declaration writer against an embedded database: what a goods row, the box-B payment
// rows, the control sums and a value adjustment store, whichever loader filled them.

#include "import/framework/DeclarationStore.h"
#include "app/dm/LoadSession.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/GroupedBatch.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadInterfaces.h"
#include "platform/fb/Attachment.h"
#include "support/db/TestDatabase.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace orv;
using namespace orv::load;

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}
Decimal dec(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

class DeclarationStoreTest : public ::testing::Test {
protected:
    DeclarationStoreTest() : session(db.attachment()), writer(session) {}

    // A declaration of the office 10130010 with its client, contract and card.
    void declaration(const QString& number) {
        const int org =
            orv::load::DeclarationStore(session).insertOrganization(S("Ромашка"), S("Москва"), S("7701"));
        const int dog = orv::load::DeclarationStore(session).insertContract(org, S("Д-1"), QDate(2004, 1, 5));
        DeclarationHeader h;
        h.idGtd = number;
        h.idUchCard = orv::load::DeclarationStore(session).addCard(dog, QDate(2004, 3, 2));
        h.date = QDate(2004, 3, 15);
        h.type = S("ИМ40");
        h.declarant.name = S("Петров");
        writer.writeHeader(h);
    }
    // A column of the one row a statement finds, as text ("<null>" for null).
    QString cell(const QString& sql, const QString& id) {
        const auto v = db.attachment().scalar(sql, {{S("ID"), id}});
        return v.isNull() ? S("<null>") : v.toString();
    }

    test::TestDatabase db;
    LoadSession session;
    DeclarationStore writer;
    const QString number = S("10130010/150304/0000001");
};

TEST_F(DeclarationStoreTest, HeaderTakesTheOfficeOfItsNumberAndLeavesAbsentValuesNull) {
    declaration(number);
    EXPECT_EQ(cell(S("SELECT CUSTOMS_CODE FROM GTD WHERE ID_GTD = :ID"), number), S("10130010"));
    EXPECT_EQ(cell(S("SELECT DECL_ATT_NUM FROM GTD WHERE ID_GTD = :ID"), number), S("<null>"));
    EXPECT_EQ(cell(S("SELECT AKT_DAT FROM GTD WHERE ID_GTD = :ID"), number), S("<null>"));
    EXPECT_EQ(cell(S("SELECT GBSUM || '|' || G47SUM FROM GTD WHERE ID_GTD = :ID"), number), S("0.00|0.00"));
}

TEST_F(DeclarationStoreTest, GoodsStoreAmountsToTwoDecimalsFlagsAsWholeNumbersAndAbsentOnesNull) {
    declaration(number);
    DeclarationGoods g;
    g.number = 1;
    g.name = S("Станок");
    g.tnved = S("8458110000");
    g.custCost = dec("1000.5");
    g.transport = S("31");
    g.payments = {{S("T_TAMPROC"), dec("10.005")},
                  {S("U_T_NDS"), dec("200")},
                  {S("T_NDS"), dec("200")},
                  {S("T_NDS_U"), dec("1")}};
    writer.writeGoods(number, g);
    const struct {
        const char* column;
        const char* expected;
    } cases[] = {{"T_TAMPROC", "10.01"},   {"T_NDS", "200.00"},       {"U_T_NDS", "200.00"},
                 {"T_NDS_U", "1"},         {"T_IMPPOSHL", "<null>"},  {"T_TAMPROC_U", "<null>"},
                 {"T_STATCOST", "<null>"}, {"T_CUSTCOST", "1000.50"}, {"T_TRANSPORT", "31"},
                 {"NAME_TOV", "Станок"}};
    for (const auto& c : cases)
        EXPECT_EQ(cell(S("SELECT ") + QString::fromLatin1(c.column) +
                           S(" FROM GTD_TOV WHERE ID_GTD = :ID AND ID_TOV = 1"),
                       number),
                  S(c.expected))
            << c.column;
}

// The currency row is written only when it is drawn on a transfer application, whatever it
// holds; the rouble row always (an amount it does not have reads 0).
TEST_F(DeclarationStoreTest, CurrencyRowOnlyWithAnApplication) {
    db.attachment().exec(S("INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA) VALUES ('7', '2004-03-16', 100)"));
    const struct {
        const char* amount; // V_NDS, or "" for none
        const char* zp;
        bool written;
    } cases[] = {{"", "", false}, {"0.004", "", false}, {"10", "", false}, {"", "7", true}};
    int n = 0;
    for (const auto& c : cases) {
        const QString id = S("10130010/150304/000001") + QString::number(++n);
        declaration(id);
        BoxBPayments p;
        p.whoPaid = c.zp[0] ? 0 : 1;
        p.rouble = {{S("R_TAMPROC"), dec("100")}};
        if (c.amount[0]) p.currency = {{S("V_NDS"), dec(c.amount)}};
        if (c.zp[0]) p.zp = {S(c.zp), QDate(2004, 3, 16)};
        EXPECT_EQ(writer.writePayments(id, p), c.written) << c.amount << " " << c.zp;
        EXPECT_EQ(cell(S("SELECT COUNT(*) FROM VIEW_PAY_VAL WHERE ID_GTD = :ID"), id),
                  c.written ? S("1") : S("0"));
        EXPECT_EQ(
            cell(S("SELECT R_TAMPROC || '|' || R_WHOPAID || '|' || COALESCE(R_NDS, '-') FROM VIEW_PAY_RUB "
                   "WHERE ID_GTD = :ID"),
                 id),
            S("100.00|") + QString::number(p.whoPaid) + S("|0.00"));
    }
    EXPECT_EQ(cell(S("SELECT V_WHOPAID || '|' || ZP_NUMBER || '|' || COALESCE(V_NDS, '-') FROM VIEW_PAY_VAL "
                     "WHERE ID_GTD = :ID"),
                   S("10130010/150304/0000014")),
              S("0|7|0.00"));
}

TEST_F(DeclarationStoreTest, ControlSumsAreSetOnlyWhileBothAreZero) {
    declaration(number);
    writer.writeControlSums(number, {dec("250.004"), dec("100")});
    EXPECT_EQ(cell(S("SELECT GBSUM || '|' || G47SUM FROM GTD WHERE ID_GTD = :ID"), number),
              S("250.00|100.00"));
    writer.writeControlSums(number, {dec("1"), dec("2")});
    EXPECT_EQ(cell(S("SELECT GBSUM || '|' || G47SUM FROM GTD WHERE ID_GTD = :ID"), number),
              S("250.00|100.00"));
    try {
        writer.writeControlSums(S("10130010/150304/9999999"), {dec("1"), dec("2")});
        ADD_FAILURE() << "sums of a missing declaration were taken as written";
    } catch (const LoadError& e) {
        EXPECT_EQ(e.message(), S("декларация не найдена"));
    }
}

TEST_F(DeclarationStoreTest, AdjustmentRewritesTheGoodsAndIsMarkedOnce) {
    declaration(number);
    DeclarationGoods g;
    g.number = 1;
    g.tnved = S("8458110000");
    g.statCost = dec("10");
    g.payments = {{S("T_TAMPROC"), dec("5")},
                  {S("T_PENI"), dec("3")},
                  {S("U_T_AKCIZ"), dec("4")},
                  {S("T_AKCIZ_U"), dec("1")},
                  {S("T_IMPPOSHL"), dec("9")}};
    writer.writeGoods(number, g);

    EXPECT_FALSE(writer.ktsGoods(number, 2).has_value());
    const auto before = writer.ktsGoods(number, 1);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->statCost.toDecimal(), dec("10"));
    EXPECT_EQ(before->kept, (AmountRow{{S("T_TAMPROC"), dec("5")}, {S("T_AKCIZ_U"), dec("1")}}));

    AmountRow after = before->kept;
    after[S("T_NDS")] = dec("7.777");
    writer.writeKtsGoods(number, {1, fb::Value(dec("12")), fb::Value(dec("1500")), fb::Value(), after});
    EXPECT_EQ(cell(S("SELECT T_STATCOST || '|' || T_CUSTCOST || '|' || COALESCE(T_NETTO, '-') || '|' || "
                     "T_TAMPROC || '|' "
                     "|| T_NDS || '|' || T_AKCIZ_U || '|' || COALESCE(T_IMPPOSHL, '-') || '|' || "
                     "COALESCE(T_PENI, '-') "
                     "|| '|' || COALESCE(U_T_AKCIZ, '-') FROM GTD_TOV WHERE ID_GTD = :ID"),
                   number),
              S("12.00|1500.00|-|5.00|7.78|1|-|-|-"));

    EXPECT_FALSE(writer.ktsApplied(number, S("0001")));
    writer.markKtsApplied(number, S("0001"));
    EXPECT_TRUE(writer.ktsApplied(number, S("0001")));
    EXPECT_FALSE(writer.ktsApplied(number, S("0002")));
}

} // namespace

// The notes of a client's cut name go to the message list only when the client is added, and
// a goods row that cannot be written fails naming the record it was read from (with
// `goodsFailureNamed` under its number as well).
TEST_F(DeclarationStoreTest, NotesOfAnAddedClientAndANamedGoodsFailure) {
    Declaration d;
    d.number = number;
    d.client.inn = S("7701");
    d.client.name = S("Ромашка");
    d.client.notesWhenAdded = {S("ГТД № ") + number +
                               S(": Поле \"Название организации\" обрезано до 80 символов")};
    d.contract.number = S("Д-1");
    d.header.date = QDate(2004, 3, 15);
    d.header.type = S("ИМ40");
    d.header.declarant.name = S("Петров");
    DeclarationGoods g;
    g.number = 1;
    g.tnved = S("8458110000");
    g.source = S("таблица DBRTOVAR.DBF, запись 1, поле G32");
    DeclarationGoods again = g;
    again.source = S("таблица DBRTOVAR.DBF, запись 2, поле G32");
    d.goods = {g, again};
    QStringList messages;
    StoreContext ctx;
    ctx.today = QDate(2004, 3, 20);
    ctx.messages = &messages;

    for (const bool named : {true, false}) {
        SCOPED_TRACE(named);
        d.goodsFailureNamed = named;
        messages.clear();
        session.StartLoadTransaction();
        try {
            DeclarationStore(session).write(d, ctx);
            ADD_FAILURE() << "the second goods row was written";
        } catch (const LoadError& e) {
            const QString place = S("таблица DBRTOVAR.DBF, запись 2, поле G32: ");
            EXPECT_TRUE(e.message().startsWith(named ? S("Ошибка загрузки товара №1(") + place : place))
                << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(S("Ошибка: "))) << e.message().toStdString();
        }
        session.RollbackLoadTransaction();
        EXPECT_EQ(messages, d.client.notesWhenAdded);
    }

    // The client found by its INN is left as it is stored: nothing is noted.
    declaration(S("10130010/150304/0000002"));
    messages.clear();
    d.goods = {g};
    session.StartLoadTransaction();
    DeclarationStore(session).write(d, ctx);
    session.CommitLoadTransaction();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(S("\n")).toStdString();
    EXPECT_EQ(cell(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = :ID"), S("7701")), S("1"));
}

// Declarations of one client and contract in a group: the later ones take the client and contract
// found by the first, still ask whether their own number is stored (a stored one is replaced when
// the answer says so), and a client renamed by one declaration is compared with its new name by
// the next.
TEST_F(DeclarationStoreTest, AGroupsDeclarationsOfOneClientSeeWhatTheEarlierOnesLeft) {
    declaration(number); // Ромашка, INN 7701, contract Д-1, declaration 0000001
    struct Yes : LoadQuestions {
        Answer askReplace(const QString&) override {
            ++asked;
            return Answer::Yes;
        }
        void inform(const QString&) override {}
        int asked = 0;
    } questions;
    ReplaceQuestion replace(&questions);
    QStringList messages;
    const auto of = [](const QString& serial, const char* name) {
        Declaration d;
        d.number = S("10130010/150304/") + serial;
        d.client.inn = S("7701");
        d.client.name = S(name);
        d.client.address = S("Москва");
        d.client.refreshStored = true;
        d.contract.number = S("Д-1");
        d.header.idGtd = d.number;
        d.header.date = QDate(2004, 3, 15);
        d.header.type = S("ИМ40");
        d.header.declarant.name = S("Петров");
        return d;
    };
    const QList<Declaration> batch = {of(S("0000002"), "Ромашка"), of(S("0000001"), "Ромашка"),
                                      of(S("0000003"), "Ромашка-2"), of(S("0000004"), "Ромашка")};
    QList<int> contracts;
    QStringList failed;
    {
        GroupedBatch group(session, GroupedBatch::Limits{100, 3600 * 1000});
        StoreContext ctx;
        ctx.group = &group;
        ctx.replace = &replace;
        ctx.today = QDate(2004, 3, 20);
        ctx.messages = &messages;
        for (const Declaration& d : batch)
            group.load([&] { contracts << DeclarationStore(session).write(d, ctx).idDog; },
                       [&](std::exception_ptr error) {
                           if (error) failed << d.number;
                       });
        group.finish();
    }
    EXPECT_TRUE(failed.isEmpty()) << failed.join(S(", ")).toStdString();
    EXPECT_EQ(questions.asked, 1);
    ASSERT_EQ(contracts.size(), 4);
    for (int dog : contracts)
        EXPECT_EQ(dog, contracts.first());
    EXPECT_EQ(cell(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD STARTING WITH :ID"), S("10130010/150304/")),
              S("4"));
    EXPECT_EQ(cell(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = :ID"), S("7701")), S("1"));
    // Renamed by the third and back by the fourth, each change noted.
    EXPECT_EQ(cell(S("SELECT NAME_ORGANIZ FROM ORGANIZ WHERE INN = :ID"), S("7701")), S("Ромашка"));
    EXPECT_EQ(messages.filter(S("изменилось название организации")).size(), 2)
        << messages.join(S("\n")).toStdString();
}

// A batch asks ahead which of its numbers are stored; one another workstation stores after that
// is not refused for its taken key but asked about as a stored one is, and replaced on a yes,
// with no card left behind for it.
TEST_F(DeclarationStoreTest, ANumberStoredSinceTheBatchAskedIsAskedAboutNotRefused) {
    struct Yes : LoadQuestions {
        Answer askReplace(const QString&) override {
            ++asked;
            return Answer::Yes;
        }
        void inform(const QString&) override {}
        int asked = 0;
    } questions;
    ReplaceQuestion replace(&questions);
    const auto of = [](const QString& serial) {
        Declaration d;
        d.number = S("10130010/150304/") + serial;
        d.client.inn = S("7701");
        d.client.name = S("Ромашка");
        d.contract.number = S("Д-1");
        d.header.idGtd = d.number;
        d.header.date = QDate(2004, 3, 15);
        d.header.type = S("ИМ40");
        d.header.declarant.name = S("Иванов");
        return d;
    };
    const Declaration first = of(S("0000008")), taken = of(S("0000001"));
    StoredAhead ahead({first.number, taken.number});
    QStringList failed;
    {
        GroupedBatch group(session, GroupedBatch::Limits{100, 3600 * 1000});
        StoreContext ctx;
        ctx.group = &group;
        ctx.replace = &replace;
        ctx.today = QDate(2004, 3, 20);
        const auto load = [&](const Declaration& d) {
            group.load(
                [&] {
                    ctx.stored = ahead.stored(session, d.number);
                    DeclarationStore(session).write(d, ctx);
                },
                [&](std::exception_ptr error) {
                    if (error) failed << MessageOf(error);
                });
        };
        load(first);
        // Stored by another workstation after the batch asked.
        orv::fb::Attachment second = orv::fb::Attachment::openLocal(db.path());
        LoadSession other(second);
        DeclarationStore otherWriter(other);
        other.StartLoadTransaction();
        const int org = otherWriter.insertOrganization(S("Лютик"), S("Тверь"), S("6901"));
        DeclarationHeader h = taken.header;
        h.declarant.name = S("Петров");
        h.idUchCard = otherWriter.addCard(otherWriter.insertContract(org, S("Л-1"), QDate(2004, 1, 5)),
                                          QDate(2004, 3, 2));
        otherWriter.writeHeader(h);
        other.CommitLoadTransaction();
        load(taken);
        group.finish();
    }
    EXPECT_TRUE(failed.isEmpty()) << failed.join(S("\n")).toStdString();
    EXPECT_EQ(questions.asked, 1);
    EXPECT_EQ(cell(S("SELECT DECL_FIO FROM GTD WHERE ID_GTD = :ID"), taken.number), S("Иванов"));
    // The two declarations of the batch stand on one card each, the replaced one's card gone.
    EXPECT_EQ(cell(S("SELECT COUNT(*) FROM UCHCARD WHERE ID_UCHCARD <> :ID"), S("-")), S("2"));
}

// In a load a card's number is the cards' next running number with the card's year; a number a
// card was given by hand is skipped, as the numbering procedure skips it, and the card stands on
// its contract and date.
TEST_F(DeclarationStoreTest, LoadCardsTakeTheNextFreeRunningNumber) {
    auto& a = db.attachment();
    const int org = writer.insertOrganization(S("Ромашка"), S("Москва"), S("7701"));
    const int dog = writer.insertContract(org, S("Д-1"), QDate(2004, 1, 5));
    const qint64 last = a.scalar(S("SELECT GEN_ID(GEN_UCHCARD_NUM, 0) FROM RDB$DATABASE")).toInt64();
    const auto id = [last](int after, const char* year) { return QString::number(last + after) + S(year); };
    // The next two numbers of 2005 were given by hand; the third is taken in another year only.
    for (const QString& taken : {id(1, "/05"), id(2, "/05"), id(3, "/04")})
        a.exec(S("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, GRUZ_TO) VALUES (:ID, :D, 0)"),
               {{S("ID"), taken}, {S("D"), dog}});
    session.StartLoadTransaction();
    QStringList drawn;
    for (const QDate& day : {QDate(2005, 2, 1), QDate(2005, 12, 31), QDate(2004, 6, 1)})
        drawn << writer.addCard(dog, day);
    session.CommitLoadTransaction();
    EXPECT_EQ(drawn, (QStringList{id(3, "/05"), id(4, "/05"), id(5, "/04")}));
    EXPECT_EQ(
        cell(S("SELECT ID_DOG || '|' || CAST(UCHCARD_DATE AS DATE) FROM UCHCARD WHERE ID_UCHCARD = :ID"),
             id(4, "/05")),
        QString::number(dog) + S("|2005-12-31"));
    // A card of no contract is refused.
    session.StartLoadTransaction();
    EXPECT_ANY_THROW(writer.addCard(dog + 1000, QDate(2005, 1, 1)));
    session.RollbackLoadTransaction();
}

// Two clerks loading at once, each in a transaction of its own that neither has committed: their
// cards get numbers of their own and both commit.
TEST_F(DeclarationStoreTest, CardsOfTwoLoadsAtOnceGetNumbersOfTheirOwn) {
    const int org = writer.insertOrganization(S("Ромашка"), S("Москва"), S("7701"));
    const int dog = writer.insertContract(org, S("Д-1"), QDate(2004, 1, 5));
    orv::fb::Attachment second = orv::fb::Attachment::openLocal(db.path());
    LoadSession other(second);
    DeclarationStore otherWriter(other);
    session.StartLoadTransaction();
    other.StartLoadTransaction();
    QSet<QString> drawn;
    for (int i = 0; i < 3; ++i) {
        drawn.insert(writer.addCard(dog, QDate(2005, 2, 1)));
        drawn.insert(otherWriter.addCard(dog, QDate(2005, 2, 1)));
    }
    EXPECT_NO_THROW(other.CommitLoadTransaction());
    EXPECT_NO_THROW(session.CommitLoadTransaction());
    EXPECT_EQ(drawn.size(), 6);
    EXPECT_EQ(cell(S("SELECT COUNT(*) FROM UCHCARD WHERE ID_DOG = :ID"), QString::number(dog)), S("6"));
}

// The numbers a batch finds stored, asked ten in a statement: a stored one, blanks at the end of
// a number not counting; none for a number the batch holds twice or one it did not hold.
TEST_F(DeclarationStoreTest, NumbersStoredAreAskedAheadOfTheBatch) {
    const auto numberOf = [](int i) { return S("10130010/150304/%1").arg(i, 7, 10, QLatin1Char('0')); };
    for (int i : {3, 17, 21})
        declaration(numberOf(i));
    QStringList batch;
    for (int i = 1; i <= 23; ++i)
        batch << numberOf(i);
    batch[16] += S("  ");  // 17, stored, with blanks after it
    batch << numberOf(21); // 21 twice
    batch << numberOf(5);  // 5 twice
    StoredAhead ahead(batch);
    session.StartLoadTransaction();
    const struct {
        QString number;
        std::optional<bool> stored;
    } cases[] = {
        {numberOf(1), false},          {numberOf(3), true},          {numberOf(17), true},
        {numberOf(17) + S(" "), true}, {numberOf(23), false},        {numberOf(21), std::nullopt},
        {numberOf(5), std::nullopt},   {numberOf(24), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ahead.stored(session, c.number), c.stored) << c.number.toStdString();
    session.RollbackLoadTransaction();
}
