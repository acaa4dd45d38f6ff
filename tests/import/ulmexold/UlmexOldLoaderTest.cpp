// The older ULMEX layout loaded against an embedded database: a table set written by the test
// (cp866 dBASE files), the reference tables of payment codes, the data module's payment and
// goods datasets, and the protocol rows each load gathers.

#include "import/ulmexold/UlmexOldLoader.h"
#include "app/dm/TDM.h"
#include "import/framework/DmLinks.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadInterfaces.h"
#include "import/framework/NsiTables.h"
#include "import/framework/OldLayoutTables.h"
#include "import/framework/PaymentClass.h"
#include "import/ulmexold/UlmexOldKts.h"
#include "platform/data/Dataset.h"
#include "platform/dbf/DbfWriter.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"
#include "support/import/RecordingLoadUi.h"

#include "UlmexOldFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::ulmexold;

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}
Decimal dec(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

// Numbers compare by value ("300" and "300.00" alike), other texts as they are.
QString norm(const QString& text) {
    bool ok = false;
    text.toDouble(&ok);
    return ok ? Decimal::parse(text).rounded(2).toPlainString() : text;
}

using orv::test::ProtocolRow;
using RecordingUi = orv::test::RecordingLoadUi;

using ulmexoldtest::Decl;
using ulmexoldtest::importHead;
using ulmexoldtest::OldSet;

class UlmexOldTest : public ::testing::Test {
protected:
    UlmexOldTest()
        : settings(dir.filePath(S("ORV.ini"))), set(dir.filePath(S("set"))), tables(settings),
          dm(db.attachment(), settings),
          loader(UlmexOldContext{load::mainDataOf(dm), &tables, &settings, &ui, &ui, &ui,
                                 [] { return QDate(2002, 3, 20); }}) {}

    void SetUp() override {
        const QString nsi = dir.filePath(S("NSI"));
        QDir().mkpath(nsi);
        load::nsi::writeNsiTables(nsi);
        load::setNsiFolder(nsi);
        auto& a = db.attachment();
        a.exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2002-01-01', '840', 30, 1)"));
        a.exec(S("UPDATE OR INSERT INTO BLANK_TYPES (ID_BLANK, BLANK_NAME) VALUES (0, 'ТД1') MATCHING "
                 "(ID_BLANK)"));
        a.exec(S("UPDATE OR INSERT INTO BLANK_TYPES (ID_BLANK, BLANK_NAME) VALUES (1, 'ТД2') MATCHING "
                 "(ID_BLANK)"));
        settings.writeString(S("Decl"), S("ULMEX"), set.folder());
        settings.writeString(S("Settings"), S("License"), S("0123/00"));
    }
    int count(const QString& sql, const fb::Params& p = {}) { return db.attachment().scalar(sql, p).toInt(); }
    QString goodsField(const QString& number, int goods, const char* f) {
        const auto v = db.attachment().scalar(S("SELECT ") + QString::fromLatin1(f) +
                                                  S(" FROM GTD_TOV WHERE ID_GTD = :ID AND ID_TOV = :T"),
                                              {{S("ID"), number}, {S("T"), goods}});
        return v.isNull() ? QString() : norm(v.toString());
    }
    QString payField(const QString& view, const QString& number, const char* f) {
        const auto v = db.attachment().scalar(S("SELECT ") + QString::fromLatin1(f) + S(" FROM ") + view +
                                                  S(" WHERE ID_GTD = :ID"),
                                              {{S("ID"), number}});
        return v.isNull() ? QString() : norm(v.toString());
    }

    QTemporaryDir dir;
    test::TestDatabase db;
    SettingsIni settings;
    struct Folder {
        OldSet files;
        QString path;
        explicit Folder(const QString& p) : files(p), path(p) {}
        QString folder() const { return path; }
    } set;
    load::OldLayoutTables tables;
    dm::TDM dm;
    RecordingUi ui;
    UlmexOldLoader loader;
};

const Decl A{S("0000001")};

// A whole declaration: sums, box B, goods with their box 47 rows, the customs fee from the
// first goods' percentage on every goods, blanks, protocol rows of recorded problems.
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

TEST(ContractText, NumberAndDateOfBox14) {
    const struct {
        const char* text;
        const char* number;
        QDate date;
    } cases[] = {
        {"123/45 от 01.02.03", "123/45", QDate(2003, 2, 1)},
        {"123/45 от 01.02.95", "123/45", QDate(1995, 2, 1)},
        {"123/45 ОТ 01.02.2001", "123/45", QDate(2001, 2, 1)},
        {"123/45", "123/45", QDate()},
        {"123/45 от", "123/45", QDate()},
        {"123/45 от 31.02.03", "123/45", QDate()},
        {"123/45 N 01.02.03", "123/45", QDate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ContractText t = ParseContractText(S(c.text));
        EXPECT_EQ(t.number, S(c.number));
        EXPECT_EQ(t.date, c.date);
    }
}

TEST_F(UlmexOldTest, BatchLoadsAWholeDeclarationAndRecordsItsProblems) {
    writeWholeDeclaration(set.files);
    db.attachment().exec(S("INSERT INTO BLANKS (NUM_BLANK, ID_BLANK) VALUES ('1234567', 0)"));
    db.attachment().exec(S("INSERT INTO BLANKS (NUM_BLANK, ID_BLANK) VALUES ('7654321', 1)"));
    db.attachment().exec(S("INSERT INTO BLANKS (NUM_BLANK, ID_BLANK) VALUES ('7654322', 1)"));
    set.files.write();

    EXPECT_EQ(loader.LoadUlmexOldBatch(), 1);
    const QString n = A.number();
    ASSERT_EQ(ui.informed.size(), 1);
    EXPECT_TRUE(ui.informed[0].startsWith(S("Успешно загружено 1 ГТД из 1.")))
        << ui.informed[0].toStdString();

    // Organisation from box 8, the contract of box 14 with its date, a card, the header.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '7701234567' AND NAME_ORGANIZ = 'ООО "
                      "\"Ромашка\"' AND OKPO = '12345678'")),
              1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR WHERE NUM_DOG = '123/45' AND DOG_DATE = '2003-02-01' AND "
                      "STATE = '02'")),
              1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
                      "WHERE G.ID_GTD = :N AND G.GTD_TYPE = 'ИМ40' AND G.DECL_FIO = 'Петров' AND G.GTD_DATE "
                      "= '2002-03-15' "
                      "AND G.GBSUM = 1500 AND G.G47SUM = 2500"),
                    {{S("N"), n}}),
              1);

    // Box B: the customs fee in roubles, the dollar duty, VAT with an empty currency in roubles;
    // the client pays in a batch.
    EXPECT_EQ(payField(S("VIEW_PAY_RUB"), n, "R_TAMPROC"), norm(S("300.00")));
    EXPECT_EQ(payField(S("VIEW_PAY_RUB"), n, "R_NDS"), norm(S("50.00")));
    EXPECT_EQ(payField(S("VIEW_PAY_RUB"), n, "R_WHOPAID"), norm(S("1")));
    EXPECT_EQ(payField(S("VIEW_PAY_VAL"), n, "V_IMPPOSHL"),
              QString()); // no application: the currency row is dropped
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM VIEW_PAY_VAL WHERE ID_GTD = :N"), {{S("N"), n}}), 0);

    // Goods: the fee of 0.1 % on each customs value (goods 2 on the declaration's total in
    // roubles), own payments with their methods, transport from box 25 as box 26 says "00".
    const struct {
        int goods;
        const char* field;
        const char* value;
    } goods[] = {
        {1, "T_TAMPROC", "30.00"}, {1, "T_IMPPOSHL", "150.00"}, {1, "T_IMPPOSHL_U", "1"},
        {1, "T_NDS", "200.00"},    {1, "T_NDS_U", "1"},         {1, "T_TNVED", "8458110000"},
        {1, "T_TRANSPORT", "30"},  {1, "T_STATCOST", "10.00"},  {2, "T_TAMPROC", "60.00"},
        {2, "T_AKCIZ", "40.00"},   {2, "T_AKCIZ_U", ""},        {3, "T_TAMPROC", "7.00"},
        {3, "T_DOP3", "5.00"},     {3, "T_TNVED", ""},
    };
    for (const auto& g : goods) {
        SCOPED_TRACE(std::string(g.field) + " of goods " + std::to_string(g.goods));
        EXPECT_EQ(goodsField(n, g.goods, g.field), norm(S(g.value)));
    }

    // Blanks of the first goods of each sheet: goods 1 and 2, not 3.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM BLANKS WHERE ID_GTD = :N"), {{S("N"), n}}), 2);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM BLANKS WHERE NUM_BLANK = '7654322' AND ID_GTD IS NULL")), 1);

    const QList<std::pair<int, int>> expected{{110, 0}, {112, 0}, {122, 1}, {120, 2}, {150, 3}, {1000, 0}};
    EXPECT_EQ(ui.codes(n), expected);
}

