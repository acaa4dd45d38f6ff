// The automatic load and the goods-only load from an older-layout Мирдекс database written by
// the test, into an embedded main database.

#include "MirdexFixture.h"

#include <QFile>

#include "import/framework/LoadErrors.h"
#include "import/mirdexold/MirdexOldLoader.h"
#include "import/ulmexold/UlmexOldLoader.h"

using namespace mirdextest;
using orv::mirdexold::MirdexOldLoader;

namespace {

// A whole declaration: box B of every kind of row, three goods with a fee row on goods 1, own
// box 47 payments, blanks, and problems that are only recorded.
void writeWholeDeclaration(MirdexSet& s) {
    // Three blanks are named by the goods rows, so the test can bind two of them and leave the
    // third free. Goods 3 has an empty commodity code and its own customs value of 7000. The box B
    // rows mix a rouble fee, a euro duty, a row under goods −1, a code "1A", a row under goods 0
    // and a VAT row with no currency. Each case behind a protocol code checked later is written
    // here.
    s.decl(7, N1, importDecl("7701234567", S("ООО \"Ромашка\"")))
        .goods(7, 1, {{S("NBLANK"), S("1234567")}})
        .goods(7, 2, {{S("G33"), S("4907003000")}, {S("NBLANK"), S("7654321")}})
        .goods(7, 3, {{S("G33"), S("")}, {S("G45"), dec("7000")}, {S("NBLANK"), S("7654322")}})
        .boxB(7, 1, "10", "300", "643")
        .boxB(7, 1, "20", "100", "978")
        .boxB(7, -1, "20", "5", "643")
        .boxB(7, 1, "1A", "7", "643")
        .boxB(7, 0, "20", "7", "643")
        .boxB(7, 1, "40", "50", "")
        .box47(7, 1, "10", "0", "УН", "0,15 %", "%")
        .box47(7, 1, "11", "0", "", "5", "EUR")
        .box47(7, 1, "20", "150", "УН")
        .box47(7, 1, "40", "200", "УР")
        .box47(7, 2, "81", "40")
        .box47(7, 2, "61", "1")
        .box47(7, 3, "50", "5");
}

} // namespace

// Each case gives the contract text of box 14 and the number and date it should split into. A
// two-digit year of 05 gives 2005, 98 gives 1998 and 85 gives 2085. A month written as a word
// gives no date. Text without "от" stays whole as the number.
TEST(MirdexOldContractText, NumberAndDate) {
    const struct {
        const char* text;
        const char* number;
        QDate date;
    } cases[] = {
        {"15 от 01.02.05", "15", QDate(2005, 2, 1)}, {"15 от 01.02.98", "15", QDate(1998, 2, 1)},
        {"15 от 01.02.85", "15", QDate(2085, 2, 1)}, {"15 от 1.2.2005", "15", QDate(2005, 2, 1)},
        {"15 от 1 февраля", "15", QDate()},          {"15/2005", "15/2005", QDate()},
    };
    // SCOPED_TRACE puts the source text into any failure, so a failing case names its own input.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = orv::ulmexold::ParseContractText(S(c.text));
        EXPECT_EQ(t.number, S(c.number));
        EXPECT_EQ(t.date, c.date);
    }
}

