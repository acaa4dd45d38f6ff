// The reader of the Мирдекс newer layout on a folder the test writes itself, without the main
// database: the rates come from a table of the test, the payment classes from the reference
// tables it writes.

#include "MirdexFixture.h"

#include "import/framework/LoadErrors.h"
#include "import/framework/NsiTables.h"
#include "import/framework/PaymentClass.h"
#include "import/mirdex/MirdexNReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mirdextest;
using orv::Decimal;
using orv::load::AmountRow;
using orv::load::LoadError;
using orv::mirdex::MirdexNDatabase;
using orv::mirdex::MirdexNReader;
using orv::mirdex::MirdexReadRules;

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// "10130010/150304/000000n".
QString numberOf(int n) {
    return S("10130010/150304/") + QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'));
}

// An amount without trailing zeros.
QString plain(const Decimal& d) {
    QString t = d.toPlainString();
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    return t;
}
QString plain(const std::optional<Decimal>& d) {
    return d ? plain(*d) : S("null");
}
// A row as "FIELD=amount" in field order.
QString plain(const AmountRow& row) {
    QStringList parts;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        parts << it.key() + S("=") + plain(it.value());
    return parts.join(S(" "));
}

// One declaration with three goods, box B and box 47 in roubles, dollars and euros.
void fullDeclaration(MirdexFolder& folder, const QString& n) {
    folder.decl(n)
        .goods(n, 1, S("8458110000"), 1000)
        .goods(n, 2, S("8458120000"), 2000)
        .goods(n, 3, S("8458130000"), 3000);
    folder.box47(n, 1, S("10"), S("*"), 0, 100, S("643"))
        .box47(n, 1, S("20"), S(""), 10, 100, S("643"))
        .box47(n, 2, S("40"), S("*"), 0, 10, S("840"))
        .box47(n, 3, S("40"), S("*"), 0, 50, S("643"), S("УН"));
    folder.boxB(n, S("10"), 100, S("643"))
        .boxB(n, S("20"), 100, S("643"))
        .boxB(n, S("40"), 10, S("840"))
        .boxB(n, S("40"), 100, S("978"))
        .boxB(n, S("40"), 777, S("643"), {{S("IRET"), S("2")}});
    folder.add(S("Decl_DKD.db"), {{S("ND"), n}, {S("NGR"), S("18")}, {S("VIDTRANS"), S("31")}});
    folder.add(S("Decl_DKD.db"), {{S("ND"), n}, {S("NGR"), S("21")}, {S("VIDTRANS"), S("10")}});
}

class MirdexNReaderTest : public ::testing::Test {
protected:
    MirdexNReaderTest() : folder(dir.filePath(S("mirdex"))) {}

    void SetUp() override {
        const QString nsi = dir.filePath(S("NSI"));
        QDir().mkpath(nsi);
        orv::load::nsi::writeNsiTables(nsi);
        orv::load::setNsiFolder(nsi);
    }
    void TearDown() override { orv::load::resetPaymentClassCache(); }

    // The rouble price of a currency: dollars 30, euros 36; a rouble (or no code) 1. A code in
    // `missingRates` has none.
    Decimal price(const QString& code) const {
        if (missingRates.contains(code)) throw LoadError(S("Не найден курс валюты с кодом ") + code);
        if (code == S("840")) return Decimal::fromInt(30);
        if (code == S("978")) return Decimal::fromInt(36);
        return Decimal::fromInt(1);
    }
    orv::ulmex::RateFunction rates() {
        return [this](const QString& from, const QString& to, const QDate& date) {
            ++rateCalls;
            EXPECT_EQ(date, QDate(2004, 3, 15));
            return price(from).divided(price(to), 10);
        };
    }
    // Writes the folder and opens its tables (with the КТС tables).
    MirdexNReader open(const MirdexReadRules& rules = {}) {
        folder.write();
        tables.connect(folder.folder(), true);
        damage = tables.damageOf({orv::mirdex::MirdexTable::Decl, orv::mirdex::MirdexTable::Doblist,
                                  orv::mirdex::MirdexTable::Decl_GB, orv::mirdex::MirdexTable::Decl_G47});
        return MirdexNReader(tables, rates(), rules, &damage);
    }
    static QString errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const LoadError& e) {
            return e.message();
        }
        return S("(no error)");
    }

    QTemporaryDir dir;
    MirdexFolder folder;
    MirdexNDatabase tables;
    orv::load::DamagedSet damage;
    QStringList missingRates;
    int rateCalls = 0;
    const QDate date{2004, 3, 15};
};

} // namespace