TEST_F(UlmexOldTest, BlanksOfTheFirstGoodsOfEachSheet) {
    const Decl b{S("0000002")};
    set.files.head(b, importHead("7701", S("Лютик")));
    for (int g = 1; g <= 8; ++g)
        set.files.goods(b, g, S("8458110000"), "100.00", S("B%1").arg(g));
    set.files.write();
    EXPECT_EQ(loader.LoadUlmexOldBatch(), 1);
    // No blank is free: each goods that writes one off records its miss.
    QList<int> blankGoods;
    for (const auto& [code, goods] : ui.codes(b.number()))
        if (code == 900 || code == 901) blankGoods << goods;
    EXPECT_EQ(blankGoods, QList<int>({1, 2, 5, 8}));
}

// The blank a goods line opens is written off before the line's own problems are recorded; the
// same folder loaded again fails each declaration at its header, before anything of its body is
// read or written off.
TEST_F(UlmexOldTest, BlanksStandBeforeTheirGoodsLineAndATakenNumberStopsAtTheHeader) {
    writeWholeDeclaration(set.files);
    set.files.write();
    const QString n = A.number();
    EXPECT_EQ(loader.LoadUlmexOldBatch(), 1);
    EXPECT_EQ(ui.codes(n),
              (QList<std::pair<int, int>>{
                  {110, 0}, {112, 0}, {900, 1}, {122, 1}, {901, 2}, {120, 2}, {150, 3}, {1000, 0}}));

    EXPECT_EQ(loader.LoadUlmexOldBatch(), 0);
    ASSERT_EQ(ui.codes(n), (QList<std::pair<int, int>>{{load::UnexpectedErrorCode, 0}}));
    const QString failure = ui.protocols.last().first().text;
    EXPECT_TRUE(failure.startsWith(S("Фаза: создание заголовка ГТД. "))) << failure.toStdString();
}

// A row whose key is damaged refuses, whole, each declaration it may belong to, naming its table,
// record and field; a row whose well-formed key is no declaration's is named as left out; a
// header whose number is malformed is refused, never loaded under it. A serial may begin with a
// Latin letter.
TEST_F(UlmexOldTest, DamagedKeysRefuseTheDeclarationsTheyMayBelongTo) {
    const auto damaged = [](const char* table, int record, const char* field) {
        return S("Набор таблиц поврежден: таблица %1, запись %2, поле %3 не читается")
            .arg(S(table))
            .arg(record)
            .arg(S(field));
    };
    const auto orphan = [](const char* table, int record, const char* field, const char* key) {
        return S("Строка не загружена: таблица %1, запись %2, поле %3: нет декларации с таким ключом (%4)")
            .arg(S(table))
            .arg(record)
            .arg(S(field), S(key));
    };
    const struct {
        const char* what;
        Decl a, b;
        std::function<void(OldSet&, const Decl&)> damage; // of declaration a
        QString refusalOfA, refusalOfB;                   // empty: loads
        QString leftOut;                                  // the protocol's line of a row left out
    } cases[] = {
        {"goods row with a garbled office",
         Decl{S("0000011")},
         Decl{S("0000012")},
         [](OldSet& s, const Decl& a) {
             s.goods(Decl{a.g073, a.g072, S("1013О010")}, 2, S("8458110000"), "50.00");
         },
         damaged("Dcltovar.Dbf", 3, "G071"),
         {},
         {}},
        {"payment row whose serial names no declaration",
         Decl{S("0000021")},
         Decl{S("0000022")},
         [](OldSet& s, const Decl& a) {
             s.boxB(Decl{S("0000029"), a.g072, a.g071}, 1, "10", "300.00", "643");
         },
         {},
         {},
         orphan("Dclplatv.Dbf", 1, "G071+G072+G073", "10130010/150302/0000029")},
        {"box 47 row without its date",
         Decl{S("0000031")},
         Decl{S("0000032")},
         [](OldSet& s, const Decl& a) {
             s.box47(Decl{a.g073, QDate(), a.g071}, 1, "20", "15.00");
         },
         damaged("Dclplatr.Dbf", 1, "G072"),
         {},
         {}},
        {"header with a garbled serial",
         Decl{S("00*0041")},
         Decl{S("0000042")},
         [](OldSet&, const Decl&) {},
         damaged("Dclhead.dbf", 1, "G073"),
         {},
         {}},
        {"serial marked with a letter",
         Decl{S("K000051")},
         Decl{S("0000052")},
         [](OldSet&, const Decl&) {},
         {},
         {},
         {}},
    };
    int loadedBefore = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OldSet s(set.folder());
        s.head(c.a, importHead("7701", S("Ромашка")))
            .goods(c.a, 1, S("8458110000"), "100.00")
            .head(c.b, importHead("7702", S("Лютик")))
            .goods(c.b, 1, S("8458110000"), "100.00");
        c.damage(s, c.a);
        s.write(false);
        const int expected = int(c.refusalOfA.isEmpty()) + int(c.refusalOfB.isEmpty());
        EXPECT_EQ(loader.LoadUlmexOldBatch(), expected);
        for (const auto& [decl, refusal] : {std::pair{c.a, c.refusalOfA}, std::pair{c.b, c.refusalOfB}}) {
            const QString n = decl.number();
            if (refusal.isEmpty()) {
                EXPECT_EQ(ui.codes(n), (QList<std::pair<int, int>>{{1000, 0}})) << n.toStdString();
                EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :N"), {{S("N"), n}}), 1);
                continue;
            }
            EXPECT_EQ(ui.codes(n), (QList<std::pair<int, int>>{{load::UnexpectedErrorCode, 0}}))
                << n.toStdString();
            EXPECT_TRUE(ui.text(n, load::UnexpectedErrorCode).endsWith(refusal))
                << ui.text(n, load::UnexpectedErrorCode).toStdString();
            EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :N"), {{S("N"), n}}), 0);
        }
        EXPECT_EQ(ui.text(QString(), load::UnexpectedErrorCode), c.leftOut);
        loadedBefore += expected;
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), loadedBefore);
    }
}

