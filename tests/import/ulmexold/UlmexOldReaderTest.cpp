// The older ULMEX layout read into declaration values on files alone: a table set written by the
// test, the reference tables of payment codes, a rate of 30 roubles to the dollar, and the
// coded rows reading records in the load's error table. No database.

#include "import/ulmexold/UlmexOldReader.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/NsiTables.h"
#include "import/framework/OldLayoutTables.h"
#include "import/framework/PaymentClass.h"
#include "platform/data/Dataset.h"
#include "platform/data/MemoryDataset.h"
#include "platform/settings/SettingsIni.h"

#include "UlmexOldFixture.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::ulmexold;

namespace {

using ulmexoldtest::dec;
using ulmexoldtest::Decl;
using ulmexoldtest::importHead;
using ulmexoldtest::OldSet;
using ulmexoldtest::S;
using Codes = QList<std::pair<int, int>>;

const Decl A{S("0000001")};

class UlmexOldReaderTest : public ::testing::Test {
protected:
    UlmexOldReaderTest()
        : settings(dir.filePath(S("ORV.ini"))), set(dir.filePath(S("set"))), tables(settings) {}

    void SetUp() override {
        const QString nsi = dir.filePath(S("NSI"));
        QDir().mkpath(nsi);
        load::nsi::writeNsiTables(nsi);
        load::setNsiFolder(nsi);
        settings.writeString(S("Decl"), S("ULMEX"), set.folder());
        load::CreateLoadErrorTable();
    }
    void TearDown() override {
        if (tables.ulmexTablesUseCount() > 0) tables.CloseUlmexOldTables();
        load::FreeLoadErrorTable();
    }

    // Writes the set and opens its tables.
    void open(bool withCcs = true) {
        set.write(withCcs);
        tables.OpenDbUlmex();
        tables.OpenUlmexOldTables();
        tables.OpenKtsOldTables(true);
    }
    UlmexOldReader reader() {
        UlmexOldReaderEnv env;
        env.rate = [](const QString& from, const QString& to, const QDate&) {
            const auto rouble = [](const QString& c) { return c.isEmpty() || c == S("643"); };
            if (rouble(from) && rouble(to)) return Decimal::fromInt(1);
            if (from == S("840") && rouble(to)) return Decimal::fromInt(30);
            if (rouble(from) && to == S("840")) return dec("0.0333333333");
            throw load::LoadError(S("Не найден курс валюты с кодом ") + from);
        };
        env.clientStored = [this](const QString& inn) { return storedInns.contains(inn); };
        env.contractDocument = contractDocument;
        env.phase = [this](const QString& text) { phase = text; };
        return UlmexOldReader(tables, env);
    }
    OutsideRow head(const Decl& d) {
        const auto row = reader().findHead(d.number(), d.g072);
        if (!row) throw std::runtime_error("no head row");
        return *row;
    }
    // The (code, goods) of the rows recorded so far.
    static Codes codes() {
        Codes out;
        data::MemoryDataset* t = load::Errors();
        const int code = t->fieldByName(S("ErrorClass")).index(),
                  goods = t->fieldByName(S("TovarNumber")).index();
        for (int r = 0; r < t->recordCount(); ++r)
            out.append({t->value(r, code).toInt(), t->value(r, goods).toInt()});
        return out;
    }

    QTemporaryDir dir;
    SettingsIni settings;
    OldSet set;
    load::OldLayoutTables tables;
    QSet<QString> storedInns;
    std::optional<QString> contractDocument;
    QString phase;
};

// An amount of a row as text with two decimals; empty when the row has none.
QString amount(const load::AmountRow& row, const char* column) {
    const auto it = row.constFind(S(column));
    return it == row.constEnd() ? QString() : it->rescaled(2).toString();
}

// A whole declaration: sums, box B, goods with their box 47 rows, the customs fee from the
// first goods' percentage on every goods, blanks, rows of recorded problems.
void writeWholeDeclaration(OldSet& s) {
    s.head(A, importHead("7701234567", S("ООО \"Ромашка\"")))
        .contract(A, S("123/45 от 01.02.03"))
        .goods(A, 1, S("8458110000"), "30000.00", S("1234567"))
        .goods(A, 2, S("4907003000"), "500.00", S("7654321"))
        .goods(A, 3, S(""), "7000.00", S("7654322"))
        .boxB(A, 1, "10", "300.00", "643")
        .boxB(A, 1, "20", "100.00", "840")
        .boxB(A, -1, "20", "5.00", "643")
        .boxB(A, 1, "40", "7.00", "643")
        .boxB(A, 1, "32", "50.00", "")
        .box47(A, 1, "10", "0", "", "0.1%", "%")
        .box47(A, 1, "20", "150.00", "УН")
        .box47(A, 1, "32", "200.00", "УР")
        .box47(A, 2, "30", "40.00")
        .box47(A, 2, "40", "1.00")
        .box47(A, 3, "23", "5.00");
}

} // namespace

