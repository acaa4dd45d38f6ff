// Receipt orders read as declarations from order tables the tests write in both forms, with
// rates given by the test: no database.

#include "TpoFixture.h"

#include "import/framework/LoadErrors.h"
#include "import/tpo/TpoReader.h"
#include "import/tpo/TpoTables.h"
#include "platform/settings/SettingsIni.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::tpo;
using orv::tpo::test::dec;
using orv::tpo::test::S;

namespace {

const QDate kToday(2024, 5, 20);

// A euro at 33 and a dollar at 30 roubles from 2024; no rate before, nor of another currency.
Decimal rate(const QString& from, const QString& to, const QDate& date) {
    if (date.year() < 2024) throw load::LoadError(S("Не найден курс валюты с кодом ") + from);
    if (to == S("643") && from == S("978")) return dec("33");
    if (to == S("643") && from == S("840")) return dec("30");
    throw load::LoadError(S("Не найден курс валюты с кодом ") + from);
}

// An amount of a row; nothing when the row has none.
std::optional<Decimal> amount(const load::AmountRow& row, const char* column) {
    const auto it = row.constFind(S(column));
    if (it == row.constEnd()) return std::nullopt;
    return *it;
}
// An expected amount: "-" for none.
std::optional<Decimal> expected(const char* text) {
    if (QByteArray(text) == "-") return std::nullopt;
    return dec(text);
}

class TpoReaderTest : public ::testing::Test {
protected:
    TpoReaderTest() : settings(dir.filePath(S("ORV.ini"))), tables(settings) {}

    TpoReader tpoT() {
        const QString folder = dir.filePath(S("tpot"));
        set.writeTpoT(folder);
        tables.OpenTpoTTables(folder);
        return TpoReader(tables, TpoReadSettings::of(settings), rate, kToday);
    }
    TpoReader paradox() {
        const QString folder = dir.filePath(S("px"));
        set.writeParadox(folder);
        settings.writeString(S("Decl"), S("TPO"), folder);
        tables.OpenTpoTables();
        return TpoReader(tables, TpoReadSettings::of(settings), rate, kToday);
    }
    load::Declaration read(const TpoReader& reader, TpoForm form, const char* number) {
        const std::optional<int> row = reader.findOrder(form, S(number));
        if (!row) throw std::runtime_error("no order");
        return reader.read(form, *row);
    }
    // The error code an order's reading ends with; 0 for a plain load error, -1 for none.
    int failure(const TpoReader& reader, TpoForm form, const char* number, QString* text = nullptr) {
        try {
            read(reader, form, number);
            return -1;
        } catch (const EGTDexception& e) {
            if (text) *text = e.GetErrorText();
            return e.GetErrorClass();
        } catch (const load::LoadError& e) {
            if (text) *text = e.message();
            return 0;
        }
    }

    QTemporaryDir dir;
    SettingsIni settings;
    TpoTables tables;
    orv::tpo::test::TpoSet set;
};

} // namespace

// An order is found by its number with blanks around it and case aside, in either form; a
// number given twice finds its first row; another notation of the same number is another order.
TEST_F(TpoReaderTest, OrdersAreFoundByTheirNumberAsTyped) {
    for (const char* number : {"ab7", "AB7 ", "1001", "1002"})
        set.order(S(number), QDate(2024, 3, 15), "им", "", S("ORG00001-A"));
    const TpoReader readers[] = {tpoT(), paradox()};
    for (const TpoForm form : {TpoForm::TpoT, TpoForm::Paradox}) {
        const TpoReader& reader = readers[form == TpoForm::TpoT ? 0 : 1];
        SCOPED_TRACE(form == TpoForm::TpoT ? "ТПО-Т" : "Paradox");
        EXPECT_EQ(reader.findOrder(form, S(" Ab7")), 0);
        EXPECT_EQ(reader.findOrder(form, S("1002")), 3);
        EXPECT_EQ(reader.findOrder(form, S("1001.0")), std::nullopt);
        EXPECT_EQ(reader.findOrder(form, S("")), std::nullopt);
    }
}