// The full automatic chain for one declaration, checked table by table: client, contract,
// registration card, header, box B payments, goods, blanks and the protocol.
TEST_F(MirdexOldTest, AutomaticLoadMakesTheWholeChain) {
    writeWholeDeclaration(set);
    set.write();
    // The second argument is the blank's kind, so the two kinds sit on different goods.
    addBlank("1234567", 0);
    addBlank("7654321", 1);
    addBlank("7654322", 1);
    MirdexOldLoader loader(env);

    // The return value is the number of declarations loaded, and the informed message opens with
    // the same count out of the batch size.
    EXPECT_EQ(loader.LoadDeclarationHeadAuto({N1}), 1);
    ASSERT_EQ(ui.informed.size(), 1);
    EXPECT_TRUE(ui.informed[0].startsWith(S("Успешно загружено 1 ГТД из 1.")))
        << ui.informed[0].toStdString();

    // The client is found or made from the consignee fields that importDecl fills with the INN.
    EXPECT_EQ(
        count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '7701234567' AND NAME_ORGANIZ = 'ООО \"Ромашка\"' "
                "AND ADR_ORGANIZ = 'Москва' AND OKPO = '12345678'")),
        1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR WHERE NUM_DOG = '123/45' AND DOG_DATE = '2003-02-01' AND "
                      "STATE = '02'")),
              1);
    // GBSUM 1500 and G47SUM 2500 are the header sums of the test's declaration. The registration
    // card keeps its own date, 2004-03-20, apart from the declaration date.
    EXPECT_EQ(
        count(S("SELECT COUNT(*) FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
                "WHERE G.ID_GTD = :N AND G.GTD_TYPE = 'ИМ40' AND G.DECL_FIO = 'Петров' AND G.GTD_DATE = "
                "'2004-03-15' "
                "AND G.GBSUM = 1500 AND G.G47SUM = 2500 AND G.TPO IS NULL AND U.UCHCARD_DATE = '2004-03-20'"),
              {{S("N"), N1}}),
        1);

    // Box B: the fee in roubles, VAT with no currency in roubles, the client pays; the euro
    // duty went to the currency row, which is dropped without a transfer application.
    EXPECT_EQ(payField(S("VIEW_PAY_RUB"), N1, "R_TAMPROC"), S("300.00"));
    EXPECT_EQ(payField(S("VIEW_PAY_RUB"), N1, "R_NDS"), S("50.00"));
    EXPECT_EQ(payField(S("VIEW_PAY_RUB"), N1, "R_IMPPOSHL"), S("0.00"));
    EXPECT_EQ(payField(S("VIEW_PAY_RUB"), N1, "R_WHOPAID"), S("1"));
    // The euro duty of box B leaves no row in the currency view, since it is dropped.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM VIEW_PAY_VAL WHERE ID_GTD = :N"), {{S("N"), N1}}), 0);

    // Goods 3 takes 0.15 % of its own 7000, which is 10.50. Goods 2 takes 0.15 % of 2000 × 30 =
    // 60000, which is 90.00. The "_U" flags show which payments the load set on the goods.
    const struct {
        int goods;
        const char* field;
        const char* value;
    } goods[] = {
        // 0.15 % of each customs value; goods 2 on the declaration's total 2000 USD at 30.
        {1, "T_TAMPROC", "1.50"},     {1, "T_TAMPROC_U", "1"},
        {1, "T_IMPPOSHL", "150.00"},  {1, "T_IMPPOSHL_U", "1"},
        {1, "T_NDS", "200.00"},       {1, "T_NDS_U", "1"},
        {1, "T_TNVED", "8458110000"}, {1, "T_TRANSPORT", "30"},
        {1, "T_STATCOST", "10.00"},   {1, "NAME_TOV", "Товар 1"},
        {2, "T_TAMPROC", "90.00"},    {2, "T_AKCIZ", "40.00"},
        {2, "T_AKCIZ_U", ""},         {3, "T_TAMPROC", "10.50"},
        {3, "T_TNVED", ""},           {3, "T_PENI", ""},
    };
    for (const auto& g : goods) {
        SCOPED_TRACE(std::string(g.field) + " of goods " + std::to_string(g.goods));
        EXPECT_EQ(goodsField(N1, g.goods, g.field), S(g.value));
    }
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM BLANKS WHERE ID_GTD = :N"), {{S("N"), N1}}), 2);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM BLANKS WHERE NUM_BLANK = '7654322' AND ID_GTD IS NULL")), 1);

    // Box B: return 110, unknown code 112, unknown direction 111; box 47: УР 122, class 7 and
    // class 8 of goods rows 120; no commodity code 150.
    const QList<std::pair<int, int>> expected{{110, 0}, {112, 0}, {111, 0}, {122, 1},
                                              {120, 2}, {150, 3}, {120, 3}, {1000, 0}};
    // The order of the pairs matters. Box B messages come first, then box 47, then the goods
    // messages, and code 1000 comes last.
    EXPECT_EQ(ui.codes(N1), expected);
    EXPECT_EQ(ui.loaded, 1);
    // After the load the goods dataset's controls are enabled again, and the open count of the
    // declaration tables is back to zero.
    EXPECT_FALSE(dm.qGTDTov->controlsDisabled());
    EXPECT_EQ(tables.declTablesUseCount(), 0);
}