TEST_F(MirdexNReaderTest, WholeDeclaration) {
    const QString n = numberOf(1);
    fullDeclaration(folder, n);
    const auto reader = open();
    const orv::load::Declaration d = reader.read(n, date);
    EXPECT_EQ(d.number, n);

    // The importer is the client; found clients are left as they are stored.
    EXPECT_EQ(d.client.inn, S("7701234567"));
    EXPECT_EQ(d.client.name, S("ООО \"Ромашка\""));
    EXPECT_EQ(d.client.address, S("101000, Москва, Москва, ул. Лесная, 5"));
    EXPECT_TRUE(d.client.notesWhenAdded.isEmpty());
    EXPECT_FALSE(d.client.okpo.has_value());
    EXPECT_FALSE(d.client.refreshStored);
    EXPECT_EQ(d.contract.number, S("Д-17/2004"));
    EXPECT_EQ(d.contract.date, QDate(2004, 1, 5));
    EXPECT_TRUE(d.contract.fillMissingDate);

    const auto& h = d.header;
    EXPECT_EQ(h.idGtd, n);
    EXPECT_TRUE(h.idUchCard.isEmpty());
    EXPECT_EQ(h.date, date);
    EXPECT_EQ(h.type, S("ИМ40"));
    EXPECT_EQ((QStringList{h.declarant.name, h.declarant.firstName, h.declarant.patronymic,
                           h.declarant.documentSeries, h.declarant.documentNumber}),
              (QStringList{S("Петров"), S("Пётр"), S("Ильич"), S("45 03"), S("123456")}));
    EXPECT_TRUE(h.declarant.attorneyNumber.isEmpty());
    EXPECT_FALSE(h.declarant.attorneyDate.isValid());
    EXPECT_TRUE(h.aktNumber.isEmpty());
    EXPECT_TRUE(h.tpo.isNull());

    // Box B, paid by the client: the row of IRET 2 left out, dollars and euros (100 × 36 ÷ 30)
    // in dollars.
    EXPECT_EQ(d.payments.whoPaid, 1);
    EXPECT_EQ(plain(d.payments.rouble), S("R_IMPPOSHL=100 R_TAMPROC=100"));
    EXPECT_EQ(plain(d.payments.currency), S("V_NDS=130"));

    // Goods: the fee of item 1 spread over the three, the duty in roubles, dollar VAT at the
    // declaration's rate (box 23), own-method VAT carried into T_NDS with its flag.
    ASSERT_EQ(d.goods.size(), 3);
    const struct {
        const char* name;
        const char* tnved;
        const char* custCost;
        const char* payments;
    } goods[] = {
        {"Товар №1", "8458110000", "1000", "T_IMPPOSHL=100 T_TAMPROC=33.33"},
        {"Товар №2", "8458120000", "2000", "T_NDS=300 T_TAMPROC=33.33"},
        {"Товар №3", "8458130000", "3000", "T_NDS=50 T_NDS_U=1 T_TAMPROC=33.34 U_T_NDS=50"},
    };
    for (int i = 0; i < 3; ++i) {
        const auto& g = d.goods.at(i);
        EXPECT_EQ(g.number, i + 1);
        EXPECT_EQ(g.name, S(goods[i].name)) << i;
        EXPECT_EQ(g.tnved, S(goods[i].tnved)) << i;
        EXPECT_EQ(plain(g.custCost), S(goods[i].custCost)) << i;
        EXPECT_EQ(plain(g.statCost), S(goods[i].custCost)) << i;
        EXPECT_EQ(plain(g.netto), S("12.5")) << i;
        EXPECT_EQ(g.transport, S("31")) << i;
        EXPECT_EQ(plain(g.payments), S(goods[i].payments)) << i;
    }

    // 100 + 100 + 10 × 30 + 100 × 36; 100 + 100 + 10 × 30 + 50.
    ASSERT_TRUE(d.sums.has_value());
    EXPECT_EQ(plain(d.sums->gbSum), S("4100"));
    EXPECT_EQ(plain(d.sums->g47Sum), S("550"));
    EXPECT_TRUE(d.sumsError.isEmpty());
    EXPECT_FALSE(d.kts.has_value());
    EXPECT_TRUE(d.messages.isEmpty()) << d.messages.join(S("\n")).toStdString();
    EXPECT_TRUE(d.goodsFailureNamed);

    // The body alone: no client, contract or header, the same payments, goods and sums.
    const orv::load::Declaration body = reader.read(n, date, {.bodyOnly = true});
    EXPECT_TRUE(body.client.name.isNull());
    EXPECT_TRUE(body.contract.number.isNull());
    EXPECT_TRUE(body.header.idGtd.isNull());
    EXPECT_EQ(plain(body.payments.currency), S("V_NDS=130"));
    EXPECT_EQ(body.goods.size(), 3);
    EXPECT_EQ(plain(body.sums->gbSum), S("4100"));
}

