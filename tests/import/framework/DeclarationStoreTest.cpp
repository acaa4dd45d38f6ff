// The declaration writer against an embedded database: what a goods row, the box-B payment
// rows, the control sums and a value adjustment store, whichever loader filled them.

#include "import/framework/DeclarationStore.h"
#include "app/dm/LoadSession.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/GroupedBatch.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadInterfaces.h"
#include "support/db/TestDatabase.h"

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
