// The customs value adjustment of a declaration already in the main database, read from the
// older-layout Мирдекс database: the latest adjustment of the declaration clears and refills
// the goods rows it lists, all of them or none.

#include "MirdexFixture.h"

#include <QFile>

#include "import/framework/DmLinks.h"
#include "import/framework/LoadErrors.h"
#include "import/ulmexold/UlmexOldKts.h"

namespace mirdextest {
namespace {

class MirdexKtsTest : public MirdexOldTest {
protected:
    // The declaration in the main database, its goods holding values an adjustment replaces;
    // goods 3 has a commodity code whose fee is reckoned on the declaration's total.
    void storeDeclaration(const QString& number, const QString& card, int goodsCount) {
        auto& a = db.attachment();
        a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) SELECT 50, 'Ромашка' FROM RDB$DATABASE "
                 "WHERE NOT EXISTS (SELECT 1 FROM ORGANIZ WHERE ID_ORGANIZ = 50)"));
        a.exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) SELECT 60, 50, 'Д-1', '02' FROM "
                 "RDB$DATABASE "
                 "WHERE NOT EXISTS (SELECT 1 FROM DOGOVOR WHERE ID_DOG = 60)"));
        a.exec(S("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES (:C, 60, '2004-03-15')"),
               {{S("C"), card}});
        a.exec(S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES (:N, :C, '2004-03-15')"),
               {{S("N"), number}, {S("C"), card}});
        for (int g = 1; g <= goodsCount; ++g)
            a.exec(S("INSERT INTO GTD_TOV (ID_TOV, ID_GTD, NAME_TOV, T_TNVED, T_TRANSPORT, T_STATCOST, "
                     "T_NETTO, T_TAMPROC, "
                     "T_IMPPOSHL, T_NDS, U_T_NDS, T_AKCIZ_U) VALUES (:G, :N, 'Станки', :T, '30', 1, 12.5, "
                     "99, 99, 99, 5, 1)"),
                   {{S("G"), g}, {S("N"), number}, {S("T"), g == 3 ? S("7118900000") : S("8458110000")}});
    }

    orv::ulmexold::UlmexOldKtsLoader loader() {
        return orv::ulmexold::UlmexOldKtsLoader(
            {orv::load::mainDataOf(dm), &tables, &settings, &ui, &ui, &ui, {}});
    }

    const QDate regDate{2004, 3, 15};
};

TEST_F(MirdexKtsTest, LatestAdjustmentRefillsTheGoodsItLists) {
    set.decl(1, N1, importDecl("7701", S("Ромашка")))
        .kts(1, 1)
        .ktsGoods(1, 1, 1, "999.00", "5000.00")
        .ktsPay(1, 1, 1, "20", "500.00")
        .kts(1, 2)
        .ktsGoods(1, 2, 1, "55.00", "1000.00")
        .ktsGoods(1, 2, 3, "77.00", "1000.00")
        .ktsPay(1, 2, 1, "10", "0", "", "15%", "%")
        .ktsPay(1, 2, 1, "10", "0", "", "5 %", "%")
        .ktsPay(1, 2, 1, "20", "100.00", "УР")
        .ktsPay(1, 2, 1, "40", "200.00", "УН")
        .ktsPay(1, 2, 1, "50", "5.00")
        .ktsPay(1, 2, 3, "81", "10.00");
    set.write();
    storeDeclaration(N1, S("0001/0001"), 3);

    auto kts = loader();
    kts.LoadKtsOld(N1, false, true, regDate);

    const struct {
        int goods;
        const char* field;
        const char* value;
    } cases[] = {
        // Only the second adjustment counts; cleared and filled again, name, codes and set flags kept.
        {1, "T_STATCOST", "55.00"},
        {1, "T_TAMPROC", "200.00"},
        {1, "T_IMPPOSHL", "100.00"},
        {1, "T_NDS", "200.00"},
        {1, "T_NETTO", ""},
        {1, "U_T_NDS", ""},
        {1, "T_IMPPOSHL_U", "1"},
        {1, "T_NDS_U", "1"},
        {1, "T_TAMPROC_U", ""},
        {1, "T_AKCIZ_U", "1"},
        {1, "NAME_TOV", "Станки"},
        {1, "T_TRANSPORT", "30"},
        // Goods the adjustment does not list keep everything.
        {2, "T_STATCOST", "1.00"},
        {2, "T_NETTO", "12.50"},
        {2, "T_NDS", "99.00"},
        // 20 % of the declaration's total of 2000 dollars at 30 for the code reckoned so.
        {3, "T_STATCOST", "77.00"},
        {3, "T_TAMPROC", "12000.00"},
        {3, "T_AKCIZ", "10.00"},
        {3, "T_IMPPOSHL", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " of goods " + std::to_string(c.goods));
        EXPECT_EQ(goodsField(N1, c.goods, c.field), S(c.value));
    }
    // The "УР" duty and the penalty (a class the adjustment does not write) are in the protocol.
    ASSERT_EQ(ui.protocols.size(), 1);
    EXPECT_EQ(ui.codes(N1), (QList<std::pair<int, int>>{{122, 1}, {120, 1}}));
    EXPECT_EQ(tables.declTablesUseCount(), 0);
}