// The client, contract, type and act as the fields the table has and the settings say.
TEST_F(MirdexNReaderTest, ClientContractTypeAndAct) {
    const QString imp = numberOf(1), exp = numberOf(2), g44 = numberOf(3);
    const QString longName = S("Общество с ограниченной ответственностью ") + QString(100, QChar(0x0416));
    folder.decl(imp, {{S("G082"), longName}, {S("G083street"), QString(90, QChar(0x0423))}});
    // An export: the sender is the client, without an INN; no goods, so the type takes G012.
    folder.decl(exp, {{S("G011"), S("ЭК")}, {S("G012"), S("10")}});
    folder.decl(g44, {{S("G084C"), S("1000000002")}});
    folder.add(S("Factura.db"), {{S("ND"), imp}, {S("NAKT"), S("")}});
    folder.add(S("Factura.db"), {{S("ND"), imp}, {S("NAKT"), S("А-7")}, {S("DAKT"), QDate(2004, 3, 17)}});
    folder.add(S("Decl_G44.db"), {{S("ND"), g44}, {S("G441"), S("01011")}, {S("G442"), S("Инвойс 5")}});
    folder.add(
        S("Decl_G44.db"),
        {{S("ND"), g44}, {S("G441"), S("02017")}, {S("G442"), S("Д-44/1")}, {S("G443"), QDate(2003, 12, 1)}});
    auto reader = open();

    const auto i = reader.read(imp, date);
    EXPECT_EQ(i.client.name, longName.left(80));
    EXPECT_EQ(i.client.address->size(), 100);
    EXPECT_EQ(i.client.notesWhenAdded,
              (QStringList{S("ГТД № ") + imp + S(": Поле \"Название организации\" обрезано до 80 символов"),
                           S("ГТД № ") + imp + S(": Поле \"Адрес организации\" обрезано до 100 символов")}));
    // The act of the first invoice that has one.
    EXPECT_EQ(i.header.aktNumber, S("А-7"));
    EXPECT_EQ(i.header.aktDate, QDate(2004, 3, 17));

    const auto e = reader.read(exp, date);
    EXPECT_FALSE(e.client.inn.has_value());
    EXPECT_EQ(e.client.name, S("Shipper GmbH"));
    EXPECT_EQ(e.client.address, S(", , Hamburg, "));
    EXPECT_EQ(e.header.type, S("ЭК10"));

    // The contract from box 44 by its document kind; none of that kind: no number, so the store
    // draws one.
    const MirdexReadRules box44{true, S("02017")};
    auto byBox44 = MirdexNReader(tables, rates(), box44, &damage);
    const auto c = byBox44.read(g44, date);
    EXPECT_EQ(c.contract.number, S("Д-44/1"));
    EXPECT_EQ(c.contract.date, QDate(2003, 12, 1));
    const auto none = byBox44.read(imp, date);
    EXPECT_TRUE(none.contract.number.isEmpty());
    EXPECT_FALSE(none.contract.date.isValid());
}

TEST_F(MirdexNReaderTest, OptionalFieldsOfTheDeclarationTable) {
    folder.dropField(S("Decl.db"), S("G083post"));
    folder.addField(S("Decl.db"), {S("G083"), orv::ParadoxFieldType::Alpha, 100});
    folder.addField(S("Decl.db"), {S("NAKT"), orv::ParadoxFieldType::Alpha, 20});
    folder.addField(S("Decl.db"), {S("DAKT"), orv::ParadoxFieldType::Date, 0});
    const QString n = numberOf(1), m = numberOf(2);
    folder.decl(
        n, {{S("G083"), S("Москва, Лесная 5")}, {S("NAKT"), S("А-15")}, {S("DAKT"), QDate(2004, 3, 16)}});
    folder.decl(m);
    folder.add(S("Factura.db"), {{S("ND"), n}, {S("NAKT"), S("не тот")}});
    const auto reader = open();
    const auto d = reader.read(n, date);
    EXPECT_EQ(d.client.address, S("Москва, Лесная 5"));
    EXPECT_EQ(d.header.aktNumber, S("А-15"));
    EXPECT_EQ(d.header.aktDate, QDate(2004, 3, 16));
    // An address field left empty is no address.
    const auto e = reader.read(m, date);
    EXPECT_FALSE(e.client.address.has_value());
    EXPECT_TRUE(e.header.aktNumber.isEmpty());
}