// A table the reader refuses stops the load before anything is written: the batch's protocol
// and the goods-only load's error say so in the loader's words, naming the file.
TEST_F(MirdexOldTest, RefusedTableIsTheLoadersErrorAndNothingIsWritten) {
    // The goods table is cut to 30 bytes after the whole set is written, so only the reader's
    // check of that file can stop the load.
    writeWholeDeclaration(set);
    set.write();
    const QString goodsFile = set.folder() + S("/DobList.Db");
    {
        QFile f(goodsFile);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(30)); // a header cut short
    }
    // The client count is taken first to prove that nothing of the declaration was written, not
    // even its client.
    const int organisations = count(S("SELECT COUNT(*) FROM ORGANIZ"));
    MirdexOldLoader loader(env);
    // A refused file does not throw out of the batch load. It becomes one protocol row with the
    // unexpected-error code, and the return value is 0.
    EXPECT_EQ(loader.LoadDeclarationHeadAuto({N1}), 0);
    ASSERT_EQ(ui.protocols.size(), 1);
    ASSERT_EQ(ui.protocols.last().size(), 1);
    const auto row = ui.protocols.last().first();
    EXPECT_EQ(row.code, orv::load::UnexpectedErrorCode);
    EXPECT_TRUE(row.text.startsWith(S("Не удается подключится к базе Мирдекса ("))) << row.text.toStdString();
    EXPECT_TRUE(row.text.contains(S("DobList.Db"))) << row.text.toStdString();
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ")), organisations);

    // The goods-only load has no protocol for a refused file, so the same words come to the caller
    // as a LoadError.
    try {
        loader.LoadDeclarationGoods(N1, QDate(2004, 3, 15));
        ADD_FAILURE() << "the goods-only load went on";
    } catch (const orv::load::LoadError& e) {
        EXPECT_TRUE(e.message().startsWith(S("Не удается подключится к базе Мирдекса (")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(S("DobList.Db"))) << e.message().toStdString();
    }
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV")), 0);

    // Writing the set again restores the file, and the same loader object then loads the
    // declaration. The earlier refusal leaves nothing in the loader that blocks a later call.
    set.write();
    EXPECT_EQ(loader.LoadDeclarationHeadAuto({N1}), 1);
}

// Eight goods carry blanks B1 to B8, and none of these blanks is registered. Declaration 2 has
// form type 48 and its blank K1 is registered with kind 2.
TEST_F(MirdexOldTest, BlanksOfTheSheetsAndTheirKinds) {
    set.decl(1, N1, importDecl("7701", S("Лютик")));
    for (int g = 1; g <= 8; ++g)
        set.goods(1, g, {{S("NBLANK"), S("B%1").arg(g)}});
    // A form type printed on blanks of its own kinds.
    set.decl(2, N2, importDecl("7701", S("Лютик"), {{S("TYP_DCL"), qint64(48)}}))
        .goods(2, 1, {{S("NBLANK"), S("K1")}});
    set.write();
    addBlank("K1", 2);
    // Both declarations go in one batch, and only the blank messages of N1 are collected.
    MirdexOldLoader(env).LoadDeclarationHeadAuto({N1, N2});
    QList<int> missed;
    for (const auto& [code, goods] : ui.codes(N1))
        if (code == 900 || code == 901) missed << goods;
    // Of the eight goods, only 1, 2, 5 and 8 are reported with code 900 or 901; the rest get no
    // blank message.
    EXPECT_EQ(missed, QList<int>({1, 2, 5, 8}));
    // K1 is bound to N2, so a blank of kind 2 is accepted for form type 48.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM BLANKS WHERE NUM_BLANK = 'K1' AND ID_GTD = :N"), {{S("N"), N2}}),
              1);
}