// Each step of writing a declaration fails under its own phase.
TEST_F(UlmexOldTest, EachWriteStepFailsUnderItsOwnPhase) {
    auto& a = db.attachment();
    const auto ddl = [&a](const QString& sql) {
        auto tx = a.begin();
        a.executeImmediate(tx, sql);
        tx.commit();
    };
    ddl(S("CREATE EXCEPTION E_TEST_STEP 'Шаг не допущен'"));
    const struct {
        const char* table;
        const char* phase;
    } cases[] = {
        {"ORGANIZ", "Фаза: загрузка организации. "},      {"DOGOVOR", "Фаза: загрузка договора. "},
        {"UCHCARD", "Фаза: создание учетной карточки. "}, {"GTD", "Фаза: создание заголовка ГТД. "},
        {"PAY_RUBLE", "Фаза: загрузка графы В. "},        {"GTD_TOV", "Фаза: загрузка товаров. "},
    };
    writeWholeDeclaration(set.files);
    set.files.write();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        ddl(S("CREATE TRIGGER T_TEST_STEP FOR ") + S(c.table) +
            S(" ACTIVE BEFORE INSERT POSITION 10 AS BEGIN EXCEPTION E_TEST_STEP; END"));
        EXPECT_EQ(loader.LoadUlmexOldBatch(), 0);
        ddl(S("DROP TRIGGER T_TEST_STEP"));
        ASSERT_FALSE(ui.protocols.isEmpty());
        const auto& rows = ui.protocols.last();
        const auto failed = std::find_if(rows.begin(), rows.end(), [](const ProtocolRow& r) {
            return r.code == load::UnexpectedErrorCode;
        });
        ASSERT_NE(failed, rows.end());
        EXPECT_TRUE(failed->text.startsWith(S(c.phase)) && failed->text.contains(S("Шаг не допущен")))
            << failed->text.toStdString();
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 0);
    }
}

// After a batch the organisation list is read again with the organisation that was current
// still current.
TEST_F(UlmexOldTest, BatchLeavesTheCurrentOrganisationWhereItWas) {
    db.attachment().exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (501, 'Берёза')"));
    db.attachment().exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (502, 'Яблоня')"));
    dm.qOrganiz->open();
    ASSERT_TRUE(dm.qOrganiz->locate(S("ID_ORGANIZ"), 502));
    set.files.head(A, importHead("7701", S("Ромашка"))).goods(A, 1, S("8458110000"), "100.00");
    set.files.write();
    EXPECT_EQ(loader.LoadUlmexOldBatch(), 1);
    EXPECT_EQ(dm.qOrganiz->fieldByName(S("ID_ORGANIZ")).value().toInt(), 502);
    EXPECT_EQ(dm.qOrganiz->recordCount(), 4); // with the brokerage itself
}

