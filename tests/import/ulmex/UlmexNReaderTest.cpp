// A declaration of the newer ULMEX tables read into a value from a table set the test writes,
// with no database: cross rates and payment classes are the test's own.

#include "UlmexFixture.h"

#include "import/framework/LoadErrors.h"
#include "import/ulmex/UlmexNReader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orv::ulmex;
using orv::Decimal;
using orv::test::dec;
using orv::test::UlmexDecl;
using orv::test::UlmexFolder;

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

DeclKey key(const UlmexDecl& d) {
    return {d.g071, d.g072, d.g073};
}

const UlmexDecl first{.g073 = QStringLiteral("0000001")};

class UlmexNReaderTest : public ::testing::Test {
protected:
    UlmexNReaderTest() : folder(dir.path()) {}

    // The reader of the written set: dollars at 30, euros at 36 roubles (1.2 dollars); the
    // customs fee, duty and VAT codes; anything else fails as the rate routine and the code
    // table do.
    UlmexNReader reader(bool fromBox44 = false) {
        folder.write();
        db.connect(dir.path(), true);
        UlmexNReading reading;
        reading.contractFromBox44 = fromBox44;
        reading.box44Kind = S("03011");
        reading.rate = [this](const QString& from, const QString& to, const QDate&) {
            if (noRates) throw orv::load::LoadError(S("Нет курса ") + from);
            if (from == S("840") && to == S("643")) return dec("30");
            if (from == S("978") && to == S("643")) return dec("36");
            if (from == S("978") && to == S("840")) return dec("1.2");
            throw orv::load::LoadError(S("Нет курса ") + from);
        };
        reading.paymentClass = [](const QString& code) {
            if (code == S("1010")) return 1;
            if (code == S("2010")) return 2;
            if (code == S("5010")) return 4;
            throw orv::load::LoadError(S("Обнаружен неизвестный код платежа (") + code + S(")"));
        };
        UlmexNReader r(db, reading);
        r.setDamage(db.damageOf({UlmexTable::DbrHead}),
                    db.damageOf({UlmexTable::DbrTovar, UlmexTable::DbrPlatr, UlmexTable::DbrPlatv}));
        return r;
    }
    int headRow(const UlmexDecl& d) { return db.findHead(key(d)); }

    QTemporaryDir dir;
    UlmexFolder folder;
    UlmexNDatabase db;
    bool noRates = false;
};

} // namespace