// Six numbers in one batch. N2 has a box 47 row with code "77", N3 is an export with no sender, N4
// has no goods, one number is not in Мирдекс, and N5 has a client name of 81 characters.
TEST_F(MirdexOldTest, FailuresEndTheirDeclarationAndTheBatchGoesOn) {
    const Row exportNoSender{
        {S("G011"), S("ЭК")}, {S("G012"), S("10")}, {S("G024C"), S("7803")}, {S("G082"), S("")}};
    set.decl(1, N1, importDecl("7701", S("Ромашка")))
        .goods(1, 1)
        .decl(2, N2, importDecl("7702", S("Лютик")))
        .goods(2, 1)
        .goods(2, 2)
        .box47(2, 2, "77", "1")
        .decl(3, N3, importDecl("", S(""), exportNoSender))
        .goods(3, 1)
        .decl(4, N4, importDecl("7704", S("Клевер")))
        .decl(5, N5, importDecl("7705", QString(81, QChar(0x042F)), {{S("G012"), S("31")}}))
        .goods(5, 1)
        .box47(5, 1, "20", "10");
    set.write();
    const QString missing = S("10130010/150304/0000099");

    MirdexOldLoader loader(env);
    // Only N1 and N5 load, so the call returns 2. ui.total counts all 6 numbers and ui.errors
    // counts the 4 that failed.
    EXPECT_EQ(loader.LoadDeclarationHeadAuto({N1, N2, N3, N4, missing, N5}), 2);
    EXPECT_EQ(ui.total, 6);
    EXPECT_EQ(ui.errors, 4);
    // The unknown box 47 code of N2 is reported under goods 2, and that alone fails the
    // declaration.
    EXPECT_EQ(ui.codes(N2), (QList<std::pair<int, int>>{{85, 2}}));
    EXPECT_EQ(ui.codes(N3), (QList<std::pair<int, int>>{{10, 0}}));
    EXPECT_EQ(ui.codes(N4), (QList<std::pair<int, int>>{{40, 0}}));
    EXPECT_EQ(ui.codes(missing), (QList<std::pair<int, int>>{{30, 0}}));
    EXPECT_EQ(ui.codes(N5), (QList<std::pair<int, int>>{{200, 0}, {1000, 0}}));
    // The client name of 81 characters is stored with 80.
    EXPECT_EQ(count(S("SELECT CHAR_LENGTH(NAME_ORGANIZ) FROM ORGANIZ WHERE INN = '7705'")), 80);
    // Type 31: the duty of box 47 is in US dollars.
    EXPECT_EQ(goodsField(N5, 1, "T_IMPPOSHL"), S("300.00"));
    // A failed declaration leaves no header, no goods and no client behind, even where its goods
    // or client were reached before it failed.
    for (const QString& n : {N2, N3, N4})
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :N"), {{S("N"), n}}), 0)
            << n.toStdString();
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :N"), {{S("N"), N2}}), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN IN ('7702', '7704')")), 0);

    // A second load of a loaded number fails at its header with the phase in front.
    ui.protocols.clear();
    // N1 is already stored, so loading it again fails at the header with code 1. The message text
    // opens with the phase in which it failed.
    EXPECT_EQ(loader.LoadDeclarationHeadAuto({N1}), 0);
    EXPECT_EQ(ui.codes(N1), (QList<std::pair<int, int>>{{1, 0}}));
    EXPECT_TRUE(ui.text(N1, 1).startsWith(S("Фаза: создание заголовка ГТД. ")))
        << ui.text(N1, 1).toStdString();
}

// N1 has a Broker.Db row naming box 9, so the payer of box 9 becomes the client. N2's row names
// box 5, which the table refuses. N3 is an export with no Broker.Db row.
TEST_F(MirdexOldTest, ClientByBrokerTableOrByDirection) {
    // Box 9 named by "Broker.Db"; a box number the table may not hold; without a row the direction.
    set.decl(1, N1, importDecl("7701", S("Ромашка"), {{S("G092"), S("Плательщик")}, {S("G094C"), S("7709")}}))
        .goods(1, 1)
        .broker(1, 9)
        .decl(2, N2, importDecl("7702", S("Лютик")))
        .goods(2, 1)
        .broker(2, 5)
        .decl(3, N3,
              importDecl("7703", S("Клевер"),
                         {{S("G011"), S("ЭК")}, {S("G022"), S("Отправитель")}, {S("G024C"), S("7713")}}))
        .goods(3, 1);
    set.write();
    MirdexOldLoader(env).LoadDeclarationHeadAuto({N1, N2, N3});
    EXPECT_EQ(ui.codes(N2), (QList<std::pair<int, int>>{{31, 0}}));
    // The message names the table, the record and the field in which the box number was refused.
    EXPECT_EQ(ui.text(N2, 31), S("таблица Broker.Db, запись 2, поле LV01: Неверный номер графы в таблице "
                                 "указания целевой организации"));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '7709' AND NAME_ORGANIZ = 'Плательщик'")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '7713' AND NAME_ORGANIZ = 'Отправитель'")),
              1);
    // The consignee of N1 and the sender of N3 are not made as clients. N1's client comes from its
    // Broker.Db row, and N3's comes from its direction.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN IN ('7701', '7703')")), 0);

    // Without "Broker.Db" the client is found by direction: the consignee of an import.
    const QString n6 = S("10130010/150304/0000006");
    // A second set in the same folder writes a declaration with no broker rows, so the client must
    // come from the direction alone.
    MirdexSet plain(set.folder());
    plain.decl(6, n6, importDecl("7701", S("Ромашка"))).goods(6, 1).write();
    MirdexOldLoader(env).LoadDeclarationHeadAuto({n6});
    // Only code 1000 is reported, so finding the client by direction gives no message.
    EXPECT_EQ(ui.codes(n6), (QList<std::pair<int, int>>{{1000, 0}}));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '7701'")), 1);
}

