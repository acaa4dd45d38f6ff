// The older Мирдекс and ДКД loads as they write their declarations: the client by INN, the
// customs office of the number, the kind and the control sums of the header, and the batches in
// groups (a declaration all or nothing inside its group, a group that cannot be committed, the
// protocol one declaration after another).

#include "MirdexFixture.h"

#include "import/framework/LoadErrors.h"
#include "import/mirdexold/DkdLoader.h"
#include "import/mirdexold/MirdexOldLoader.h"

using namespace mirdextest;
using orv::mirdexold::DkdLoader;
using orv::mirdexold::MirdexOldLoader;

namespace {

// A ДКД of the type with condition 7, its client in box 8.
Row dkd(const char* inn, const QString& name) {
    return importDecl(
        inn, name,
        {{S("G012"), S("ДК")}, {S("G143_D"), S("")}, {S("G221"), S("840")}, {S("G23"), dec("30")}});
}

// (number, code) of every row of the last protocol, in its order.
QList<std::pair<QString, int>> protocolOrder(const RecordingUi& ui) {
    QList<std::pair<QString, int>> out;
    for (const auto& r : ui.protocols.last())
        out.append({r.number, r.code});
    return out;
}

} // namespace

TEST_F(MirdexOldTest, HeadersTakeTheLowestClientOfTheirInnAndTheOfficeOfTheirNumber) {
    auto& a = db.attachment();
    // Two organisations share an INN: the one with the lowest key is the client, for both loads.
    a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (60, 'Ромашка-2', '7701')"));
    a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (50, 'Ромашка', '7701')"));
    // Filed in 2002, when code 23 was a duty of its own (class 2); no rate in the ДКД.
    const QString other = S("10216100/150302/0000002");
    Row older = dkd("7701", S("Ромашка"));
    older[S("G23")] = OutsideValue();
    set.decl(1, N1, importDecl("7701", S("Ромашка")))
        .goods(1, 1)
        .box47(1, 1, "20", "150", "УН")
        .decl(2, other, older)
        .goods(2, 1, {{S("G42"), dec("100")}, {S("G471B"), S("23")}, {S("G474B"), dec("12")}});
    set.write();
    ASSERT_EQ(MirdexOldLoader(env).LoadDeclarationHeadAuto({N1}), 1);
    ASSERT_EQ(DkdLoader(env).LoadDeclarationHeadDKD({other}), 1);

    const struct {
        const QString& number;
        const char* office;
        const char* tpo;
        const char* gbSum;
        const char* g47Sum;
    } headers[] = {
        // The automatic load takes the sums of Мирдекс; a ДКД has none.
        {N1, "10130010", "", "1500.00", "2500.00"},
        {other, "10216100", "2", "0.00", "0.00"},
    };
    for (const auto& h : headers) {
        SCOPED_TRACE(h.number.toStdString());
        const fb::Params id{{S("N"), h.number}};
        EXPECT_EQ(value(S("SELECT D.ID_ORGANIZ FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
                          "JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG WHERE G.ID_GTD = :N"),
                        id),
                  S("50"));
        EXPECT_EQ(value(S("SELECT CUSTOMS_CODE FROM GTD WHERE ID_GTD = :N"), id), S(h.office));
        EXPECT_EQ(value(S("SELECT TPO FROM GTD WHERE ID_GTD = :N"), id), S(h.tpo));
        EXPECT_EQ(value(S("SELECT GBSUM FROM GTD WHERE ID_GTD = :N"), id), S(h.gbSum));
        EXPECT_EQ(value(S("SELECT G47SUM FROM GTD WHERE ID_GTD = :N"), id), S(h.g47Sum));
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM VIEW_PAY_RUB WHERE ID_GTD = :N AND R_WHOPAID = 1"), id), 1);
    }
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '7701'")), 2);
    EXPECT_EQ(goodsField(N1, 1, "T_IMPPOSHL"), S("150.00"));
    EXPECT_EQ(goodsField(N1, 1, "T_IMPPOSHL_U"), S("1"));
    // The additional charge of a ДКД goods group (class 2, code 23) has a column of its own.
    EXPECT_EQ(goodsField(other, 1, "T_DOP3"), S("12.00"));
    EXPECT_EQ(goodsField(other, 1, "T_IMPPOSHL"), QString());
}