TEST_F(UlmexOldReaderTest, WholeDeclaration) {
    writeWholeDeclaration(set);
    open();
    const load::Declaration d = reader().read(head(A));

    EXPECT_EQ(d.number, A.number());
    EXPECT_EQ(d.client.inn, std::optional<QString>(S("7701234567")));
    EXPECT_EQ(d.client.name, S("ООО \"Ромашка\""));
    EXPECT_EQ(d.client.address, std::optional<QString>(S("Москва")));
    EXPECT_EQ(d.client.okpo, std::optional<QString>(S("12345678")));
    EXPECT_FALSE(d.client.refreshStored);
    EXPECT_EQ(d.contract.number, S("123/45"));
    EXPECT_EQ(d.contract.date, QDate(2003, 2, 1));
    EXPECT_EQ(d.header.idGtd, A.number());
    EXPECT_EQ(d.header.date, A.g072);
    EXPECT_EQ(d.header.type, S("ИМ40"));
    EXPECT_EQ(d.header.declarant.name, QVariant(S("Петров")));
    EXPECT_TRUE(d.header.tpo.isNull());
    EXPECT_EQ(d.header.declarantRule, orv::load::DeclarationHeader::DeclarantRule::AsRead);
    ASSERT_TRUE(d.sums.has_value());
    EXPECT_EQ(d.sums->gbSum, dec("1500.00"));
    EXPECT_EQ(d.sums->g47Sum, dec("2500.00"));
    EXPECT_FALSE(d.kts.has_value());

    // Box B: the fee in roubles, the dollar duty in the currency row, VAT with an empty currency
    // in roubles; the client pays.
    EXPECT_EQ(d.payments.whoPaid, 1);
    EXPECT_EQ(amount(d.payments.rouble, "R_TAMPROC"), S("300.00"));
    EXPECT_EQ(amount(d.payments.rouble, "R_NDS"), S("50.00"));
    EXPECT_EQ(amount(d.payments.currency, "V_IMPPOSHL"), S("100.00"));
    EXPECT_EQ(d.payments.rouble.size(), 2);
    EXPECT_EQ(d.payments.currency.size(), 1);

    // Goods: the fee of 0.1 % on each customs value (goods 2 on the declaration's total of 2000
    // dollars at 30), own payments with their methods, transport from box 25 as box 26 says "00".
    ASSERT_EQ(d.goods.size(), 3);
    const struct {
        int goods;
        const char* column;
        const char* value;
    } cases[] = {
        {1, "T_TAMPROC", "30.00"},
        {1, "T_IMPPOSHL", "150.00"},
        {1, "T_IMPPOSHL_U", "1.00"},
        {1, "T_NDS", "200.00"},
        {1, "T_NDS_U", "1.00"},
        {2, "T_TAMPROC", "60.00"},
        {2, "T_AKCIZ", "40.00"},
        {2, "T_AKCIZ_U", ""},
        {3, "T_TAMPROC", "7.00"},
        {3, "T_DOP3", "5.00"},
        {3, "T_NDS", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " of goods " + std::to_string(c.goods));
        EXPECT_EQ(amount(d.goods[c.goods - 1].payments, c.column), S(c.value));
    }
    EXPECT_EQ(d.goods[0].tnved, S("8458110000"));
    EXPECT_EQ(d.goods[0].name, S("Товар 1"));
    EXPECT_EQ(d.goods[0].transport, S("30"));
    EXPECT_EQ(d.goods[0].statCost, std::optional<Decimal>(dec("10.00")));
    EXPECT_TRUE(d.goods[2].tnved.isEmpty());
    // The first goods of each sheet carries its blank: goods 1 and 2, not 3.
    EXPECT_EQ(d.goods[0].blank, S("1234567"));
    EXPECT_EQ(d.goods[1].blank, S("7654321"));
    EXPECT_TRUE(d.goods[2].blank.isEmpty());

    EXPECT_EQ(codes(), (Codes{{110, 0}, {112, 0}, {122, 1}, {120, 2}, {150, 3}}));
}