// Three box 47 rows on goods 1 carry the classes "3", "" and "X".
TEST_F(MirdexOldTest, PaymentClassOfBox47FromItsOwnColumn) {
    // The class column overrides the reference table for the automatic load; an empty one
    // leaves it to the table; the goods-only load always asks the table.
    set.decl(1, N1, importDecl("7701", S("Ромашка")))
        .goods(1, 1)
        .box47(1, 1, "20", "10")
        .paymentClass("3")
        .box47(1, 1, "20", "7")
        .paymentClass("")
        .box47(1, 1, "40", "1")
        .paymentClass("X");
    set.write();
    EXPECT_EQ(MirdexOldLoader(env).LoadDeclarationHeadAuto({N1}), 1);
    // Class 3 sends the first row, code 20 with 10, to excise. The empty class leaves code 20 to
    // the reference table, which puts 7 on the duty. Class "X" gives code 120, and its VAT row is
    // not written.
    EXPECT_EQ(goodsField(N1, 1, "T_AKCIZ"), S("10.00"));
    EXPECT_EQ(goodsField(N1, 1, "T_IMPPOSHL"), S("7.00"));
    EXPECT_EQ(goodsField(N1, 1, "T_NDS"), QString());
    EXPECT_EQ(ui.codes(N1), (QList<std::pair<int, int>>{{120, 1}, {1000, 0}}));

    // The goods rows are deleted so that the goods-only load can write them again over the same
    // header.
    db.attachment().exec(S("DELETE FROM GTD_TOV"));
    MirdexOldLoader(env).LoadDeclarationGoods(N1, QDate(2004, 3, 15));
    EXPECT_EQ(goodsField(N1, 1, "T_AKCIZ"), QString());
    // The table alone now decides each row. Both code 20 rows go to duty, giving 10 + 7 = 17.00.
    // The code 40 row gives VAT of 1.00, and nothing goes to excise.
    EXPECT_EQ(goodsField(N1, 1, "T_IMPPOSHL"), S("17.00"));
    EXPECT_EQ(goodsField(N1, 1, "T_NDS"), S("1.00"));
}

// Two declarations share a consignee with no INN. The load does not match them to one client, so
// two rows with a null INN result.
TEST_F(MirdexOldTest, AnImportWithoutConsigneeInnMakesANewClientEachTime) {
    set.decl(1, N1, importDecl("", S("Без ИНН")))
        .goods(1, 1)
        .decl(2, N2, importDecl("", S("Без ИНН")))
        .goods(2, 1);
    set.write();
    EXPECT_EQ(MirdexOldLoader(env).LoadDeclarationHeadAuto({N1, N2}), 2);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE NAME_ORGANIZ = 'Без ИНН' AND INN IS NULL")), 2);
}

// Client 7701 already has contract 61 with STATE '03' and contract 62 with STATE '02', and box 14
// of both declarations is emptied through G143_D.
TEST_F(MirdexOldTest, ContractWithoutBox14) {
    // The first contract in force of a known client; a generated one for a new client.
    auto& a = db.attachment();
    a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (50, 'Ромашка', '7701')"));
    a.exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (61, 50, 'Д-1', '03')"));
    a.exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (62, 50, 'Д-2', '02')"));
    set.decl(1, N1, importDecl("7701", S("Ромашка"), {{S("G143_D"), S("")}}))
        .goods(1, 1)
        .decl(2, N2, importDecl("7702", S("Лютик"), {{S("G143_D"), S("")}}))
        .goods(2, 1);
    set.write();
    EXPECT_EQ(MirdexOldLoader(env).LoadDeclarationHeadAuto({N1, N2}), 2);
    // The known client gets contract 62 and code 100. The new client 7702 gets a contract that has
    // a number but no date.
    EXPECT_EQ(ui.codes(N1), (QList<std::pair<int, int>>{{100, 0}, {1000, 0}}));
    EXPECT_EQ(
        count(S(
            "SELECT COUNT(*) FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD WHERE U.ID_DOG = 62")),
        1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR D JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ "
                      "WHERE O.INN = '7702' AND D.NUM_DOG IS NOT NULL AND D.DOG_DATE IS NULL")),
              1);
}