TEST_F(UlmexOldTest, FailuresRollTheDeclarationBackAndTheBatchGoesOn) {
    const Decl ok{S("0000001")}, badGoods{S("0000002")}, noClient{S("0000003")}, noGoods{S("0000004")},
        longName{S("0000005")}, dollars{S("0000006")};
    set.files.head(ok, importHead("7701", S("Ромашка")))
        .goods(ok, 1, S("8458110000"), "100.00")
        // The third goods names a payment code the reference table lacks: the declaration ends.
        .head(badGoods, importHead("7702", S("Лютик")))
        .goods(badGoods, 1, S("8458110000"), "100.00")
        .goods(badGoods, 2, S("8458110000"), "100.00")
        .goods(badGoods, 3, S("8458110000"), "100.00")
        .box47(badGoods, 3, "77", "1.00")
        // An export without a sender's name cannot create its client.
        .head(noClient,
              importHead("", S(""), {{S("G011"), S("ЭК")}, {S("G012"), S("10")}, {S("G021"), S("7803")}}))
        .goods(noClient, 1, S("8458110000"), "100.00")
        .head(noGoods, importHead("7704", S("Клевер")))
        // An export: the sender of box 2 with a name longer than its column.
        .head(longName, importHead("", S(""),
                                   {{S("G011"), S("ЭК")},
                                    {S("G012"), S("10")},
                                    {S("G021"), S("7805")},
                                    {S("G022"), QString(100, QChar(0x042F))}}))
        .goods(longName, 1, S("8458110000"), "100.00")
        // Type 31: the duty of box 47 is in dollars.
        .head(dollars, importHead("7706", S("Василёк"), {{S("G012"), S("31")}}))
        .goods(dollars, 1, S("8458110000"), "100.00")
        .box47(dollars, 1, "20", "10.00");
    set.files.write(false);

    EXPECT_EQ(loader.LoadUlmexOldBatch(), 3);
    EXPECT_EQ(ui.loaded, 3);
    EXPECT_EQ(ui.errors, 3);
    EXPECT_EQ(ui.codes(ok.number()), (QList<std::pair<int, int>>{{1000, 0}}));
    EXPECT_EQ(ui.codes(badGoods.number()), (QList<std::pair<int, int>>{{85, 3}}));
    EXPECT_EQ(ui.codes(noClient.number()), (QList<std::pair<int, int>>{{10, 0}}));
    EXPECT_EQ(ui.codes(noGoods.number()), (QList<std::pair<int, int>>{{40, 0}}));
    EXPECT_EQ(ui.codes(longName.number()), (QList<std::pair<int, int>>{{200, 0}, {1000, 0}}));
    for (const auto& n : {badGoods.number(), noClient.number(), noGoods.number()})
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :N"), {{S("N"), n}}), 0)
            << n.toStdString();
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :N"), {{S("N"), badGoods.number()}}), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN IN ('7702', '7704')")), 0);
    EXPECT_EQ(count(S("SELECT CHAR_LENGTH(NAME_ORGANIZ) FROM ORGANIZ WHERE INN = '7805'")), 80);
    EXPECT_EQ(goodsField(dollars.number(), 1, "T_IMPPOSHL"), norm(S("300.00")));
    // Without box 14 the client's first contract in force is taken, or a new one numbered for
    // the licence.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR D JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ WHERE "
                      "O.INN = '7701'")),
              1);

    // A second batch over the same folder: every declaration that exists fails at its header.
    ui.protocols.clear();
    EXPECT_EQ(loader.LoadUlmexOldBatch(), 0);
    for (const auto& r : ui.protocols.last()) {
        if (r.number == ok.number() || r.number == longName.number() || r.number == dollars.number()) {
            EXPECT_EQ(r.code, load::UnexpectedErrorCode);
            EXPECT_TRUE(r.text.startsWith(S("Фаза: создание заголовка ГТД."))) << r.text.toStdString();
        }
    }
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 3);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '7701'")), 1);
}

// A header row without its registration date (box 7, part 2) names no declaration: it is not
// loaded under a number without a date, and nothing of it stays.
TEST_F(UlmexOldTest, DeclarationWithoutARegistrationDateIsNotLoaded) {
    Decl undated{S("0000009")};
    undated.g072 = QDate();
    set.files.head(undated, importHead("7709", S("Одуванчик"))).goods(undated, 1, S("8458110000"), "100.00");
    set.files.head(A, importHead("7701", S("Ромашка"))).goods(A, 1, S("8458110000"), "100.00");
    set.files.write(false);

    EXPECT_EQ(loader.LoadUlmexOldBatch(), 1);
    EXPECT_EQ(ui.errors, 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD <> :N"), {{S("N"), A.number()}}), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '7709'")), 0);
    const auto& rows = ui.protocols.last();
    const auto failed =
        std::find_if(rows.begin(), rows.end(), [](const ProtocolRow& r) { return r.code != 1000; });
    ASSERT_NE(failed, rows.end());
    EXPECT_EQ(failed->code, load::UnexpectedErrorCode);
    // Named by what is known of its number: no empty date part.
    EXPECT_EQ(failed->number, S("10130010/0000009"));
    EXPECT_EQ(failed->text, S("Фаза: создание заголовка ГТД. Неправильный формат даты в графе 7 (таблица "
                              "Dclhead.dbf, запись 1, поле G072)"));
}

// A table the reader refuses stops the load before anything is written: the batch's protocol
// and the single load's error say so in the loader's words, naming the file.
TEST_F(UlmexOldTest, RefusedTableIsTheLoadersErrorAndNothingIsWritten) {
    writeWholeDeclaration(set.files);
    set.files.write();
    const QString goodsFile = set.folder() + S("/Dcltovar.Dbf");
    {
        QFile f(goodsFile);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(10)); // a header cut short
    }
    const int organisations = count(S("SELECT COUNT(*) FROM ORGANIZ"));
    EXPECT_EQ(loader.LoadUlmexOldBatch(), 0);
    ASSERT_EQ(ui.protocols.size(), 1);
    ASSERT_EQ(ui.protocols.last().size(), 1);
    const ProtocolRow row = ui.protocols.last().first();
    EXPECT_EQ(row.code, load::UnexpectedErrorCode);
    EXPECT_TRUE(row.text.startsWith(S("Не удается подключится к базе УЛМЕКС ("))) << row.text.toStdString();
    EXPECT_TRUE(row.text.contains(S("Dcltovar.Dbf"))) << row.text.toStdString();
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ")), organisations);
    EXPECT_EQ(load::Errors(), nullptr);

    try {
        loader.LoadUlmexOldSingle(A.number(), A.g072, {});
        ADD_FAILURE() << "the single load went on";
    } catch (const load::LoadError& e) {
        EXPECT_TRUE(e.message().startsWith(S("Не удается подключится к базе УЛМЕКС (")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(S("Dcltovar.Dbf"))) << e.message().toStdString();
    }
    // The tables are closed again: a repaired file is read by the next load.
    set.files.write();
    EXPECT_EQ(loader.LoadUlmexOldBatch(), 1);
}

TEST_F(UlmexOldTest, ContractByDocumentOfBox44) {
    settings.writeBool(S("Decl"), S("DogG44"), true);
    settings.writeString(S("Decl"), S("DogG44Num"), S("03"));
    const Decl d1{S("0000001")}, d2{S("0000002")}, none{S("0000003")};
    for (const Decl& d : {d1, d2, none})
        set.files.head(d, importHead("7701", S("Ромашка"))).goods(d, 1, S("8458110000"), "1.00");
    set.files.box44(d1, "02", "К-1").box44(d1, "03", "К-77/2002 от 01.01.02").box44(d2, "03", "К-77/2002");
    set.files.write();
    EXPECT_EQ(loader.LoadUlmexOldBatch(), 2);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR WHERE NUM_DOG = 'К-77/2002'")), 1);
    EXPECT_EQ(ui.codes(none.number()), (QList<std::pair<int, int>>{{20, 0}}));
    EXPECT_EQ(ui.text(none.number(), 20),
              S("таблица Dclhead.dbf, запись 3: Невозможно выделить номер договора из графы 44"));
}