TEST_F(UlmexNReaderTest, DeclarationReadsWhole) {
    folder.head(first)
        .goods(first, 1, S("8458110000"), "1000.00")
        .goods(first, 2, S("8458120000"), "2000.00")
        .goods(first, 3, S("8458130000"), "3000.00");
    folder.box47(first, 1, S("1010"), S("*"), "0", "100.00", S("643"))
        .box47(first, 1, S("2010"), S(""), "10", "100.00", S("643"))
        .box47(first, 2, S("5010"), S("*"), "0", "10.00", S("840"))
        .box47(first, 3, S("5010"), S("*"), "0", "50.00", S("643"), S("УН"));
    folder.boxB(first, S("1010"), "100.00", S("643"))
        .boxB(first, S("2010"), "100.00", S("643"))
        .boxB(first, S("5010"), "10.00", S("840"))
        .boxB(first, S("5010"), "100.00", S("978"))
        .boxB(first, S("5010"), "777.00", S("643"), {{S("IRET"), qint64(2)}});
    folder.transport(first, S("21"), S("31"));
    const UlmexNReader r = reader();

    const auto d = r.read(key(first), headRow(first));
    EXPECT_EQ(d.number, S("10130010/150304/0000001"));
    EXPECT_EQ(d.client.inn, S("7701234567"));
    EXPECT_EQ(d.client.name, S("ООО \"Ромашка\""));
    EXPECT_EQ(d.client.address, S("101000, Москва, Москва, ул. Лесная, 5"));
    EXPECT_TRUE(d.client.refreshStored);
    EXPECT_EQ(d.contract.number, S("Д-17/2004"));
    EXPECT_EQ(d.contract.date, QDate(2004, 1, 5));
    EXPECT_EQ(d.header.type, S("ИМ40"));
    EXPECT_EQ(d.header.date, QDate(2004, 3, 15));
    EXPECT_EQ(d.header.declarant.name, S("Петров"));
    EXPECT_EQ(d.header.declarant.patronymic, S("Ильич"));
    EXPECT_EQ(d.header.declarant.documentSeries, S("45 03"));
    EXPECT_TRUE(d.messages.isEmpty()) << d.messages.join(QLatin1Char('\n')).toStdString();

    // Box B: roubles in the rouble row, dollars and euros (as dollars) in the currency row; the
    // return (IRET 2) left out; the client pays until the loader says otherwise.
    EXPECT_EQ(d.payments.whoPaid, 1);
    EXPECT_EQ(d.payments.rouble.value(S("R_TAMPROC")), dec("100"));
    EXPECT_EQ(d.payments.rouble.value(S("R_IMPPOSHL")), dec("100"));
    EXPECT_FALSE(d.payments.rouble.contains(S("R_NDS")));
    EXPECT_EQ(d.payments.currency.value(S("V_NDS")), dec("130"));

    // Goods: the fee of goods 1 spread over the three, dollar VAT at the box 23 rate,
    // own-method VAT carried into T_NDS with its flag.
    ASSERT_EQ(d.goods.size(), 3);
    const struct {
        int goods;
        const char* field;
        const char* expected; // nullptr: not in the row
    } cells[] = {
        {1, "T_TAMPROC", "33.33"}, {2, "T_TAMPROC", "33.33"}, {3, "T_TAMPROC", "33.34"},
        {1, "T_IMPPOSHL", "100"},  {2, "T_NDS", "300"},       {3, "U_T_NDS", "50"},
        {3, "T_NDS", "50"},        {3, "T_NDS_U", "1"},       {2, "T_NDS_U", nullptr},
    };
    for (const auto& c : cells) {
        const auto& row = d.goods.at(c.goods - 1).payments;
        if (c.expected)
            EXPECT_EQ(row.value(S(c.field)), dec(c.expected)) << c.goods << " " << c.field;
        else
            EXPECT_FALSE(row.contains(S(c.field))) << c.goods << " " << c.field;
    }
    EXPECT_EQ(d.goods.at(1).tnved, S("8458120000"));
    EXPECT_EQ(d.goods.at(2).transport, S("31"));
    EXPECT_EQ(d.goods.at(0).custCost, dec("1000"));

    // Control sums in roubles: 100 + 100 + 10 × 30 + 100 × 36; 100 + 100 + 10 × 30 + 50.
    ASSERT_TRUE(d.sums.has_value()) << d.sumsError.toStdString();
    EXPECT_EQ(d.sums->gbSum, dec("4100"));
    EXPECT_EQ(d.sums->g47Sum, dec("550"));

    // The body alone reads the same payments, goods and sums, and no client.
    const auto body = r.read(key(first), headRow(first), {.bodyOnly = true});
    EXPECT_EQ(body.goods.size(), 3);
    EXPECT_EQ(body.payments.rouble, d.payments.rouble);
    EXPECT_EQ(body.sums->gbSum, dec("4100"));
    EXPECT_TRUE(body.client.name.isEmpty());
}