TEST_F(TpoReaderTest, AnOrganisationsOrderBecomesAWholeDeclaration) {
    set.order(S("1001"), QDate(2024, 3, 15), "им", "", S("ORG00001-A"))
        .organisation(S("ORG00001"), S("ООО \"Ромашка\""), S("7701234567"))
        .goods(S("1001"), 1, S("8471300000"), "1000.00")
        .goods(S("1001"), 2, S("8471300001"), "2000.00")
        .goods(S("1001"), 3, S(""), "0",
               {{S("PR_SBR"), S("S")}, {S("EDSTAV"), qint64(5)}, {S("STAVKA"), dec("100.00")}})
        .goods(S("1001"), 4, S("8471300002"), "3000.00")
        .duty(S("1001"), 1,
              {{S("SUMPOSHL"), dec("50.00")}, {S("SUMNDS"), dec("10.00")}, {S("EDNDS"), qint64(2)}})
        .duty(S("1001"), 2, {{S("STO"), dec("0.1")}, {S("SUMAKCIZ"), dec("1.00")}, {S("EDAKCIZ"), qint64(4)}})
        .payment(S("1001"), "4410", "500.00")
        .payment(S("1001"), "2010", "70.00", 4)
        .payment(S("1001"), "9510", "5.00")
        .payment(S("1001"), "5010", "999.00")
        .document(S("1001"), S("Договор № Д-1 от 01.02.2024"));
    const TpoReader reader = tpoT();
    EXPECT_FALSE(reader.findOrder(TpoForm::TpoT, S("9999")));
    const load::Declaration d = read(reader, TpoForm::TpoT, " 1001 ");

    EXPECT_EQ(d.number, S("10216100/150324/1001"));
    EXPECT_EQ(d.client.name, S("ООО \"Ромашка\""));
    EXPECT_EQ(d.client.inn, S("7701234567"));
    EXPECT_FALSE(d.client.address.has_value());
    EXPECT_FALSE(d.client.refreshStored);
    EXPECT_EQ(d.contract.number, S("Д-1"));
    EXPECT_EQ(d.contract.date, QDate(2024, 2, 1));
    EXPECT_FALSE(d.contract.fillMissingDate);
    EXPECT_EQ(d.header.idGtd, d.number);
    EXPECT_TRUE(d.header.idUchCard.isEmpty());
    EXPECT_EQ(d.header.date, QDate(2024, 3, 15));
    EXPECT_EQ(d.header.type, S("ИМ40"));
    EXPECT_EQ(d.header.tpo, S("1"));
    EXPECT_EQ(d.header.declarantRule, orv::load::DeclarationHeader::DeclarantRule::AsRead);
    EXPECT_TRUE(d.header.declarant.name.isEmpty());
    EXPECT_FALSE(d.sums.has_value());
    EXPECT_FALSE(d.kts.has_value());
    EXPECT_TRUE(d.messages.isEmpty()) << d.messages.join(S("; ")).toStdString();

    // The declared items, numbered by their row among the order's goods rows: the fee of 100
    // shared by the items without their own percentage, duties in euro and dollars.
    ASSERT_EQ(d.goods.size(), 3);
    const struct {
        qint64 number;
        const char *tnved, *fee, *duty, *excise, *vat, *statCost;
    } goods[] = {{1, "8471300000", "33.33", "50.00", "0.00", "330.00", "33.33"},
                 {2, "8471300001", "2.00", "0.00", "30.00", "0.00", "66.67"},
                 {4, "8471300002", "33.34", "-", "-", "-", "100.00"}};
    for (int i = 0; i < 3; ++i) {
        const auto& g = goods[i];
        const load::DeclarationGoods& item = d.goods[i];
        SCOPED_TRACE(g.number);
        EXPECT_EQ(item.number, g.number);
        EXPECT_EQ(item.tnved, S(g.tnved));
        EXPECT_EQ(item.name, S("Товар %1").arg(g.number));
        EXPECT_EQ(item.transport, S("40"));
        EXPECT_EQ(amount(item.payments, "T_TAMPROC"), expected(g.fee));
        EXPECT_EQ(amount(item.payments, "T_IMPPOSHL"), expected(g.duty));
        EXPECT_EQ(amount(item.payments, "T_AKCIZ"), expected(g.excise));
        EXPECT_EQ(amount(item.payments, "T_NDS"), expected(g.vat));
        ASSERT_TRUE(item.statCost.has_value());
        EXPECT_EQ(*item.statCost, dec(g.statCost));
        EXPECT_FALSE(item.custCost.has_value());
    }

    // One rouble payment of the client: the order's payments of a kind where it has them (the
    // duty in dollars), the items' totals otherwise; the excise and the surcharge.
    const load::BoxBPayments& pay = d.payments;
    EXPECT_EQ(pay.whoPaid, 1);
    EXPECT_TRUE(pay.pp.number.isEmpty());
    EXPECT_TRUE(pay.currency.isEmpty());
    const struct {
        const char *column, *value;
    } rouble[] = {{"R_TAMPROC", "500.00"}, {"R_IMPPOSHL", "2100.00"}, {"R_AKCIZ", "30.00"},
                  {"R_NDS", "330.00"},     {"R_PENI", "5.00"},        {"R_DOPLATA", "0.00"}};
    for (const auto& r : rouble)
        EXPECT_EQ(amount(pay.rouble, r.column), expected(r.value)) << r.column;
    EXPECT_EQ(pay.rouble.size(), 6);
}