// The declaration's row names its office as the number does; a declarant left blank is
// stored as none rather than as an empty name.
TEST_F(UlmexOldTest, HeaderKeepsItsOfficeAndAnAbsentDeclarant) {
    const Decl named{S("0000001")}, blank{S("0000002"), QDate(2002, 3, 16), S("10216100")};
    set.files.head(named, importHead("7701", S("Ромашка"))).goods(named, 1, S("8458110000"), "1.00");
    set.files.head(blank, importHead("7701", S("Ромашка"), {{S("G5441"), S("   ")}}))
        .goods(blank, 1, S("8458110000"), "1.00");
    set.files.write();
    EXPECT_EQ(loader.LoadUlmexOldBatch(), 2);
    const struct {
        QString number;
        const char* office;
        bool declarant;
    } cases[] = {{named.number(), "10130010", true}, {blank.number(), "10216100", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :N AND CUSTOMS_CODE = :C"),
                        {{S("N"), c.number}, {S("C"), S(c.office)}}),
                  1);
        EXPECT_EQ(
            count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :N AND DECL_FIO IS NULL"), {{S("N"), c.number}}),
            c.declarant ? 0 : 1);
    }
}

TEST_F(UlmexOldTest, SingleLoadFillsTheExistingDeclarationFromTheOrders) {
    writeWholeDeclaration(set.files);
    set.files.write();
    const QString n = A.number();
    auto& a = db.attachment();
    a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (50, 'Ромашка')"));
    a.exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (60, 50, 'Д-1', '02')"));
    a.exec(
        S("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('0001/0001', 60, '2002-03-15')"));
    a.exec(S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES (:N, '0001/0001', '2002-03-15')"),
           {{S("N"), n}});
    a.exec(S("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('17', '2002-03-01', 1000)"));
    a.exec(S("INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA) VALUES ('Z5', '2002-03-01', 1000)"));

    const load::WriteOffChoice choice{S("17"), S("01.03.2002"), S("Z5"), S("01.03.2002"), false, false};
    loader.LoadUlmexOldSingle(n, A.g072, choice);
    EXPECT_EQ(payField(S("VIEW_PAY_RUB"), n, "PP_NUMBER"), norm(S("17")));
    EXPECT_EQ(payField(S("VIEW_PAY_RUB"), n, "R_WHOPAID"), norm(S("0")));
    EXPECT_EQ(payField(S("VIEW_PAY_VAL"), n, "ZP_NUMBER"), S("Z5"));
    EXPECT_EQ(payField(S("VIEW_PAY_VAL"), n, "V_IMPPOSHL"), norm(S("100.00")));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :N"), {{S("N"), n}}), 3);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE GBSUM = 1500 AND G47SUM = 2500")), 1);
    ASSERT_EQ(ui.protocols.size(), 1);
    EXPECT_EQ(tables.ulmexTablesUseCount(), 0);

    // A declaration the folder does not hold: the message, the protocol still shown.
    const Decl missing{S("0000009")};
    try {
        loader.LoadUlmexOldSingle(missing.number(), missing.g072, choice);
        ADD_FAILURE() << "no error";
    } catch (const load::LoadError& e) {
        EXPECT_EQ(e.message(), S("ГТД не найдена в базе УЛМЕКС"));
    }
    EXPECT_EQ(ui.protocols.size(), 2);
    EXPECT_EQ(tables.ulmexTablesUseCount(), 0);

    // A goods error takes back all the body wrote, payments included.
    const int payments = count(S("SELECT COUNT(*) FROM VIEW_PAY_RUB"));
    a.exec(S("DELETE FROM GTD_TOV WHERE ID_GTD = :N"), {{S("N"), n}});
    set.files.box47(A, 3, "77", "1.00");
    set.files.write();
    EXPECT_THROW(loader.LoadUlmexOldSingle(n, A.g072, choice), EGTDexception);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM VIEW_PAY_RUB")), payments);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :N"), {{S("N"), n}}), 0);
    EXPECT_FALSE(dm.qPayRub->isEditing());
    EXPECT_FALSE(dm.qGTDTov->isEditing());
}

namespace {

// A declaration in the main database with goods rows holding values an adjustment replaces.
void storeDeclaration(fb::Attachment& a, const QString& number, const QString& card, int goodsCount,
                      const QString& tnved = S("8458110000")) {
    a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) SELECT 50, 'Ромашка' FROM RDB$DATABASE "
             "WHERE NOT EXISTS (SELECT 1 FROM ORGANIZ WHERE ID_ORGANIZ = 50)"));
    a.exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) SELECT 60, 50, 'Д-1', '02' FROM "
             "RDB$DATABASE "
             "WHERE NOT EXISTS (SELECT 1 FROM DOGOVOR WHERE ID_DOG = 60)"));
    a.exec(S("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES (:C, 60, '2002-03-15')"),
           {{S("C"), card}});
    a.exec(S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES (:N, :C, '2002-03-15')"),
           {{S("N"), number}, {S("C"), card}});
    for (int g = 1; g <= goodsCount; ++g)
        a.exec(S("INSERT INTO GTD_TOV (ID_TOV, ID_GTD, NAME_TOV, T_TNVED, T_TRANSPORT, T_STATCOST, T_NETTO, "
                 "T_TAMPROC, "
                 "T_IMPPOSHL, T_NDS, U_T_NDS, T_IMPPOSHL_U) VALUES (:G, :N, 'Станки', :T, '30', 1, 12.5, 99, "
                 "99, 99, 5, 1)"),
               {{S("G"), g}, {S("N"), number}, {S("T"), g == 3 ? S("7118900000") : tnved}});
}

} // namespace