TEST_F(MirdexOldTest, ContractByTheDocumentOfBox44) {
    // With DogG44 set, the contract is read from a box 44 document instead of box 14.
    settings.writeBool(S("Decl"), S("DogG44"), true);
    settings.writeString(S("Decl"), S("DogG44Num"), S("")); // empty: the default code (2017)
    // N1 has a document of another code first; its "2017" text "К-77, доп." gives the number К-77.
    // N2 names К-77 directly. N3 has its "2017" document only on goods 2.
    set.decl(1, N1, importDecl("7701", S("Ромашка")))
        .goods(1, 1)
        .box44(1, 1, "02011", "X")
        .box44(1, 1, "2017", "К-77, доп.")
        .decl(2, N2, importDecl("7701", S("Ромашка")))
        .goods(2, 1)
        .box44(2, 1, "2017", "К-77")
        .decl(3, N3, importDecl("7701", S("Ромашка")))
        .goods(3, 1)
        .goods(3, 2)
        .box44(3, 2, "2017", "К-78");
    set.write();
    EXPECT_EQ(MirdexOldLoader(env).LoadDeclarationHeadAuto({N1, N2, N3}), 2);
    // N3 fails with code 20 and record 3 of Decl.Db. The other two declarations share one contract
    // К-77, and the box 14 contract 123/45 is never made.
    EXPECT_EQ(ui.codes(N3), (QList<std::pair<int, int>>{{20, 0}}));
    EXPECT_EQ(ui.text(N3, 20),
              S("таблица Decl.Db, запись 3: Невозможно выделить номер договора из графы 44"));
    // The second declaration of the client names the same contract: found, not made twice.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR WHERE NUM_DOG = 'К-77'")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR WHERE NUM_DOG = '123/45'")), 0);
}