TEST_F(TpoReaderTest, PrivatePersonsRegimesAndOrdersWithoutARate) {
    set.order(S("1002"), QDate(2024, 3, 16), "ЭК", "ф", S("1234567890"), "0")
        .person(S("1234567890"), S("Иванов"), S("Иван"), S("Иванович"), S("4501"))
        .goods(S("1002"), 1, S("6203420000"), "300.00")
        .goods(S("1002"), 2, S("6203420000"), "300.00")
        .document(S("1002"), S("Инвойс № И-2"));
    set.order(S("1003"), QDate(2024, 3, 17), "ТР", "", S("ORG8"), "0")
        .organisation(S("ORG8"), S("Без ИНН"), S(""))
        .goods(S("1003"), 1, S(""), "600.00") // no declared item
        .document(S("1003"), S("Договор № 8"));
    const TpoReader reader = tpoT();

    const load::Declaration person = read(reader, TpoForm::TpoT, "1002");
    EXPECT_EQ(person.client.name, S("Иванов Иван Иванович"));
    EXPECT_EQ(person.client.inn, S("4501№1234567890"));
    EXPECT_EQ(person.header.type, S("ЭК10"));
    EXPECT_EQ(person.contract.number, S("И-2"));
    EXPECT_EQ(person.contract.date, kToday); // the document gives no date
    // Without a dollar rate the statistical values are 0, and the order is named once.
    ASSERT_EQ(person.goods.size(), 2);
    EXPECT_EQ(*person.goods[1].statCost, Decimal());
    EXPECT_EQ(
        person.messages,
        QStringList{
            S("10216100/160324/1002: Не найден курс валюты на дату, указанную в таблице платежей по ТПО")});
    EXPECT_EQ(amount(person.payments.rouble, "R_TAMPROC"), expected("0.00"));

    // A transit order has no type; an empty INN names no one; no item, nothing to warn of.
    const load::Declaration transit = read(reader, TpoForm::TpoT, "1003");
    EXPECT_TRUE(transit.header.type.isNull());
    EXPECT_FALSE(transit.client.inn.has_value());
    EXPECT_EQ(transit.client.name, S("Без ИНН"));
    EXPECT_TRUE(transit.goods.isEmpty());
    EXPECT_TRUE(transit.messages.isEmpty());
}