TEST_F(UlmexOldTest, AdjustmentRefillsTheGoodsOfTheCurrentDeclaration) {
    const QString n = A.number();
    set.files.head(A, importHead("7701", S("Ромашка")))
        .ktsGoods(A, 1, "2", "55.00", "1000.00")
        .ktsGoods(A, 2, "1", "66.00", "1000.00") // conditional: skipped
        .ktsGoods(A, 3, "2", "77.00", "1000.00")
        .ktsPay(A, 1, "10", "0", "", "15%", "%")
        .ktsPay(A, 1, "10", "0", "", "5 %", "%")
        .ktsPay(A, 1, "20", "100.00", "УР")
        .ktsPay(A, 1, "23", "7.00", "УН")
        .ktsPay(A, 3, "40", "1.00");
    set.files.write();
    storeDeclaration(db.attachment(), n, S("0001/0001"), 3);

    UlmexOldKtsLoader kts({load::mainDataOf(dm), &tables, &settings, &ui, &ui, &ui, {}});
    kts.LoadKtsOld(n, A.g072);

    const struct {
        int goods;
        const char* field;
        const char* value;
    } cases[] = {
        // Cleared and filled again; name, codes and flags kept.
        {1, "T_STATCOST", "55.00"},
        {1, "T_TAMPROC", "200.00"},
        {1, "T_IMPPOSHL", "100.00"},
        {1, "T_DOP3", "7.00"},
        {1, "T_NDS", ""},
        {1, "T_NETTO", ""},
        {1, "U_T_NDS", ""},
        {1, "NAME_TOV", "Станки"},
        {1, "T_TRANSPORT", "30"},
        {1, "T_IMPPOSHL_U", "1"},
        {1, "T_TAMPROC_U", ""},
        // The skipped goods keeps everything.
        {2, "T_STATCOST", "1.00"},
        {2, "T_NETTO", "12.5"},
        {2, "T_NDS", "99.00"},
        // 20 % of the declaration's total of 2000 dollars at 30 for the code reckoned so.
        {3, "T_STATCOST", "77.00"},
        {3, "T_TAMPROC", "12000.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " of goods " + std::to_string(c.goods));
        EXPECT_EQ(goodsField(n, c.goods, c.field), norm(S(c.value)));
    }
    ASSERT_EQ(ui.protocols.size(), 1);
    EXPECT_EQ(ui.codes(n), (QList<std::pair<int, int>>{{122, 1}, {180, 2}, {120, 3}}));
    EXPECT_EQ(tables.ulmexTablesUseCount(), 0);

    // A serial marked with "k" in the exchange tables is found all the same; a declaration the
    // tables lack stops with its message and no protocol.
    const Decl marked{S("K000005")};
    set.files.head(marked, importHead("7701", S("Ромашка"))).ktsGoods(marked, 1, "2", "44.00", "1000.00");
    set.files.write();
    const QString markedNumber = A.g071 + S("/150302/0000005");
    storeDeclaration(db.attachment(), markedNumber, S("0001/0005"), 1);
    kts.LoadKtsOld(markedNumber, A.g072);
    EXPECT_EQ(goodsField(markedNumber, 1, "T_STATCOST"), norm(S("44.00")));
    try {
        kts.LoadKtsOld(A.g071 + S("/150302/0000009"), A.g072);
        ADD_FAILURE() << "no error";
    } catch (const load::LoadError& e) {
        EXPECT_EQ(e.message(), S("ГТД не найдена в базе УЛМЕКС"));
    }
    EXPECT_EQ(ui.protocols.size(), 2);
}

TEST_F(UlmexOldTest, AdjustmentBatchLoadsEachInItsOwnTransaction) {
    const Decl ok{S("0000001")}, notStored{S("0000002")}, missingGoods{S("0000003")}, dollars{S("0000004")},
        noGoods{S("0000006")};
    for (const Decl& d : {ok, notStored, missingGoods, noGoods})
        set.files.head(d, importHead("7701", S("Ромашка")));
    set.files.head(dollars, importHead("7701", S("Ромашка"), {{S("G012"), S("31")}}));
    set.files.ktsGoods(ok, 1, "2", "55.00", "1000.00")
        .ktsGoods(notStored, 1, "2", "55.00", "1000.00")
        .ktsGoods(missingGoods, 1, "2", "55.00", "1000.00")
        .ktsGoods(missingGoods, 7, "2", "55.00", "1000.00")
        .ktsGoods(dollars, 1, "2", "55.00", "1000.00")
        .ktsPay(dollars, 1, "20", "10.00")
        .ktsHead(noGoods);
    set.files.write();
    auto& a = db.attachment();
    storeDeclaration(a, ok.number(), S("0001/0001"), 1);
    storeDeclaration(a, missingGoods.number(), S("0001/0003"), 1);
    storeDeclaration(a, dollars.number(), S("0001/0004"), 1);
    storeDeclaration(a, noGoods.number(), S("0001/0006"), 1);

    UlmexOldKtsLoader kts({load::mainDataOf(dm), &tables, &settings, &ui, &ui, &ui, {}});
    EXPECT_EQ(kts.LoadKtsOldBatch(), 2);
    ASSERT_EQ(ui.informed.size(), 1);
    EXPECT_TRUE(ui.informed[0].startsWith(S("Успешно загружено 2 КТС из 5.")))
        << ui.informed[0].toStdString();
    EXPECT_EQ(ui.codes(ok.number()), (QList<std::pair<int, int>>{{1000, 0}}));
    EXPECT_EQ(ui.codes(notStored.number()), (QList<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(ui.codes(missingGoods.number()), (QList<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(ui.codes(noGoods.number()), (QList<std::pair<int, int>>{{81, 0}}));
    for (const auto& r : ui.protocols.last()) {
        if (r.code == 1) {
            EXPECT_EQ(r.text, S("Не найден товар для корректировки"));
        }
    }
    // The adjustment that failed on its second goods left the first as it was.
    EXPECT_EQ(goodsField(missingGoods.number(), 1, "T_STATCOST"), norm(S("1.00")));
    EXPECT_EQ(goodsField(ok.number(), 1, "T_STATCOST"), norm(S("55.00")));
    // Type 31: the duty in dollars at 30 roubles.
    EXPECT_EQ(goodsField(dollars.number(), 1, "T_IMPPOSHL"), norm(S("300.00")));
    EXPECT_EQ(tables.ulmexTablesUseCount(), 0);
}

// A batch adjustment is checked in this order: its declaration in the ULMEX tables, its goods,
// each goods row's kind, and only for a final goods row the declaration in the main database.
// An adjustment whose goods are all conditional writes nothing and counts as loaded, whether or
// not its declaration was ever loaded here.
TEST_F(UlmexOldTest, AdjustmentBatchChecksInTheirOrder) {
    const Decl conditional{S("0000011")}, empty{S("0000012")}, notInUlmex{S("0000013")},
        notStored{S("0000014")};
    for (const Decl& d : {conditional, empty, notStored})
        set.files.head(d, importHead("7701", S("Ромашка")));
    set.files.ktsGoods(conditional, 1, "1", "55.00", "1000.00")
        .ktsGoods(conditional, 2, "3", "55.00", "1000.00")
        .ktsHead(empty)
        .ktsGoods(notInUlmex, 1, "2", "55.00", "1000.00")
        .ktsGoods(notStored, 1, "2", "55.00", "1000.00");
    set.files.write();

    UlmexOldKtsLoader kts({load::mainDataOf(dm), &tables, &settings, &ui, &ui, &ui, {}});
    EXPECT_EQ(kts.LoadKtsOldBatch(), 1);
    EXPECT_EQ(ui.codes(conditional.number()), (QList<std::pair<int, int>>{{180, 1}, {180, 2}, {1000, 0}}));
    EXPECT_EQ(ui.codes(empty.number()), (QList<std::pair<int, int>>{{81, 0}}));
    EXPECT_EQ(ui.codes(notInUlmex.number()), (QList<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(ui.codes(notStored.number()), (QList<std::pair<int, int>>{{1, 0}}));
    for (const auto& r : ui.protocols.last()) {
        if (r.number == notInUlmex.number() && r.code == 1) {
            EXPECT_EQ(r.text, S("ГТД не найдена в базе УЛМЕКС"));
        }
        if (r.number == notStored.number() && r.code == 1) {
            EXPECT_EQ(r.text, S("Не найден товар для корректировки"));
        }
    }
}

// A table the reader refuses, among the declaration tables or the adjustment's own, stops the
// adjustment before any goods is touched: the single load's and the batch's error say so in the
// loader's words, naming the file, and the tables are closed again.
TEST_F(UlmexOldTest, AdjustmentWithARefusedTableWritesNothing) {
    const QString n = A.number();
    set.files.head(A, importHead("7701", S("Ромашка"))).ktsGoods(A, 1, "2", "55.00", "1000.00");
    storeDeclaration(db.attachment(), n, S("0001/0001"), 1);
    UlmexOldKtsLoader kts({load::mainDataOf(dm), &tables, &settings, &ui, &ui, &ui, {}});

    for (const char* damaged : {"Dclhead.dbf", "KTCTovIz.Dbf"}) {
        SCOPED_TRACE(damaged);
        set.files.write();
        {
            QFile f(set.folder() + S("/") + S(damaged));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.resize(10)); // a header cut short
        }
        const qsizetype protocolsBefore = ui.protocols.size();
        try {
            kts.LoadKtsOld(n, A.g072);
            ADD_FAILURE() << "the adjustment went on";
        } catch (const load::LoadError& e) {
            EXPECT_TRUE(e.message().startsWith(S("Не удается подключится к базе УЛМЕКС (")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(S(damaged))) << e.message().toStdString();
        }
        EXPECT_EQ(ui.protocols.size(), protocolsBefore);

        try {
            kts.LoadKtsOldBatch();
            ADD_FAILURE() << "the batch went on";
        } catch (const load::LoadError& e) {
            EXPECT_TRUE(e.message().startsWith(S("Не удается подключится к базе УЛМЕКС (")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(S(damaged))) << e.message().toStdString();
        }
        EXPECT_EQ(ui.protocols.size(), protocolsBefore);
        EXPECT_TRUE(ui.informed.isEmpty());
        EXPECT_EQ(load::Errors(), nullptr);

        EXPECT_EQ(goodsField(n, 1, "T_STATCOST"), norm(S("1.00")));
        EXPECT_EQ(goodsField(n, 1, "T_NETTO"), norm(S("12.5")));
        EXPECT_EQ(tables.ulmexTablesUseCount(), 0);
    }

    // A repaired file is read by the next load.
    set.files.write();
    kts.LoadKtsOld(n, A.g072);
    EXPECT_EQ(goodsField(n, 1, "T_STATCOST"), norm(S("55.00")));
}

namespace {} // namespace

// The batch commits its declarations in groups: a group whose commit fails reports each of its
// declarations as not loaded, leaves nothing of them, and the next group is loaded.
TEST_F(UlmexOldTest, GroupThatCannotBeCommittedReportsEachOfItsDeclarationsAsNotLoaded) {
    // The balance of organisation 700 cannot be stored: the group holding its declaration fails
    // when its balances are brought up to date before the commit.
    db.refuseBalanceOf(700, S("Сбой"), S("7762"));
    const Decl d1{S("0000001")}, d2{S("0000002")}, d3{S("0000003")}, d4{S("0000004")};
    int inn = 7761;
    for (const Decl& d : {d1, d2, d3, d4})
        set.files.head(d, importHead(QByteArray::number(inn++).constData(), S("Клиент")))
            .goods(d, 1, S("8458110000"), "100.00")
            .boxB(d, 1, "10", "300.00", "643");
    set.files.write(false);

    loader.setGroupLimits({2, 60000});
    EXPECT_EQ(loader.LoadUlmexOldBatch(), 2);
    EXPECT_EQ(ui.loaded, 2);
    EXPECT_EQ(ui.errors, 2);
    ASSERT_EQ(ui.informed.size(), 1);
    EXPECT_TRUE(ui.informed[0].startsWith(S("Успешно загружено 2 ГТД из 4.")))
        << ui.informed[0].toStdString();
    for (const Decl& d : {d1, d2}) {
        SCOPED_TRACE(d.number().toStdString());
        EXPECT_EQ(ui.codes(d.number()), (QList<std::pair<int, int>>{{load::UnexpectedErrorCode, 0}}));
        EXPECT_FALSE(ui.text(d.number(), load::UnexpectedErrorCode).isEmpty());
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :N"), {{S("N"), d.number()}}), 0);
    }
    for (const Decl& d : {d3, d4})
        EXPECT_EQ(ui.codes(d.number()), (QList<std::pair<int, int>>{{1000, 0}}));
    // Nothing of the failed group stays: its new client, contract, card, goods and payments.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '7761'")), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR D JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ "
                      "WHERE O.INN IN ('7761', '7762')")),
              0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 2);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV")), 2);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM PAY_RUBLE")), 2);
    EXPECT_EQ(payField(S("VIEW_PAY_RUB"), d3.number(), "R_TAMPROC"), norm(S("300.00")));
}

// The older layout's single load replaces the control sums the declaration carries with those
// of the ULMEX folder, whatever they were.
TEST_F(UlmexOldTest, SingleLoadReplacesTheStoredControlSums) {
    writeWholeDeclaration(set.files);
    set.files.write();
    const QString n = A.number();
    auto& a = db.attachment();
    a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (50, 'Ромашка')"));
    a.exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (60, 50, 'Д-1', '02')"));
    a.exec(
        S("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('0001/0001', 60, '2002-03-15')"));
    const struct {
        const char* gb;
        const char* g47;
    } stored[] = {{"0", "0"}, {"5", "5"}, {"0", "7"}};
    for (const auto& c : stored) {
        SCOPED_TRACE(std::string(c.gb) + "/" + c.g47);
        a.exec(S("DELETE FROM GTD WHERE ID_GTD = :N"), {{S("N"), n}});
        a.exec(S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GBSUM, G47SUM) VALUES (:N, '0001/0001', "
                 "'2002-03-15', :B, :G)"),
               {{S("N"), n}, {S("B"), dec(c.gb)}, {S("G"), dec(c.g47)}});
        loader.LoadUlmexOldSingle(
            n, A.g072, load::WriteOffChoice{QString(), QString(), QString(), QString(), true, false});
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :N AND GBSUM = 1500 AND G47SUM = 2500"),
                        {{S("N"), n}}),
                  1);
        // Paid by the client: the currency row without an application is not kept.
        EXPECT_EQ(payField(S("VIEW_PAY_RUB"), n, "R_WHOPAID"), norm(S("1")));
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM VIEW_PAY_VAL WHERE ID_GTD = :N"), {{S("N"), n}}), 0);
    }
}