// The client named by box 2, 8 or 9 by the direction and type; a client the main database holds
// by its INN is taken as it is, so nothing of its name is checked or cut.
TEST_F(UlmexOldReaderTest, ClientOfTheBoxTheDeclarationNamesIt) {
    const QString longName(100, QChar(0x042F));
    const struct {
        const char* serial;
        DbfValues head;
        bool stored;
        const char* inn;
        QString name;
        Codes codes;
    } cases[] = {
        {"0000001", importHead("7701", S("Ромашка")), false, "7701", S("Ромашка"), {}},
        {"0000002", importHead("7702", longName), false, "7702", longName.left(80), {{200, 0}}},
        {"0000003", importHead("7703", longName), true, "7703", QString(), {}},
        {"0000004",
         importHead(
             "", S(""),
             {{S("G011"), S("ЭК")}, {S("G012"), S("10")}, {S("G021"), S("7804")}, {S("G022"), S("Лютик")}}),
         false,
         "7804",
         S("Лютик"),
         {}},
        {"0000005",
         importHead(
             "", S(""),
             {{S("G011"), S("ЭК")}, {S("G012"), S("73")}, {S("G091"), S("7805")}, {S("G092"), S("Клевер")}}),
         false,
         "7805",
         S("Клевер"),
         {}},
        {"0000006", importHead("", S("Василёк")), false, "", S("Василёк"), {}},
    };
    for (const auto& c : cases) {
        set.head(Decl{S(c.serial)}, c.head).goods(Decl{S(c.serial)}, 1, S("8458110000"), "1.00");
        if (c.stored) storedInns.insert(S(c.inn));
    }
    open(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        load::CreateLoadErrorTable();
        const load::Declaration d = reader().read(head(Decl{S(c.serial)}));
        EXPECT_EQ(d.client.inn.value_or(S("<none>")), *c.inn ? S(c.inn) : S("<none>"));
        EXPECT_EQ(d.client.name, c.name);
        EXPECT_EQ(codes(), c.codes);
    }
}

// A client the database lacks and the box does not name ends the declaration (10).
TEST_F(UlmexOldReaderTest, UnnamedNewClientEndsTheDeclaration) {
    set.head(A, importHead("", S(""), {{S("G011"), S("ЭК")}, {S("G012"), S("10")}, {S("G021"), S("7803")}}))
        .goods(A, 1, S("8458110000"), "1.00");
    open(false);
    try {
        reader().read(head(A));
        ADD_FAILURE() << "read";
    } catch (const EGTDexception& e) {
        EXPECT_EQ(e.GetErrorClass(), 10);
        EXPECT_EQ(e.GetGTDNumber(), A.number());
    }
    // The same client stored: read.
    storedInns.insert(S("7803"));
    EXPECT_EQ(reader().read(head(A)).client.inn, std::optional<QString>(S("7803")));
}

// The contract: box 14 of DECL.ccs (number and date), or none named there (100) and no DECL.ccs,
// which leave it to the client's contract in force; or the box-44 document the settings name.
TEST_F(UlmexOldReaderTest, ContractOfBox14OrOfTheBox44Document) {
    const Decl named{S("0000001")}, blank{S("0000002")}, absent{S("0000003")}, longNumber{S("0000004")};
    for (const Decl& d : {named, blank, absent, longNumber})
        set.head(d, importHead("7701", S("Ромашка"))).goods(d, 1, S("8458110000"), "1.00");
    set.contract(named, S("123/45 от 01.02.95"))
        .contract(blank, S("   "))
        .contract(longNumber, S("123456789012345678901234 от 01.02.03"));
    set.box44(named, "02", "К-1").box44(named, "03", "К-77/2002 от 01.01.02");
    open();

    const struct {
        const Decl& d;
        const char* number;
        QDate date;
        Codes codes;
    } byBox14[] = {
        {named, "123/45", QDate(1995, 2, 1), {}},
        {blank, "", QDate(), {{100, 0}}},
        {absent, "", QDate(), {}},
        {longNumber, "12345678901234567890", QDate(2003, 2, 1), {{202, 0}}},
    };
    for (const auto& c : byBox14) {
        SCOPED_TRACE(c.d.number().toStdString());
        load::CreateLoadErrorTable();
        const load::DeclarationContract contract = reader().read(head(c.d)).contract;
        EXPECT_EQ(contract.number, S(c.number));
        EXPECT_EQ(contract.date, c.date);
        EXPECT_TRUE(contract.takeInForce);
        EXPECT_FALSE(contract.fillMissingDate);
        EXPECT_EQ(codes(), c.codes);
    }

    contractDocument = S("03");
    const load::DeclarationContract byDocument = reader().read(head(named)).contract;
    EXPECT_EQ(byDocument.number, S("К-77/2002"));
    EXPECT_FALSE(byDocument.date.isValid());
    try {
        reader().read(head(blank));
        ADD_FAILURE() << "read without the document";
    } catch (const EGTDexception& e) {
        EXPECT_EQ(e.GetErrorClass(), 20);
    }
}