TEST_F(MirdexKtsTest, FailuresLeaveTheGoodsAsTheyWere) {
    set.decl(1, N1, importDecl("7701", S("Ромашка")))
        .decl(2, N2, importDecl("7701", S("Ромашка")))
        .decl(3, N3, importDecl("7701", S("Ромашка")))
        .kts(1, 1)
        .ktsGoods(1, 1, 1, "55.00", "1000.00")
        .ktsGoods(1, 1, 7, "66.00", "1000.00")
        .kts(3, 1)
        .ktsGoods(3, 1, 1, "55.00", "1000.00");
    set.write();
    storeDeclaration(N1, S("0001/0001"), 1);
    storeDeclaration(N2, S("0001/0002"), 1);
    auto kts = loader();

    // Goods 7 is not among the declaration's: goods 1 written before it is taken back.
    try {
        kts.LoadKtsOld(N1, false, true, regDate);
        ADD_FAILURE() << "no error";
    } catch (const load::LoadError& e) {
        EXPECT_EQ(e.message(), S("Не найден товар для корректировки"));
    }
    EXPECT_EQ(goodsField(N1, 1, "T_STATCOST"), S("1.00"));
    EXPECT_EQ(goodsField(N1, 1, "T_NETTO"), S("12.50"));

    // A declaration without an adjustment has no goods to correct.
    try {
        kts.LoadKtsOld(N2, false, true, regDate);
        ADD_FAILURE() << "no error";
    } catch (const EGTDexception& e) {
        EXPECT_EQ(e.GetErrorClass(), 81);
    }
    EXPECT_EQ(goodsField(N2, 1, "T_STATCOST"), S("1.00"));

    // A number the Мирдекс database does not hold.
    try {
        kts.LoadKtsOld(N4, false, true, regDate);
        ADD_FAILURE() << "no error";
    } catch (const load::LoadError& e) {
        EXPECT_EQ(e.message(),
                  S("Не найдена ГТД в базе Мирдекса. Проверьте правильность пути в настройках программы!"));
    }
    EXPECT_TRUE(ui.protocols.isEmpty());
    EXPECT_EQ(tables.declTablesUseCount(), 0);

    // Not single: the caller's tables stay open, and a declaration the main database lacks is
    // refused before any goods is looked for.
    tables.OpenDbDecl();
    tables.OpenDeclTables();
    try {
        kts.LoadKtsOld(N3, false, false, regDate);
        ADD_FAILURE() << "no error";
    } catch (const load::LoadError& e) {
        EXPECT_EQ(e.message(), S("Не найден товар для корректировки"));
    }
    EXPECT_EQ(tables.declTablesUseCount(), 1);
    tables.CloseDeclTables();
}

// A table of the Мирдекс database the reader refuses stops the adjustment before any goods is
// touched, with the loader's error naming the file; the tables are closed again.
TEST_F(MirdexKtsTest, RefusedTableWritesNothing) {
    set.decl(1, N1, importDecl("7701", S("Ромашка"))).kts(1, 1).ktsGoods(1, 1, 1, "55.00", "1000.00");
    set.write();
    storeDeclaration(N1, S("0001/0001"), 1);
    {
        QFile f(set.folder() + S("/KTS_Dob.Db"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(30)); // a header cut short
    }
    auto kts = loader();
    try {
        kts.LoadKtsOld(N1, false, true, regDate);
        ADD_FAILURE() << "the adjustment went on";
    } catch (const load::LoadError& e) {
        EXPECT_TRUE(e.message().startsWith(S("Не удается подключится к базе Мирдекса (")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(S("KTS_Dob.Db"))) << e.message().toStdString();
    }
    EXPECT_EQ(goodsField(N1, 1, "T_STATCOST"), S("1.00"));
    EXPECT_TRUE(ui.protocols.isEmpty());
    EXPECT_EQ(tables.declTablesUseCount(), 0);

    set.write();
    kts.LoadKtsOld(N1, false, true, regDate);
    EXPECT_EQ(goodsField(N1, 1, "T_STATCOST"), S("55.00"));
}

} // namespace
} // namespace mirdextest