namespace {

// The rows of a query as "a|b|c" texts (a null as "<null>"), so that a difference reads plainly.
QStringList rowsOfQuery(fb::Attachment& a, const QString& sql, const fb::Params& params = {}) {
    const fb::ResultSet rs = a.query(sql, params);
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rs.columnCount(); ++c)
            cells << (rs.value(r, c).isNull() ? S("<null>") : norm(rs.value(r, c).toString()));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// Declarations of two customs offices loaded from the older layout carry their office, so the
// reports split by office group them by it: the annual report on settlements (control sums),
// Приложение 6 and 8-1 (the additional charge of code 23 among them).
TEST_F(UlmexOldTest, ReportsOnTheLoadedDeclarationsSplitByTheirOffices) {
    Decl m1{S("0000001")}, b2{S("0000002")}, m3{S("0000003")};
    b2.g071 = S("10216100");
    const struct {
        const Decl& d;
        const char* inn;
        const char* gb;
        const char* g47;
    } decls[] = {
        {m1, "7701", "100.00", "200.00"}, {b2, "7702", "300.00", "400.00"}, {m3, "7701", "500.00", "600.00"}};
    for (const auto& c : decls)
        set.files
            .head(c.d,
                  importHead(c.inn, S("Клиент"), {{S("GB_RUB"), dec(c.gb)}, {S("G474_RUB"), dec(c.g47)}}))
            .goods(c.d, 1, S("8458110000"), "100.00")
            .box47(c.d, 1, "23", "5.00");
    set.files.write(false);
    ASSERT_EQ(loader.LoadUlmexOldBatch(), 3);

    auto& a = db.attachment();
    const fb::Params period{{S("D1"), QDate(2002, 1, 1)}, {S("D2"), QDate(2002, 12, 31)}};
    const auto reports = [&] {
        return QList<QStringList>{
            rowsOfQuery(a, S("SELECT * FROM REP_YEAR_PLAT(:D1, :D2, 1)"), period),
            rowsOfQuery(a,
                        S("SELECT R_TAMORG, R_IDGTD, R_REZIM, R_STATCOST FROM GTD_PRIL_6(:D1, :D2, 1) "
                          "ORDER BY R_DATESTRING"),
                        period),
            rowsOfQuery(a,
                        S("SELECT R_CUSTOMS_CODE, R_REZIM, R_COUNT, R_STATCOST, R_DOP3 FROM "
                          "GTD_PRIL_8_1(:D1, :D2, 1)"),
                        period)};
    };
    const QList<QStringList> expected{
        {S("10130010|2|800.00|600.00"), S("10216100|1|400.00|300.00")},
        {S("10130010|") + m1.number() + S("|ИМ40|10.00"), S("10130010|") + m3.number() + S("|ИМ40|10.00"),
         S("10216100|") + b2.number() + S("|ИМ40|10.00")},
        {S("10130010|ИМ40|2|20.00|10.00"), S("10216100|ИМ40|1|10.00|5.00")},
    };
    const auto got = reports();
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        QStringList want;
        for (const QString& line : expected[i]) {
            QStringList cells = line.split(QLatin1Char('|'));
            for (QString& c : cells)
                c = norm(c);
            want << cells.join(QLatin1Char('|'));
        }
        EXPECT_EQ(got[i].join(QLatin1Char('\n')).toStdString(), want.join(QLatin1Char('\n')).toStdString())
            << i;
    }
    // A database made before declarations carried their office gives the same reports.
    a.exec(S("UPDATE GTD SET CUSTOMS_CODE = NULL"));
    EXPECT_EQ(reports(), got);
}