// What stops a declaration from being read, with the message the list shows.
TEST_F(MirdexNReaderTest, DeclarationsThatCannotBeRead) {
    const QString noCode = numberOf(1), unknownB = numberOf(2), unknown47 = numberOf(3),
                  damaged = numberOf(4);
    folder.decl(noCode).goods(noCode, 1, S("8458110000"), 100).goods(noCode, 2, S(""), 100);
    folder.decl(unknownB).boxB(unknownB, S("9999"), 1, S("643"));
    folder.decl(unknown47)
        .goods(unknown47, 1, S("8458110000"), 100)
        .box47(unknown47, 1, S("9999"), S("*"), 0, 1, S("643"));
    folder.decl(damaged).goods(S("10130010П150304/0000004"), 1, S("8458110000"), 100);
    const auto reader = open();
    const struct {
        QString number;
        QString message;
    } cases[] = {
        {noCode,
         S("Ошибка загрузки товара №2(таблица Doblist.db, запись 2, поле G33: Отсутствует код ТНВЭД)")},
        {unknownB, S("таблица Decl_GB.db, запись 1, поле GB1: Обнаружен неизвестный код платежа (9999)")},
        {unknown47, S("Ошибка загрузки товара №1(таблица Decl_G47.db, запись 1, поле G471: Обнаружен "
                      "неизвестный код платежа (9999))")},
        {damaged, S("Набор таблиц поврежден: таблица Doblist.db, запись 4, поле ND не читается")},
        {numberOf(9), S("ГТД №") + numberOf(9) + S(" не найдена")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { reader.read(c.number, date); }), c.message) << c.number.toStdString();
        EXPECT_EQ(errorOf([&] { reader.read(c.number, date, {.bodyOnly = true}); }), c.message)
            << c.number.toStdString();
    }
    EXPECT_THROW(reader.read(numberOf(9), date), orv::mirdex::DeclarationNotFound);
}

// The tables are read a part at a time: a declaration whose rows lie apart in tables of many
// blocks reads whole, with its records named as the files number them, and damage met far into a
// table (a record repeating one read parts before, a line of goods not there, a key that cannot
// be read) is found as in a table held whole.
TEST_F(MirdexNReaderTest, RowsApartInTablesOfManyParts) {
    const QString n = numberOf(1), many = numberOf(2);
    folder.decl(n).decl(many);
    folder.goods(n, 1, S("8458110000"), 1000).box47(n, 1, S("20"), S("*"), 0, 100, S("643"));
    // Seven hundred goods of another declaration between them.
    for (int g = 1; g <= 700; ++g)
        folder.goods(many, g, S("8458120000"), 10).box47(many, g, S("20"), S("*"), 0, 1, S("643"));
    folder.goods(n, 2, S("8458130000"), 2000).box47(n, 2, S("40"), S("*"), 0, 50, S("643"));
    folder.boxB(n, S("10"), 100, S("643"));
    folder.box47(many, 1, S("20"), S("*"), 0, 1, S("643"))
        .box47(many, 701, S("20"), S("*"), 0, 1, S("643"))
        .goods(S("1013001/150304/0000009"), 1, S("8458110000"), 1);
    const auto reader = open();

    const auto d = reader.read(n, date);
    ASSERT_EQ(d.goods.size(), 2);
    const struct {
        qint64 number;
        const char* source;
        const char* payments;
    } goods[] = {
        {1, "таблица Doblist.db, запись 1, поле G32", "T_IMPPOSHL=100"},
        {2, "таблица Doblist.db, запись 702, поле G32", "T_NDS=50"},
    };
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(d.goods.at(i).number, goods[i].number);
        EXPECT_EQ(d.goods.at(i).source, S(goods[i].source));
        EXPECT_EQ(plain(d.goods.at(i).payments), S(goods[i].payments)) << i;
    }
    ASSERT_TRUE(d.sums.has_value());
    EXPECT_EQ(plain(d.sums->gbSum), S("100"));
    EXPECT_EQ(plain(d.sums->g47Sum), S("150"));

    // Every damage of the set, in the order it is told.
    EXPECT_EQ(damage.leftOut({}),
              (QStringList{S("Строка не загружена: таблица Doblist.db, запись 703, поле ND не читается"),
                           S("Строка не загружена: таблица Decl_G47.db, запись 704, поле G32: нет товара с "
                             "таким номером"),
                           S("Строка не загружена: таблица Decl_G47.db, записи 2 и 703 совпадают во всех "
                             "полях")}));
    EXPECT_EQ(
        errorOf([&] { reader.read(many, date); }),
        S("Набор таблиц поврежден: таблица Decl_G47.db, запись 704, поле G32: нет товара с таким номером"));
}