// What stops a declaration and what only leaves a line: each case a set of one declaration.
TEST_F(UlmexNReaderTest, RefusalsAndLines) {
    const QString longName(90, QChar(u'Ж'));
    struct Case {
        const char* name;
        std::function<void(UlmexFolder&)> write;
        bool noRates;
        const char* error; // nullptr: the declaration reads
        const char* line;  // a line the value carries, or the sums' failure
    };
    const Case cases[] = {
        {"goods without a code",
         [](UlmexFolder& f) { f.head(first).goods(first, 1, S("1"), "10").goods(first, 2, S(""), "10"); },
         false, "Ошибка загрузки товара №2(таблица DBRTOVAR.DBF, запись 2, поле G33: Отсутствует код ТНВЭД)",
         nullptr},
        {"box 47 line with an unknown code: named with its own record",
         [](UlmexFolder& f) {
             f.head(first)
                 .goods(first, 1, S("1"), "10")
                 .box47(first, 1, S("5010"), S("*"), "0", "1", S("643"))
                 .box47(first, 1, S("9999"), S("*"), "0", "5", S("643"));
         },
         false,
         "Ошибка загрузки товара №1(таблица DBRPLATR.DBF, запись 2, поле G471: Обнаружен неизвестный код "
         "платежа (9999))",
         nullptr},
        {"unknown payment code", [](UlmexFolder& f) { f.head(first).boxB(first, S("9999"), "1", S("643")); },
         false,
         "Ошибка загрузки платежа  по графе B, код платежа: 9999(таблица DBRPLATV.DBF, запись 1, поле GB1: "
         "Обнаружен неизвестный код платежа (9999))",
         nullptr},
        {"header without a date",
         [](UlmexFolder& f) {
             f.head(first, {{S("G072"), QDate()}});
         },
         false, "Неправильный формат даты в графе 7 (таблица DBRHEAD.DBF, запись 1, поле G072)", nullptr},
        {"long name cut with a line",
         [&](UlmexFolder& f) {
             f.head(first, {{S("G082"), longName}});
         },
         false, nullptr,
         "ГТД № 10130010/150304/0000001: Поле \"Название организации\" обрезано до 80 символов"},
        {"sums without a rate still read",
         [](UlmexFolder& f) {
             f.head(first).boxB(first, S("1010"), "5", S("643")).boxB(first, S("5010"), "1", S("978"));
         },
         true,
         "Ошибка загрузки платежа  по графе B, код платежа: 5010(таблица DBRPLATV.DBF, запись 2, поле GB3: "
         "Нет "
         "курса 978)",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir;
        UlmexFolder f(caseDir.path());
        c.write(f);
        f.write();
        UlmexNDatabase set;
        set.connect(caseDir.path(), true);
        UlmexNReading reading;
        const bool noRates = c.noRates;
        reading.rate = [noRates](const QString& from, const QString&, const QDate&) -> Decimal {
            if (noRates) throw orv::load::LoadError(S("Нет курса ") + from);
            return dec("1");
        };
        reading.paymentClass = [](const QString& code) {
            if (code == S("1010")) return 1;
            if (code == S("5010")) return 4;
            throw orv::load::LoadError(S("Обнаружен неизвестный код платежа (") + code + S(")"));
        };
        UlmexNReader r(set, reading);
        const DeclKey k = DeclKey::of(set.table(UlmexTable::DbrHead).row(0));
        if (c.error) {
            try {
                r.read(k, 0);
                ADD_FAILURE() << "read";
            } catch (const orv::load::LoadError& e) {
                EXPECT_EQ(e.message(), S(c.error));
            }
            continue;
        }
        const auto d = r.read(k, 0);
        EXPECT_TRUE(d.messages.contains(S(c.line))) << d.messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(d.client.name.size(), 80);
    }
}

TEST_F(UlmexNReaderTest, SumsThatCannotBeWorkedOutLeaveTheDeclarationReadable) {
    folder.head(first)
        .goods(first, 1, S("8458110000"), "100")
        .box47(first, 1, S("5010"), S("*"), "0", "5", S("978"));
    UlmexNReader r = reader();
    noRates = true;
    // Box 47 in euros is converted only for the sums (the goods row keeps its rate of box 23).
    const auto d = r.read(key(first), headRow(first));
    EXPECT_FALSE(d.sums.has_value());
    EXPECT_EQ(d.sumsError, S("Нет курса 978"));
    EXPECT_EQ(d.goods.size(), 1);
}

TEST_F(UlmexNReaderTest, FinalAdjustmentGivesItsGoodsAndSkipsConditionalRows) {
    folder.head(first, {{S("VID_KTC"), S("1")}})
        .goods(first, 1, S("8458110000"), "1000")
        .goods(first, 2, S("1"), "2000");
    folder.add(S("KBRHEAD"), first, {{S("NBLKTC1"), S("00000002")}, {S("NBLKTC1P"), S("00000001")}});
    folder.add(S("KBRHEAD"), first, {{S("NBLKTC1"), S("00000001")}, {S("NBLKTC1P"), S("")}});
    const auto goods = [&](const char* kind, int k32, const char* value, const char* k46) {
        folder.add(S("KBRTOVIZ"), first,
                   {{S("K013"), S(kind)},
                    {S("K32"), qint64(k32)},
                    {S("K38"), dec("130")},
                    {S("K451"), dec(value)},
                    {S("K46"), dec(k46)},
                    {S("NBLKTC1"), S("00000002")},
                    {S("NBLKTC1P"), S("00000001")}});
    };
    goods("2", 1, "1500", "0");
    goods("1", 2, "9999", "0");
    goods("3", 2, "2500", "2600");
    const auto pay = [&](int k32, const char* code, const char* amount, const char* method) {
        folder.add(S("KBRPLTIZ"), first,
                   {{S("K32"), qint64(k32)},
                    {S("K471"), S(code)},
                    {S("K4731"), S("*")},
                    {S("K474"), dec(amount)},
                    {S("K4741"), S("643")},
                    {S("K475"), S(method)},
                    {S("NBLKTC1"), S("00000002")},
                    {S("NBLKTC1P"), S("00000001")}});
    };
    pay(1, "1010", "20", "");
    pay(1, "5010", "40", "УР");
    const UlmexNReader r = reader();
    EXPECT_TRUE(UlmexNReader::hasKts(db.table(UlmexTable::DbrHead).row(headRow(first))));

    const auto read = r.readKts(key(first));
    const auto& kts = read.kts;
    ASSERT_TRUE(kts.has_value()) << read.ktsError.toStdString();
    EXPECT_EQ(kts->mark, S("00000002"));
    EXPECT_EQ(read.ktsSkipped, QStringList{S("Условная КТС по ГТД №10130010/150304/0000001 пропущена...")});
    ASSERT_EQ(kts->goods.size(), 2);
    const auto& one = kts->goods.at(0);
    EXPECT_EQ(one.number, 1);
    EXPECT_FALSE(one.statCost.has_value()); // K46 of 0 keeps the stored value
    EXPECT_EQ(one.custCost, dec("1500"));
    EXPECT_EQ(one.netto, dec("130"));
    // The fee of 20 is the first changed goods' and goes on to the next one.
    EXPECT_EQ(one.added.value(S("T_TAMPROC")), dec("10"));
    EXPECT_EQ(one.added.value(S("T_NDS")), dec("40"));
    EXPECT_EQ(one.added.value(S("T_NDS_U")), dec("1"));
    const auto& two = kts->goods.at(1);
    EXPECT_EQ(two.number, 2);
    EXPECT_EQ(two.statCost, dec("2600"));
    EXPECT_EQ(two.added.value(S("T_TAMPROC")), dec("10"));

    // A declaration without adjustment sheets has none.
    EXPECT_FALSE(r.readKts({first.g071, first.g072, S("0000009")}).kts.has_value());
}

// The adjustment asked for with the declaration: read into the value when the header says one
// follows; a failure to read it is kept in the value while the declaration itself still reads.
TEST_F(UlmexNReaderTest, AdjustmentReadWithTheDeclaration) {
    const UlmexDecl plain{.g073 = QStringLiteral("0000002")}, badCode{.g073 = QStringLiteral("0000003")},
        loop{.g073 = QStringLiteral("0000004")};
    const auto sheet = [&](const UlmexDecl& d, const char* blank, const char* previous) {
        folder.add(S("KBRHEAD"), d, {{S("NBLKTC1"), S(blank)}, {S("NBLKTC1P"), S(previous)}});
    };
    const auto change = [&](const UlmexDecl& d, const char* kind, const char* code) {
        folder.add(S("KBRTOVIZ"), d,
                   {{S("K013"), S(kind)},
                    {S("K32"), qint64(1)},
                    {S("K451"), dec("1500")},
                    {S("NBLKTC1"), S("00000001")},
                    {S("NBLKTC1P"), S("")}});
        if (!code) return; // a row without payments of its own
        folder.add(S("KBRPLTIZ"), d,
                   {{S("K32"), qint64(1)},
                    {S("K471"), S(code)},
                    {S("K4731"), S("*")},
                    {S("K474"), dec("40")},
                    {S("K4741"), S("643")},
                    {S("NBLKTC1"), S("00000001")},
                    {S("NBLKTC1P"), S("")}});
    };
    for (const UlmexDecl* d : {&first, &plain, &badCode, &loop}) {
        folder.head(*d, d == &plain ? orv::DbfValues{} : orv::DbfValues{{S("VID_KTC"), S("1")}})
            .goods(*d, 1, S("8458110000"), "1000")
            .boxB(*d, S("1010"), "5", S("643"));
    }
    sheet(first, "00000001", "");
    change(first, "2", "5010");
    change(first, "1", nullptr);
    sheet(plain, "00000001", "");
    change(plain, "2", "5010");
    sheet(badCode, "00000001", "");
    change(badCode, "2", "9999");
    sheet(loop, "00000010", "00000011");
    sheet(loop, "00000011", "00000010");
    const UlmexNReader r = reader();
    const UlmexNReadOptions withKts{.withKts = true};

    // Read with the declaration, whole or its body alone, it is the adjustment read alone.
    const auto alone = r.readKts(key(first));
    ASSERT_TRUE(alone.kts.has_value());
    for (const bool bodyOnly : {false, true}) {
        SCOPED_TRACE(bodyOnly ? "body" : "whole");
        const auto d = r.read(key(first), headRow(first), {.bodyOnly = bodyOnly, .withKts = true});
        EXPECT_EQ(d.goods.size(), 1);
        ASSERT_TRUE(d.kts.has_value()) << d.ktsError.toStdString();
        EXPECT_TRUE(d.ktsError.isEmpty());
        EXPECT_EQ(d.kts->mark, S("00000001"));
        ASSERT_EQ(d.kts->goods.size(), 1);
        EXPECT_EQ(d.kts->goods.at(0).custCost, dec("1500"));
        EXPECT_EQ(d.kts->goods.at(0).added, alone.kts->goods.at(0).added);
        EXPECT_EQ(d.kts->goods.at(0).added.value(S("T_NDS")), dec("40"));
        EXPECT_EQ(d.ktsSkipped, alone.ktsSkipped);
        EXPECT_EQ(d.ktsSkipped,
                  QStringList{S("Условная КТС по ГТД №") + first.number() + S(" пропущена...")});
        // The skipped rows are the adjustment's lines, not the declaration's.
        EXPECT_TRUE(d.messages.isEmpty());
    }
    // Not asked for, or the header says none follows: no adjustment and no failure.
    for (const auto& [d, options] : {std::pair{first, UlmexNReadOptions{}}, std::pair{plain, withKts}}) {
        const auto read = r.read(key(d), headRow(d), options);
        EXPECT_FALSE(read.kts.has_value()) << d.number().toStdString();
        EXPECT_TRUE(read.ktsError.isEmpty()) << read.ktsError.toStdString();
        EXPECT_TRUE(read.ktsSkipped.isEmpty());
    }

    // A row that cannot be read, or no final sheet: the adjustment's failure in the value, the
    // declaration read all the same.
    const struct {
        const UlmexDecl& decl;
        QString error;
    } failures[] = {
        {badCode,
         S(" Ошибка загрузки КТС по ГТД №") + badCode.number() +
             S(" (таблица KBRPLTIZ.DBF, запись 3, поле K471: Обнаружен неизвестный код платежа (9999))")},
        {loop, S(" Ошибка загрузки КТС по ГТД №") + loop.number() + S(" ( КТС: нет окончательной КТС...)")},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.decl.number().toStdString());
        const auto d = r.read(key(f.decl), headRow(f.decl), withKts);
        EXPECT_EQ(d.ktsError, f.error);
        EXPECT_FALSE(d.kts.has_value());
        EXPECT_TRUE(d.ktsSkipped.isEmpty());
        EXPECT_EQ(d.goods.size(), 1);
        EXPECT_EQ(d.payments.rouble.value(S("R_TAMPROC")), dec("5"));
        EXPECT_TRUE(d.sums.has_value());
    }
    // Read alone, a row that cannot be read is kept likewise; no final sheet fails as it is.
    EXPECT_EQ(r.readKts(key(badCode)).ktsError, failures[0].error);
    try {
        r.readKts(key(loop));
        ADD_FAILURE() << "sheets naming each other were read";
    } catch (const orv::load::LoadError& e) {
        EXPECT_EQ(e.message(), S(" КТС: нет окончательной КТС..."));
    }
}