// A client the database holds by its INN is taken as it is stored (its name is neither cut nor
// changed, box 8 need not name it); a declaration naming no contract goes under the client's
// first contract in force; the declarant is written as read, the declarants' directory left
// alone.
TEST_F(UlmexOldTest, StoredClientWithItsContractInForce) {
    auto& a = db.attachment();
    a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (50, 'Ромашка', '7701')"));
    a.exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (60, 50, 'Д-1', '01')"));
    a.exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (61, 50, 'Д-2', '02')"));
    a.exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (62, 50, 'Д-3', '02')"));
    const int declarants = count(S("SELECT COUNT(*) FROM ZZDECLARANTS"));
    const int organisations = count(S("SELECT COUNT(*) FROM ORGANIZ"));
    set.files.head(A, importHead("7701", QString(100, QChar(0x042F)))).goods(A, 1, S("8458110000"), "1.00");
    const Decl unnamed{S("0000002")};
    set.files.head(unnamed, importHead("7701", S(""))).goods(unnamed, 1, S("8458110000"), "1.00");
    set.files.write(false);

    EXPECT_EQ(loader.LoadUlmexOldBatch(), 2);
    for (const Decl& d : {A, unnamed}) {
        SCOPED_TRACE(d.number().toStdString());
        EXPECT_EQ(ui.codes(d.number()), (QList<std::pair<int, int>>{{1000, 0}}));
        EXPECT_EQ(count(S("SELECT U.ID_DOG FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD WHERE "
                          "G.ID_GTD = :N"),
                        {{S("N"), d.number()}}),
                  61);
    }
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '7701' AND NAME_ORGANIZ = 'Ромашка'")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ")), organisations);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR WHERE ID_ORGANIZ = 50")), 3);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE DECL_FIO = 'Петров' AND DECL_I IS NULL")), 2);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ZZDECLARANTS")), declarants);
}