TEST_F(TpoReaderTest, OrdersThatCannotBeRead) {
    set.order(S("1"), QDate(2024, 3, 1), "ИМ", "", S("NOBODY")) // no payer row
        .goods(S("1"), 1, S("8471300000"), "10.00")
        .document(S("1"), S("Договор № 1"));
    set.order(S("2"), QDate(2024, 3, 2), "ИМ", "", S("ORG2")) // no document
        .organisation(S("ORG2"), S("Лютик"), S("7702"))
        .goods(S("2"), 1, S("8471300000"), "10.00");
    set.order(S("3"), QDate(2024, 3, 3), "ИМ", "", S("ORG2")) // a day the month does not have
        .orderDate(S("3"), 31, 2, 2024)
        .goods(S("3"), 1, S("8471300000"), "10.00")
        .document(S("3"), S("Договор № 3"));
    set.order(S("4"), QDate(2023, 3, 4), "ИМ", "", S("ORG2")) // a payment in euro without a rate
        .goods(S("4"), 1, S("8471300000"), "10.00")
        .payment(S("4"), "2010", "1.00", 2)
        .document(S("4"), S("Договор № 4"));
    const TpoReader reader = tpoT();
    const struct {
        const char* order;
        int code;
        const char* text;
    } cases[] = {
        {"1", 88,
         "таблица ftpo.dbf, запись 1, поле IDPAYER: Не удается найти название организации (или имя физ. "
         "лица) "
         "в ТПО"},
        {"2", 89,
         "таблица ftpo.dbf, запись 2, поле TPO_NUMBER: Не удается найти номер документа в ТПО для создания "
         "номера договора"},
        {"3", 0, "таблица ftpo.dbf, запись 3, поле DAY_TPO: '31.2.2024' не является правильной датой"},
        {"4", 0, "таблица ftpo_itp.dbf, запись 1, поле SUM_RUB: Не найден курс валюты с кодом 978"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        QString text;
        EXPECT_EQ(failure(reader, TpoForm::TpoT, c.order, &text), c.code);
        EXPECT_EQ(text, S(c.text));
    }
    // The number is read (and checked) before anything else of the order.
    EXPECT_EQ(reader.declarationNumber(TpoForm::TpoT, *reader.findOrder(TpoForm::TpoT, S("1"))),
              S("10216100/010324/1"));
    EXPECT_EQ(reader.officeCode(TpoForm::TpoT, 0), S("10216100"));
}

TEST_F(TpoReaderTest, ParadoxOrdersByTheirFullNumberOrTheReferenceNumber) {
    set.order(S("2001"), QDate(2024, 2, 5), "ИМ", "", QString(), "30", S("10216100/050224/П2001"))
        .organisation(S("2001"), S("Ромашка"), S("7711"))
        .goods(S("2001"), 1, S("8471300000"), "300.00")
        .document(S("2001"), QString(), S("П-1"), QDate(2024, 2, 1), "031")
        .document(S("2001"), QString(), S("П-2"), QDate(2024, 2, 2), "003");
    set.order(S("2002"), QDate(2024, 2, 6), "ИМ", "", QString()) // no full number
        .organisation(S("2002"), S("Лютик"), S("7712"))
        .goods(S("2002"), 1, S("8471300000"), "300.00")
        .document(S("2002"), QString(), S("П-3"), QDate(), "031");
    {
        const TpoReader reader = paradox();
        const load::Declaration d = read(reader, TpoForm::Paradox, "2001");
        EXPECT_EQ(d.number, S("10216100/050224/П2001"));
        EXPECT_EQ(d.client.inn, S("7711"));
        EXPECT_EQ(d.contract.number, S("П-1")); // the first document
        EXPECT_EQ(d.contract.date, QDate(2024, 2, 1));
        QString text;
        EXPECT_EQ(failure(reader, TpoForm::Paradox, "2002", &text), 86);
        EXPECT_EQ(text, S("таблица DTPO.DB, запись 2, поле NUMBER_TPO: Не удается загрузить номер ТПО"));
    }
    // The reference number made of its parts; the contract of the chosen document kind by its
    // code, without a date when the document has none.
    tables.CloseTpoTables();
    settings.writeBool(S("Decl"), S("SpravTPO"), true);
    settings.writeBool(S("Decl"), S("TPODocNum"), false);
    const TpoReader reader = paradox();
    const load::Declaration d = read(reader, TpoForm::Paradox, "2002");
    EXPECT_EQ(d.number, S("10216100/060224/2002"));
    EXPECT_EQ(d.contract.number, S("П-3"));
    EXPECT_FALSE(d.contract.date.isValid());
    settings.writeInteger(S("Decl"), S("TPODogNumberKeyWord"), 2);
    const TpoReader invoices(tables, TpoReadSettings::of(settings), rate, kToday);
    const load::Declaration e = read(invoices, TpoForm::Paradox, "2001");
    EXPECT_EQ(e.number, S("10216100/050224/2001"));
    EXPECT_EQ(e.contract.number, S("П-2"));
    EXPECT_EQ(e.contract.date, QDate(2024, 2, 2));
    EXPECT_EQ(*e.goods[0].statCost, dec("10.00"));
}

// The single load reads the Paradox order of a stored declaration: only items with a duty row
// are charged, the fee row's sum is the order's fee, and the choice says who pays.
TEST_F(TpoReaderTest, TheBodyOfAStoredDeclaration) {
    set.order(S("0003001"), QDate(2024, 3, 15), "ИМ", "", QString())
        .goods(S("0003001"), 1, S("8471300000"), "1000.00")
        .goods(S("0003001"), 2, S("8471300001"), "3000.00")
        .goods(S("0003001"), 3, S(""), "0",
               {{S("COD_PLAT"), S("1010")},
                {S("EDSTAV"), qint64(5)},
                {S("STAVKA"), dec("100.00")},
                {S("SUM_VAL"), dec("250.00")}})
        .duty(S("0003001"), 1,
              {{S("SUMPOSHL"), dec("10.00")}, {S("EDPOSHL"), qint64(2)}, {S("SUMNDS"), dec("20.00")}});
    set.order(S("0003002"), QDate(2024, 3, 15), "ИМ", "", QString(), "0")
        .goods(S("0003002"), 1, S("8471300000"), "10.00")
        .goods(S("0003002"), 2, S("8471300000"), "10.00");
    set.order(S("0003003"), QDate(2024, 3, 15), "ИМ", "", QString())
        .goods(S("0003003"), 1, S(""), "10.00"); // no declared item
    const TpoReader reader = paradox();
    const QString a = S("10216100/150324/0003001");

    const load::WriteOffChoice fromOrder{S("17"), S("01.03.2024"), QString(), QString(), false, false};
    const load::Declaration d = reader.readSingle(a, fromOrder);
    EXPECT_EQ(d.number, a);
    EXPECT_EQ(d.header.idGtd, a);
    EXPECT_EQ(d.header.tpo, S("1"));
    EXPECT_TRUE(d.messages.isEmpty());
    ASSERT_EQ(d.goods.size(), 2);
    EXPECT_EQ(amount(d.goods[0].payments, "T_TAMPROC"), expected("50.00"));
    EXPECT_EQ(amount(d.goods[0].payments, "T_IMPPOSHL"), expected("330.00"));
    EXPECT_EQ(amount(d.goods[0].payments, "T_NDS"), expected("20.00"));
    EXPECT_TRUE(d.goods[1].payments.isEmpty());
    EXPECT_EQ(*d.goods[1].statCost, dec("100.00"));
    EXPECT_TRUE(d.goods[1].transport.isEmpty());
    EXPECT_EQ(amount(d.payments.rouble, "R_TAMPROC"), expected("250.00"));
    EXPECT_EQ(amount(d.payments.rouble, "R_IMPPOSHL"), expected("330.00"));
    EXPECT_EQ(amount(d.payments.rouble, "R_AKCIZ"), expected("0.00"));
    EXPECT_EQ(amount(d.payments.rouble, "R_NDS"), expected("20.00"));
    EXPECT_EQ(amount(d.payments.rouble, "R_PENI"), expected("-"));
    EXPECT_EQ(d.payments.whoPaid, 0);
    EXPECT_EQ(d.payments.pp.number, S("17"));
    EXPECT_EQ(d.payments.pp.date, QDate(2024, 3, 1));

    // Paid by the client, or from the customs card (its order is the caller's to make).
    const struct {
        bool byClient, fromCard;
        int whoPaid;
    } choices[] = {{true, false, 1}, {false, true, 0}};
    for (const auto& c : choices) {
        const load::Declaration p = reader.readSingle(
            a, load::WriteOffChoice{S("17"), S("01.03.2024"), QString(), QString(), c.byClient, c.fromCard});
        EXPECT_EQ(p.payments.whoPaid, c.whoPaid);
        EXPECT_TRUE(p.payments.pp.number.isEmpty());
        EXPECT_FALSE(p.payments.pp.date.isValid());
    }

    // Without a dollar rate: said once for the order, not once per item.
    const load::Declaration noRate = reader.readSingle(S("10216100/150324/0003002"), fromOrder);
    EXPECT_EQ(
        noRate.messages,
        QStringList{S("Не найден курс доллара на дату ГТД. Статистическая стоимость будет равна \"0\"")});
    EXPECT_EQ(amount(noRate.payments.rouble, "R_TAMPROC"), expected("0.00"));
    // An order without a declared item leaves the kind as it is.
    EXPECT_TRUE(reader.readSingle(S("10216100/150324/0003003"), fromOrder).header.tpo.isNull());

    for (const char* missing : {"10216100/150324/0009999", "10216100/150324/", "1021610"}) {
        SCOPED_TRACE(missing);
        try {
            reader.readSingle(S(missing), fromOrder);
            ADD_FAILURE() << "no error";
        } catch (const load::LoadError& e) {
            EXPECT_EQ(e.message(), S("ТПО с номером \"") + S(missing) + S("\" нет в базе ТПО"));
        }
    }
}

// An order's rows are its whatever notation their number is written in ("7", " 7", "7.00",
// "007"), and never those of another order whose number only starts alike.
TEST_F(TpoReaderTest, RowsOfAnOrderAreFoundWhateverTheNotationOfItsNumber) {
    set.order(S("7"), QDate(2024, 3, 15), "им", "", S("ORG00001-A"))
        .organisation(S("ORG00001"), S("ООО \"Ромашка\""), S("7701234567"))
        .goods(S("7.00"), 1, S("8471300000"), "1000.00")
        .goods(S(" 7"), 2, S("8471300001"), "2000.00")
        .payment(S("007"), "4410", "500.00")
        .document(S("7.0"), S("Договор № Д-1 от 01.02.2024"));
    set.order(S("70"), QDate(2024, 3, 15), "им", "", S("ORG00001-A"))
        .goods(S("70"), 1, S("8471300002"), "3000.00")
        .payment(S("70"), "4410", "40.00")
        .document(S("70"), S("Договор № Д-2 от 01.02.2024"));
    const TpoReader reader = tpoT();
    const load::Declaration seven = read(reader, TpoForm::TpoT, "7");
    ASSERT_EQ(seven.goods.size(), 2);
    EXPECT_EQ(seven.goods[0].tnved, S("8471300000"));
    EXPECT_EQ(seven.goods[1].tnved, S("8471300001"));
    EXPECT_EQ(seven.contract.number, S("Д-1"));
    EXPECT_EQ(amount(seven.payments.rouble, "R_TAMPROC"), expected("500.00"));
    const load::Declaration seventy = read(reader, TpoForm::TpoT, "70");
    ASSERT_EQ(seventy.goods.size(), 1);
    EXPECT_EQ(seventy.contract.number, S("Д-2"));
    EXPECT_EQ(amount(seventy.payments.rouble, "R_TAMPROC"), expected("40.00"));
}

// The payer is the first organisation row whose key is the order's, blanks around either and
// case aside, or the same number in another notation: in the ТПО-Т form by COD, the payer code's
// first 8 characters; in the Paradox form by NUM_TPO, the order's number.
TEST_F(TpoReaderTest, ThePayerIsTheFirstRowItsKeyNames) {
    set.order(S("7"), QDate(2024, 3, 15), "им", "", S("ab1"))
        .goods(S("7"), 1, S("8471300000"), "1000.00")
        .document(S("7"), S("Договор № Д-1 от 01.02.2024"), S("Д-1"), QDate(2024, 2, 1));
    set.order(S("abc"), QDate(2024, 3, 15), "им", "", S("12"))
        .goods(S("abc"), 1, S("8471300000"), "1000.00")
        .document(S("abc"), S("Договор № Д-2 от 01.02.2024"), S("Д-2"), QDate(2024, 2, 1));
    for (const char* key : {"07", "AB1", " ab1", "ABC", "12.0", "7", "12", "abc"})
        set.organisation(S(key), S("О-") + S(key).trimmed(), S("77"));
    set.order(S("8"), QDate(2024, 3, 15), "им", "", S("NONE"))
        .goods(S("8"), 1, S("8471300000"), "1000.00")
        .document(S("8"), S("Договор № Д-3 от 01.02.2024"), S("Д-3"), QDate(2024, 2, 1));
    settings.writeBool(S("Decl"), S("SpravTPO"), true);
    const struct {
        TpoForm form;
        const char *order, *payer;
    } cases[] = {{TpoForm::TpoT, "7", "О-AB1"},      // by text, the first of two spellings
                 {TpoForm::TpoT, "abc", "О-12.0"},   // by value, before the same text later
                 {TpoForm::Paradox, "7", "О-07"},    // by value, before the same text later
                 {TpoForm::Paradox, "abc", "О-ABC"}, // by text, case aside
                 {TpoForm::TpoT, "8", nullptr},      {TpoForm::Paradox, "8", nullptr}};
    const TpoReader readers[] = {tpoT(), paradox()};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.form == TpoForm::TpoT ? "ТПО-Т " : "Paradox ") + c.order);
        const TpoReader& reader = readers[c.form == TpoForm::TpoT ? 0 : 1];
        if (!c.payer) {
            EXPECT_EQ(failure(reader, c.form, c.order), 88);
            continue;
        }
        EXPECT_EQ(read(reader, c.form, c.order).client.name, S(c.payer));
    }
}