// Reading errors of the header and the body end the declaration in the step they arose in.
TEST_F(UlmexOldReaderTest, ErrorsEndTheDeclarationInTheirStep) {
    Decl undated{S("0000009")};
    undated.g072 = QDate();
    const Decl noGoods{S("0000002")}, unknownCode{S("0000003")}, noRate{S("0000004")};
    set.head(undated, importHead("7709", S("Одуванчик"))).goods(undated, 1, S("8458110000"), "1.00");
    set.head(noGoods, importHead("7702", S("Лютик")));
    set.head(unknownCode, importHead("7703", S("Клевер")))
        .goods(unknownCode, 1, S("8458110000"), "1.00")
        .goods(unknownCode, 2, S("8458110000"), "1.00")
        .box47(unknownCode, 2, "77", "1.00");
    set.head(noRate, importHead("7704", S("Василёк")))
        .goods(noRate, 1, S("8458110000"), "1.00")
        .boxB(noRate, 1, "20", "5.00", "978");
    open(false);

    const auto headOf = [&](const Decl& d) {
        for (int r = 0; r < tables.tDeclA.table().rowCount(); ++r)
            if (tables.tDeclA.table().row(r).text(S("G073")) == d.g073) return tables.tDeclA.table().row(r);
        throw std::runtime_error("no head row");
    };
    try {
        reader().read(headOf(undated));
        ADD_FAILURE() << "read undated";
    } catch (const load::LoadError& e) {
        EXPECT_TRUE(
            e.message().startsWith(S("Неправильный формат даты в графе 7 (таблица Dclhead.dbf, запись ")) &&
            e.message().endsWith(S(", поле G072)")))
            << e.message().toStdString();
        EXPECT_EQ(phase, S("Фаза: создание заголовка ГТД."));
    }
    const struct {
        const Decl& d;
        int code;
        int goods;
    } coded[] = {{noGoods, 40, 0}, {unknownCode, 85, 2}};
    for (const auto& c : coded) {
        SCOPED_TRACE(c.code);
        try {
            reader().read(head(c.d));
            ADD_FAILURE() << "read";
        } catch (const EGTDexception& e) {
            EXPECT_EQ(e.GetErrorClass(), c.code);
            EXPECT_EQ(e.GetTovarNumber(), c.goods);
        }
    }
    try {
        reader().read(head(noRate));
        ADD_FAILURE() << "read without a rate";
    } catch (const load::LoadError& e) {
        EXPECT_EQ(e.message(),
                  S("таблица Dclplatv.Dbf, запись 1, поле GB3: Не найден курс валюты с кодом 978"));
        EXPECT_EQ(phase, S("Фаза: загрузка графы В."));
    }
}

// The body of a stored declaration found by its number and date: no client, contract or header
// of its own, the sums, box B and goods; dollars of a type-31 declaration at the rate.
TEST_F(UlmexOldReaderTest, BodyOfAStoredDeclaration) {
    writeWholeDeclaration(set);
    const Decl dollars{S("0000002")};
    set.head(dollars, importHead("7706", S("Василёк"), {{S("G012"), S("31")}}))
        .goods(dollars, 1, S("8458110000"), "100.00")
        .box47(dollars, 1, "20", "10.00");
    open();
    EXPECT_FALSE(reader().findHead(A.number(), A.g072.addDays(1)).has_value());
    EXPECT_FALSE(reader().findHead(S("10130010/150302/0000009"), A.g072).has_value());

    const load::Declaration d = reader().readBody(head(A), A.number());
    EXPECT_EQ(d.number, A.number());
    EXPECT_TRUE(d.client.name.isEmpty());
    EXPECT_TRUE(d.contract.number.isEmpty());
    ASSERT_TRUE(d.sums.has_value());
    EXPECT_EQ(d.sums->gbSum, dec("1500.00"));
    EXPECT_EQ(d.goods.size(), 3);
    EXPECT_EQ(amount(d.payments.rouble, "R_TAMPROC"), S("300.00"));
    EXPECT_EQ(codes(), (Codes{{110, 0}, {112, 0}, {122, 1}, {120, 2}, {150, 3}}));

    const load::Declaration inDollars = reader().readBody(head(dollars), dollars.number());
    ASSERT_EQ(inDollars.goods.size(), 1);
    EXPECT_EQ(amount(inDollars.goods[0].payments, "T_IMPPOSHL"), S("300.00"));
}