TEST_F(MirdexOldTest, ARefusedDeclarationOfAGroupLeavesNothingAndTheProtocolKeepsItsOrder) {
    set.decl(1, N1, importDecl("7701", S("Ромашка")))
        .goods(1, 1, {{S("G33"), S("")}})
        // Goods 1 takes its blank and the payments are written before goods 2 ends the declaration.
        .decl(2, N2, importDecl("7702", S("Лютик")))
        .boxB(2, 1, "10", "300", "643")
        .goods(2, 1, {{S("NBLANK"), S("B1")}})
        .goods(2, 2)
        .box47(2, 2, "77", "1")
        .decl(3, N3, importDecl("7703", S("Клевер"), {{S("G541FIO"), QString(31, QChar(0x0416))}}))
        .goods(3, 1);
    set.write();
    addBlank("B1", 0);
    MirdexOldLoader loader(env);
    loader.setGroupLimits({3, 60000});

    EXPECT_EQ(loader.LoadDeclarationHeadAuto({N1, N2, N3}), 2);
    EXPECT_EQ(ui.loaded, 2);
    EXPECT_EQ(ui.errors, 1);
    const fb::Params n2{{S("N"), N2}};
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :N"), n2), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM PAY_RUBLE WHERE ID_GTD = :N"), n2), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :N"), n2), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM BLANKS WHERE ID_GTD IS NOT NULL")), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '7702'")), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR")), 2);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 2);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 2);

    // Each declaration's own rows, then its outcome, though all three were settled together.
    const QList<std::pair<QString, int>> expected{{N1, 150}, {N1, 1000}, {N2, 85}, {N3, 204}, {N3, 1000}};
    EXPECT_EQ(protocolOrder(ui), expected);
}

TEST_F(MirdexOldTest, AGroupThatCannotBeCommittedReportsEachOfItsDeclarationsAsNotLoaded) {
    // The balance of organisation 700 cannot be stored: the group holding its declaration fails
    // when the balances it touched are brought up to date before the commit.
    db.refuseBalanceOf(700, S("Сбой"), S("7700"));
    set.decl(1, N1, importDecl("7701", S("Ромашка")))
        .goods(1, 1, {{S("G33"), S("")}})
        .decl(2, N2, importDecl("7700", S("Сбой")))
        .goods(2, 1)
        .decl(3, N3, importDecl("7703", S("Клевер")))
        .goods(3, 1)
        .decl(4, N4, dkd("7700", S("Сбой")))
        .goods(4, 1)
        .decl(5, N5, dkd("7705", S("Лютик")))
        .goods(5, 1);
    set.write();

    MirdexOldLoader loader(env);
    loader.setGroupLimits({2, 60000});
    EXPECT_EQ(loader.LoadDeclarationHeadAuto({N1, N2, N3}), 1);
    ASSERT_EQ(ui.informed.size(), 1);
    EXPECT_TRUE(ui.informed[0].startsWith(S("Успешно загружено 1 ГТД из 3.")))
        << ui.informed[0].toStdString();
    EXPECT_EQ(ui.loaded, 1);
    EXPECT_EQ(ui.errors, 2);
    // The group of N1 and N2 is not loaded; the rows N1 recorded are still shown.
    EXPECT_EQ(ui.codes(N1), (QList<std::pair<int, int>>{{150, 1}, {1, 0}}));
    EXPECT_EQ(ui.codes(N2), (QList<std::pair<int, int>>{{1, 0}}));
    EXPECT_TRUE(ui.text(N2, 1).contains(S("balance refused"))) << ui.text(N2, 1).toStdString();
    EXPECT_EQ(ui.codes(N3), (QList<std::pair<int, int>>{{1000, 0}}));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '7701'")), 0);

    // The ДКД load: a group of one ДКД each.
    DkdLoader dkdLoader(env);
    dkdLoader.setGroupLimits({1, 60000});
    EXPECT_EQ(dkdLoader.LoadDeclarationHeadDKD({N4, N5}), 1);
    EXPECT_EQ(ui.codes(N4), (QList<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(ui.codes(N5), (QList<std::pair<int, int>>{{1001, 0}}));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE TPO = '2'")), 1);
}