// Another program rewrites a table in place, or cuts it short, once the set was read: the
// declarations read afterwards are as the set was when it was read, their rows where they lay
// then.
TEST_F(MirdexNReaderTest, TableRewrittenAfterTheSetWasReadLeavesTheDeclarationsAsRead) {
    // Enough goods that the file is more than one read of it.
    constexpr int kMany = 1000;
    const QString n = numberOf(1), many = numberOf(2);
    folder.decl(n).decl(many).goods(n, 1, S("8458110000"), 1000);
    for (int g = 1; g <= kMany; ++g)
        folder.goods(many, g, S("8458120000"), 10);

    // The same goods in another order and with other values, written over the file.
    QTemporaryDir otherDir;
    MirdexFolder other(otherDir.filePath(S("mirdex")));
    other.decl(n).decl(many);
    for (int g = 1; g <= kMany; ++g)
        other.goods(many, g, S("8458120000"), 20);
    other.goods(n, 1, S("8458110000"), 2000);
    other.write();
    const QByteArray rewritten = [&] {
        QFile source(QDir(other.folder()).filePath(S("Doblist.db")));
        return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    }();
    ASSERT_FALSE(rewritten.isEmpty());
    const struct {
        const char* title;
        bool cut; // cut short to a block, not rewritten
    } cases[] = {{"rewritten in place", false}, {"cut short", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        folder.write();
        const auto reader = open();
        QFile target(QDir(folder.folder()).filePath(S("Doblist.db")));
        ASSERT_TRUE(target.open(QIODevice::ReadWrite));
        if (c.cut) {
            ASSERT_TRUE(target.resize(4096));
        } else {
            ASSERT_EQ(target.write(rewritten), rewritten.size());
        }
        target.close();
        const auto first = reader.read(n, date);
        ASSERT_EQ(first.goods.size(), 1);
        EXPECT_EQ(plain(first.goods.at(0).custCost), S("1000"));
        const auto second = reader.read(many, date);
        ASSERT_EQ(second.goods.size(), kMany);
        EXPECT_EQ(plain(second.goods.at(kMany - 1).custCost), S("10"));
    }
}

// A rate that cannot be found leaves the sums out with the reason; the declaration still reads.
TEST_F(MirdexNReaderTest, SumsWithoutARateAreLeftOutWithTheReason) {
    const QString n = numberOf(1);
    folder.decl(n).goods(n, 1, S("8458110000"), 100).box47(n, 1, S("20"), S("*"), 0, 5, S("978"));
    missingRates << S("978");
    const auto d = open().read(n, date);
    EXPECT_FALSE(d.sums.has_value());
    EXPECT_EQ(d.sumsError, S("Не найден курс валюты с кодом 978"));
    // The goods amount is at the declaration's rate, which needs no rate look-up.
    ASSERT_EQ(d.goods.size(), 1);
    EXPECT_EQ(plain(d.goods.first().payments), S("T_IMPPOSHL=150"));
}

TEST_F(MirdexNReaderTest, LatestKtsAsAnAdjustment) {
    const QString n = numberOf(1), plainDecl = numberOf(2), noNumber = numberOf(3);
    folder.decl(n).decl(plainDecl).decl(noNumber);
    // An earlier КТС (1) and the latest (2): only the latest counts.
    folder.kts(n, 1).kts(n, 2);
    folder.ktsGoods(n, 1, 1, 9999, 9999, 1);
    for (int g = 1; g <= 3; ++g)
        folder.ktsGoods(n, 2, g, 1100 * g, 1200 * g, 13 * g);
    folder.kts47(n, 1, 1, S("20"), S("*"), 0, 9999, S("643"));
    folder.kts47(n, 2, 1, S("10"), S("*"), 0, 10, S("643"));
    folder.kts47(n, 2, 1, S("20"), S("*"), 0, 80, S("643"));
    folder.kts47(n, 2, 2, S("40"), S("*"), 0, 450, S("643"), S("УР"));
    folder.kts47(n, 2, 2, S("50"), S("*"), 0, 6, S("643"));
    folder.kts47(n, 2, 3, S("40"), S("*"), 0, 2, S("840"));
    folder.kts(noNumber, 1)
        .add(S("Kts_Dob.db"), {{S("ND"), noNumber}, {S("NPP"), qint64(1)}, {S("G45"), 5.0}});
    const auto reader = open();

    const orv::mirdex::MirdexReadOptions withKts{.withKts = true};
    const auto d = reader.read(n, date, withKts);
    EXPECT_EQ(d.ktsSheet, S("2"));
    EXPECT_TRUE(d.ktsError.isEmpty());
    EXPECT_FALSE(reader.read(plainDecl, date, withKts).kts.has_value());
    // Not asked for, the КТС is not read.
    EXPECT_FALSE(reader.read(n, date).kts.has_value());
    EXPECT_EQ(MirdexNReader::ktsMark(S("2")), S("МД2"));
    EXPECT_EQ(MirdexNReader::ktsMark(S("1234567")), S("МД123456"));

    ASSERT_TRUE(d.kts.has_value());
    const orv::load::KtsAdjustment& kts = *d.kts;
    EXPECT_EQ(kts.mark, S("МД2"));
    ASSERT_EQ(kts.goods.size(), 3);
    const struct {
        const char* custCost;
        const char* statCost;
        const char* netto;
        const char* added;
    } goods[] = {
        // The fee of 10 spread; the duty.
        {"1100", "1200", "13", "T_IMPPOSHL=80 T_TAMPROC=3.33"},
        // "УР" VAT with its flag; the penalty adds nothing.
        {"2200", "2400", "26", "T_NDS=450 T_NDS_U=1 T_TAMPROC=3.33"},
        // Dollar VAT at the declaration's rate.
        {"3300", "3600", "39", "T_NDS=60 T_TAMPROC=3.34"},
    };
    for (int i = 0; i < 3; ++i) {
        const auto& g = kts.goods.at(i);
        EXPECT_EQ(g.number, i + 1);
        EXPECT_EQ(plain(g.custCost), S(goods[i].custCost)) << i;
        EXPECT_EQ(plain(g.statCost), S(goods[i].statCost)) << i;
        EXPECT_EQ(plain(g.netto), S(goods[i].netto)) << i;
        EXPECT_EQ(plain(g.added), S(goods[i].added)) << i;
    }
    // The КТС alone reads the same.
    const auto alone = reader.read(n, date, {.ktsOnly = true});
    ASSERT_TRUE(alone.kts.has_value());
    EXPECT_EQ(alone.kts->goods.size(), 3);
    EXPECT_TRUE(alone.goods.isEmpty());

    // A КТС that cannot be read loses the КТС alone: the declaration is read, the reason kept
    // and the sheet's mark known (so that an applied sheet is still told as such).
    const auto broken = reader.read(noNumber, date, withKts);
    EXPECT_EQ(broken.ktsError, S("ГТД №") + noNumber + S(" (или товары по ней) не найдена в БД Ливорта..."));
    ASSERT_TRUE(broken.kts.has_value());
    EXPECT_EQ(broken.kts->mark, S("МД1"));
    EXPECT_TRUE(broken.kts->goods.isEmpty());
    EXPECT_EQ(broken.header.idGtd, noNumber);
    EXPECT_TRUE(broken.sums.has_value());
    EXPECT_EQ(reader.read(noNumber, date, {.ktsOnly = true}).ktsError, broken.ktsError);
    // The КТС alone of a number Decl.db does not hold is none, and no error.
    const auto missing = reader.read(numberOf(9), date, {.ktsOnly = true});
    EXPECT_FALSE(missing.kts.has_value());
    EXPECT_TRUE(missing.ktsError.isEmpty());

    // Without the КТС tables there is no sheet.
    tables.closeKts();
    EXPECT_FALSE(reader.read(n, date, withKts).kts.has_value());
}