// An adjustment: each final goods row with its statistical value, the fee of the percentage
// rows on its customs value (or on the declaration's total for the codes reckoned so), its own
// payments and the flags their methods set; conditional goods told and left out.
TEST_F(UlmexOldReaderTest, AdjustmentRefillsTheFinalGoods) {
    set.head(A, importHead("7701", S("Ромашка")))
        .ktsGoods(A, 1, "2", "55.00", "1000.00")
        .ktsGoods(A, 2, "1", "66.00", "1000.00") // conditional: told, left out
        .ktsGoods(A, 3, "2", "77.00", "1000.00")
        .ktsPay(A, 1, "10", "0", "", "15%", "%")
        .ktsPay(A, 1, "10", "0", "", "5 %", "%")
        .ktsPay(A, 1, "20", "100.00", "УР")
        .ktsPay(A, 1, "23", "7.00", "УН")
        .ktsPay(A, 3, "40", "1.00");
    open();
    QList<qint64> asked;
    const auto storedCode = [&asked](qint64 goods) {
        asked << goods;
        return goods == 3 ? S("7118900000") : S("8458110000");
    };
    const load::KtsAdjustment kts = reader().readKts(A.number(), A.g072, true, storedCode);

    EXPECT_TRUE(kts.refill);
    EXPECT_TRUE(kts.mark.isEmpty());
    EXPECT_EQ(asked, (QList<qint64>{1, 3}));
    ASSERT_EQ(kts.goods.size(), 2);
    const load::KtsGoodsChange& first = kts.goods[0];
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.statCost, std::optional<Decimal>(dec("55.00")));
    EXPECT_FALSE(first.custCost.has_value());
    EXPECT_FALSE(first.netto.has_value());
    EXPECT_EQ(amount(first.added, "T_TAMPROC"), S("200.00"));
    EXPECT_EQ(amount(first.added, "T_IMPPOSHL"), S("100.00"));
    EXPECT_EQ(amount(first.added, "T_IMPPOSHL_U"), S("1.00"));
    EXPECT_EQ(amount(first.added, "T_DOP3"), S("7.00"));
    EXPECT_EQ(first.added.size(), 4);
    // 20 % of the declaration's total of 2000 dollars at 30 for the code reckoned so.
    EXPECT_EQ(kts.goods[1].number, 3);
    EXPECT_EQ(amount(kts.goods[1].added, "T_TAMPROC"), S("12000.00"));
    EXPECT_EQ(codes(), (Codes{{122, 1}, {180, 2}, {120, 3}}));
}

TEST_F(UlmexOldReaderTest, AdjustmentMissingFromTheFolderOrWithoutGoods) {
    const Decl empty{S("0000002")};
    const Decl marked{S("K000005")};
    set.head(empty, importHead("7701", S("Ромашка"))).ktsHead(empty);
    set.head(marked, importHead("7701", S("Ромашка"))).ktsGoods(marked, 1, "2", "44.00", "1000.00");
    open();
    const auto never = [](qint64) -> QString {
        throw load::LoadError(S("Не найден товар для корректировки"));
    };
    EXPECT_THROW(reader().readKts(A.g071 + S("/150302/0000009"), A.g072, true, never), NotInUlmexFolder);
    try {
        reader().readKts(empty.number(), A.g072, true, never);
        ADD_FAILURE() << "read";
    } catch (const EGTDexception& e) {
        EXPECT_EQ(e.GetErrorClass(), 81);
    }
    // A serial marked with "k" in the exchange tables is found all the same; a goods row the
    // main database lacks ends the adjustment with its error.
    const QString markedNumber = A.g071 + S("/150302/0000005");
    const auto stored = [](qint64) { return S("8458110000"); };
    EXPECT_EQ(reader().readKts(markedNumber, A.g072, true, stored).goods.value(0).statCost,
              std::optional<Decimal>(dec("44.00")));
    try {
        reader().readKts(markedNumber, A.g072, true, never);
        ADD_FAILURE() << "read";
    } catch (const load::LoadError& e) {
        EXPECT_EQ(e.message(), S("Не найден товар для корректировки"));
    }
}