// Decl.Db holds seven cases for the search of new declarations. N2 is marked deleted. Record 3 has
// a number without its last part. N4 was filed on 1 March and N5 on 10 March. Record 6 has a blank
// number. Record 7 has a date past the range of QDate.
TEST_F(MirdexOldTest, NewDeclarationsOfThePeriod) {
    const Row outside{{S("G542"), QDate(2004, 3, 1)}};
    set.decl(1, N1, importDecl("7701", S("А")))
        .decl(2, N2, importDecl("7701", S("А"), {{S("DELETED"), true}}))
        .decl(3, S("10130010/150304"), importDecl("7701", S("А")))
        .decl(4, N4, importDecl("7701", S("А"), outside))
        .decl(5, N5, importDecl("7701", S("А"), {{S("G542"), QDate(2004, 3, 10)}}))
        .decl(6, S("  "), importDecl("7701", S("А")))
        // a filed day past what a date can be, as a damaged day count gives it: passed over
        .decl(7, S("10130010/150304/0000007"), importDecl("7701", S("А"), {{S("G542"), QDate(10000, 1, 1)}}));
    set.write();
    // N5 is entered in the main database, so it is no longer new even though it falls within ten
    // days.
    auto& a = db.attachment();
    a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (50, 'А')"));
    a.exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (60, 50, 'Д', '02')"));
    a.exec(S("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('U1', 60, '2004-03-15')"));
    a.exec(S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES (:N, 'U1', '2004-03-15')"),
           {{S("N"), N5}});
    // Today is 20.03.2004: ten days back reach 10.03.2004.
    EXPECT_EQ(MirdexOldLoader(env).NewDeclarations(10), (QStringList{N1, N2}));
    EXPECT_EQ(MirdexOldLoader(env).NewDeclarations(30), (QStringList{N1, N2, N4}));

    // A table without the filed day is damaged, not a table of no new declarations.
    const QString path = dir.filePath(S("mirdex/Decl.Db"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray raw = file.readAll();
    file.close();
    // The search pattern has five bytes, so it includes the terminating NUL and matches the whole
    // field name "G542". Setting byte at + 3 to 'X' renames the field, and the filed day can no
    // longer be found.
    const qsizetype at = raw.indexOf(QByteArray("G542", 5));
    ASSERT_GE(at, 0);
    raw[at + 3] = 'X';
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(raw);
    file.close();
    // The search must throw instead of returning an empty list.
    EXPECT_THROW(MirdexOldLoader(env).NewDeclarations(30), orv::OutsideTableError);
}

// Decl.Db is written with no declarations, and the confirmation callback refuses the first
// question and accepts the second.
TEST_F(MirdexOldTest, CommandWithNothingNewReportsNoneOfNone) {
    set.write();
    int asked = 0;
    QString question;
    orv::mirdexold::MirdexOldCommands commands(env, {[&](const QString& what) {
                                                         question = what;
                                                         return ++asked == 2;
                                                     },
                                                     {}});
    // With the command refused, no load runs and nothing is reported.
    commands.mnGTDAutoDeclClick(); // refused
    // The question says what the command does.
    EXPECT_TRUE(question.startsWith(S("Будут загружены новые ГТД из базы Мирдекса за последние ")))
        << question.toStdString();
    EXPECT_TRUE(ui.informed.isEmpty());
    // When accepted, the command runs over an empty list. The informed text gives 0 of 0 and 0
    // seconds, and one empty protocol is still shown.
    commands.mnGTDAutoDeclClick();
    EXPECT_EQ(ui.total, 0);
    ASSERT_EQ(ui.informed.size(), 1);
    EXPECT_EQ(ui.informed[0], S("Успешно загружено 0 ГТД из 0.\n\rЗатрачено 0 секунд."));
    ASSERT_EQ(ui.protocols.size(), 1);
    EXPECT_TRUE(ui.protocols[0].isEmpty());
}

// Headers of N1 and N2 are inserted directly, because the goods-only load needs the header already
// in the main database.
TEST_F(MirdexOldTest, GoodsOnlyLoad) {
    auto& a = db.attachment();
    a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (50, 'А')"));
    a.exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (60, 50, 'Д', '02')"));
    a.exec(S("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('U1', 60, '2004-03-15')"));
    for (const QString& n : {N1, N2})
        a.exec(S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES (:N, 'U1', '2004-03-15')"),
               {{S("N"), n}});
    // Goods 2 of N1 has a name of 260 characters. N2 has no goods in Мирдекс, and N3 is not in
    // Мирдекс at all.
    set.decl(1, N1, importDecl("7701", S("А")))
        .goods(1, 1, {{S("NBLANK"), S("B1")}})
        .goods(1, 2, {{S("G312"), QString(260, QChar(0x0416))}})
        .box47(1, 1, "10", "0", "", "0.15", "%")
        .box47(1, 2, "20", "40", "УР")
        .decl(2, N2, importDecl("7702", S("Б")));
    set.write();
    addBlank("B1", 0);
    MirdexOldLoader loader(env);

    loader.LoadDeclarationGoods(N1, QDate(2004, 3, 15));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :N"), {{S("N"), N1}}), 2);
    // The fee of 1.50 lands on goods 2, and the duty of 40 lands there too with the code 122
    // message.
    EXPECT_EQ(goodsField(N1, 2, "T_TAMPROC"), S("1.50"));
    EXPECT_EQ(goodsField(N1, 2, "T_IMPPOSHL"), S("40.00"));
    // The 260-character name is stored with 250, reported as code 203 under goods 2.
    EXPECT_EQ(count(S("SELECT CHAR_LENGTH(NAME_TOV) FROM GTD_TOV WHERE ID_GTD = :N AND ID_TOV = 2"),
                    {{S("N"), N1}}),
              250);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM BLANKS WHERE ID_GTD = :N"), {{S("N"), N1}}), 1);
    // The goods-only load writes goods and blanks but no box B payments.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM VIEW_PAY_RUB WHERE ID_GTD = :N"), {{S("N"), N1}}), 0);
    ASSERT_EQ(ui.protocols.size(), 1);
    EXPECT_EQ(ui.codes(N1), (QList<std::pair<int, int>>{{203, 2}, {122, 2}}));
    EXPECT_EQ(tables.declTablesUseCount(), 0);

    // Goods the declaration holds already: the key fails and nothing of the call stays.
    a.exec(S("UPDATE BLANKS SET ID_GTD = NULL"));
    EXPECT_ANY_THROW(loader.LoadDeclarationGoods(N1, QDate(2004, 3, 15)));
    // The goods stay at two and the blank stays unbound, so the blank write of the failed call is
    // undone too. No dataset is left in editing, and no new protocol is shown.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :N"), {{S("N"), N1}}), 2);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM BLANKS WHERE ID_GTD IS NOT NULL")), 0);
    EXPECT_FALSE(dm.qGTDTov->isEditing());
    EXPECT_EQ(ui.protocols.size(), 1);

    // No goods lines in Мирдекс; a number Мирдекс does not hold.
    try {
        // A header with no goods rows in Мирдекс throws class 40, not a LoadError.
        loader.LoadDeclarationGoods(N2, QDate(2004, 3, 15));
        ADD_FAILURE() << "no error";
    } catch (const EGTDexception& e) {
        EXPECT_EQ(e.GetErrorClass(), 40);
        EXPECT_EQ(e.GetErrorText(), S("Не обнаружены товары по ГТД"));
    }
    try {
        loader.LoadDeclarationGoods(N3, QDate(2004, 3, 15));
        ADD_FAILURE() << "no error";
    } catch (const orv::mirdexold::MirdexDeclarationNotFound& e) {
        EXPECT_EQ(e.message(), S("ГТД не найдена в базе данных программы \"Мирдекс для Windows\""));
        EXPECT_EQ(e.helpContext(), 59);
    }
    EXPECT_EQ(tables.declTablesUseCount(), 0);
    // After all calls the declaration tables are closed and no error collector is left set.
    EXPECT_EQ(load::Errors(), nullptr);
}

// A blank that cannot be written off is told with its goods line, before the messages of
// reading the line.
TEST_F(MirdexOldTest, BlankMessagesStandWithTheirGoodsLine) {
    // Both goods have unregistered blanks and an empty commodity code, so each goods line gets two
    // messages.
    set.decl(1, N1, importDecl("7701", S("Ромашка")))
        .goods(1, 1, {{S("NBLANK"), S("B1")}, {S("G33"), S("")}})
        .goods(1, 2, {{S("NBLANK"), S("B2")}, {S("G33"), S("")}});
    set.write();
    EXPECT_EQ(MirdexOldLoader(env).LoadDeclarationHeadAuto({N1}), 1);
    // Each goods line's blank message comes right before its code 150, and goods 1 gets 900 while
    // goods 2 gets 901.
    EXPECT_EQ(ui.codes(N1), (QList<std::pair<int, int>>{{900, 1}, {150, 1}, {901, 2}, {150, 2}, {1000, 0}}));
}

// A box-B row or a goods row the main database refuses fails its declaration under the step of
// the write that was refused; a number already stored fails at the header with the database's
// own message.
TEST_F(MirdexOldTest, RefusedRowsFailUnderTheirStep) {
    set.decl(1, N1, importDecl("7701", S("Ромашка")))
        .goods(1, 1)
        .boxB(1, 1, "10", "300", "643")
        .decl(2, N2, importDecl("7702", S("Лютик")))
        .goods(2, 1)
        .boxB(2, 1, "10", "300", "643")
        .decl(3, N3, importDecl("7703", S("Клевер")))
        .goods(3, 1);
    set.write();
    // N3 is loaded first, so the later batch meets an existing header for it.
    EXPECT_EQ(MirdexOldLoader(env).LoadDeclarationHeadAuto({N3}), 1);
    {
        // The triggers are created in their own committed transaction so that the loader's
        // transactions see them. Each one raises E_ORV only for inserts with the ID_GTD of its
        // declaration: PAY_RUBLE for N1 and GTD_TOV for N2.
        fb::TransactionGuard ddl(db.attachment());
        for (const auto& [table, number] : {std::pair{"PAY_RUBLE", N1}, std::pair{"GTD_TOV", N2}})
            db.attachment().executeImmediate(
                ddl, S("CREATE TRIGGER TEST_REFUSE_") + S(table) + S(" FOR ") + S(table) +
                         S(" ACTIVE BEFORE INSERT POSITION 9 AS BEGIN IF (NEW.ID_GTD = '") + number +
                         S("') THEN EXCEPTION E_ORV 'refused'; END"));
        ddl.commit();
    }
    // All three declarations fail, so the call returns 0. Each message opens with the phase of the
    // refused write.
    EXPECT_EQ(MirdexOldLoader(env).LoadDeclarationHeadAuto({N1, N2, N3}), 0);
    EXPECT_TRUE(ui.text(N1, 1).startsWith(S("Фаза: загрузка графы В. "))) << ui.text(N1, 1).toStdString();
    EXPECT_TRUE(ui.text(N2, 1).startsWith(S("Фаза: загрузка товаров. "))) << ui.text(N2, 1).toStdString();
    // The duplicate header message gives the key column's caption and the number in quotes.
    EXPECT_EQ(ui.text(N3, 1), S("Фаза: создание заголовка ГТД. Запись с такими значениями уже есть: № ГТД "
                                "«10130010/150304/0000003»."))
        << ui.text(N3, 1).toStdString();
}
