// ДКД from the older-layout Мирдекс database: fees of the declaration's rates, box B from the
// declaration row, payment groups of the goods rows, the load and the update.

#include "MirdexFixture.h"

#include "app/StartupProgress.h"
#include "app/dm/LoadSession.h"
#include "import/framework/DmLinks.h"
#include "import/framework/LoadErrors.h"
#include "import/mirdexold/DkdLoader.h"
#include "import/mirdexold/MirdexOldLoader.h"
#include "platform/data/Query.h"

using namespace mirdextest;
using orv::mirdexold::DkdFeeRate;
using orv::mirdexold::DkdLoader;

namespace {

// A ДКД of the type with condition 7, filed on 15.03.2004, its client in box 8.
Row dkd(const Row& extra = {}) {
    Row r = importDecl(
        "7701", S("Ромашка"),
        {{S("G012"), S("ДК")}, {S("G143_D"), S("")}, {S("G221"), S("840")}, {S("G23"), dec("30")}});
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r[it.key()] = it.value();
    return r;
}

Row group(const char* letter, const char* code, const char* amount, const char* method = "") {
    return {{S("G471") + S(letter), S(code)},
            {S("G474") + S(letter), dec(amount)},
            {S("G475") + S(letter), S(method)}};
}

Row merged(std::initializer_list<Row> rows) {
    Row out;
    for (const Row& r : rows)
        for (auto it = r.begin(); it != r.end(); ++it)
            out[it.key()] = it.value();
    return out;
}

struct NoProgress : orv::app::StartupProgress {
    void SetProgressMax(int) override {}
    void StepProgress() override {}
};

} // namespace

TEST(MirdexOldDkdFees, RatesAndTheirShares) {
    const struct {
        const char* rate;
        const char* price;
        const char* factor;
        int k, n;
        const char* fee;
    } cases[] = {
        {"0,15%", "1000", "30", 1, 1, "45"},   // a share of the price in roubles
        {"0.15 %", "1000", "0", 1, 1, "1.5"},  // no rate in the ДКД: the price as it stands
        {"500", "1000", "30", 1, 3, "166.67"}, // a fixed sum shared among the lines
        {"500", "1000", "30", 2, 3, "166.67"},
        {"500", "1000", "30", 3, 3, "166.66"}, // the last line takes what is left
        {"500", "1000", "30", 1, 1, "500"},
        {"", "1000", "30", 1, 1, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " line " + std::to_string(c.k) + " of " + std::to_string(c.n));
        const DkdFeeRate r = orv::mirdexold::ParseDkdFeeRate(S(c.rate));
        EXPECT_EQ(
            orv::mirdexold::DkdGoodsFee(r, Decimal::parse(S(c.price)), Decimal::parse(S(c.factor)), c.k, c.n),
            Decimal::parse(S(c.fee)));
    }
}

TEST_F(MirdexOldTest, DkdLoadWritesTheChainFromTheDeclarationRow) {
    const Row boxB{{S("GB11"), S("10")},    {S("GB12"), dec("300")}, {S("GB21"), S("98")},
                   {S("GB22"), dec("100")}, {S("GB24"), S("643")},   {S("GB31"), S("96")},
                   {S("GB32"), dec("50")}};
    set.decl(1, N1, dkd(merged({boxB, {{S("G473"), S("0,15%")}, {S("G473A"), S("500")}}})))
        .goods(1, 1,
               merged({{{S("G42"), dec("1000")}, {S("NBLANK"), S("B1")}},
                       group("B", "20", "150", "УН"),
                       group("E", "40", "200", "УР"),
                       group("C", "10", "7"),
                       group("D", "61", "3")}))
        .goods(1, 2, {{S("G42"), dec("1000")}})
        .goods(1, 3, {{S("G42"), dec("2000")}})
        // No rate in the ДКД: the percentage of the price itself; box B of class 8 is unknown here.
        .decl(2, N2,
              dkd({{S("G23"), OutsideValue()},
                   {S("G473"), S("1%")},
                   {S("GB11"), S("50")},
                   {S("GB12"), dec("5")}}))
        .goods(2, 1, {{S("G42"), dec("200")}})
        // A rate written per 100 units of the currency.
        .decl(3, N3, dkd({{S("G221"), S("392")}, {S("G23"), dec("27")}, {S("G473"), S("10%")}}))
        .goods(3, 1, {{S("G42"), dec("1000")}})
        // A payment code that is not a number ends the ДКД.
        .decl(4, N4, dkd({{S("GB21"), S("1A")}, {S("GB22"), dec("1")}}))
        .goods(4, 1)
        // The clearance fee has no currency column: in dollars it fails the ДКД.
        .decl(5, N5, dkd({{S("GB21"), S("10")}, {S("GB22"), dec("1")}, {S("GB24"), S("840")}}))
        .goods(5, 1);
    set.write();
    addBlank("B1", 0);

    EXPECT_EQ(DkdLoader(env).LoadDeclarationHeadDKD({N1, N2, N3, N4, N5}), 3);
    ASSERT_EQ(ui.informed.size(), 1);
    EXPECT_TRUE(ui.informed[0].startsWith(S("Успешно загружено 3 ГТД из 5.")))
        << ui.informed[0].toStdString();
    EXPECT_EQ(ui.text(N5, 1),
              S("Фаза: загрузка графы В. таблица Decl.Db, запись 5, поле GB24: Внутренняя ошибка в "
                "процедуре SetPay (валюта)"));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE TPO = '2' AND GTD_TYPE = 'ИМДК' AND GBSUM = 0")), 3);
    // Box B: the fee in roubles, code 98 of class 9 to the duty, code 96 of class 9 nowhere.
    EXPECT_EQ(payField(S("VIEW_PAY_RUB"), N1, "R_TAMPROC"), S("300.00"));
    EXPECT_EQ(payField(S("VIEW_PAY_RUB"), N1, "R_IMPPOSHL"), S("100.00"));
    EXPECT_EQ(payField(S("VIEW_PAY_RUB"), N1, "R_PENI"), S("0.00"));
    EXPECT_EQ(payField(S("VIEW_PAY_RUB"), N1, "R_WHOPAID"), S("1"));

    const struct {
        const QString& number;
        int goods;
        const char* field;
        const char* value;
    } goods[] = {
        // 0.15 % of 1000 at 30, plus a third of 500.
        {N1, 1, "T_TAMPROC", "211.67"},  {N1, 2, "T_TAMPROC", "211.67"}, {N1, 3, "T_TAMPROC", "256.66"},
        {N1, 1, "T_IMPPOSHL", "150.00"}, {N1, 1, "T_IMPPOSHL_U", "1"},   {N1, 1, "T_NDS", "200.00"},
        {N1, 1, "T_NDS_U", "1"},         {N1, 2, "T_IMPPOSHL", ""},      {N2, 1, "T_TAMPROC", "2.00"},
        {N3, 1, "T_TAMPROC", "27.00"},
    };
    for (const auto& g : goods) {
        SCOPED_TRACE(std::string(g.field) + " of goods " + std::to_string(g.goods) + " of " +
                     g.number.toStdString());
        EXPECT_EQ(goodsField(g.number, g.goods, g.field), S(g.value));
    }
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM BLANKS WHERE ID_GTD = :N"), {{S("N"), N1}}), 1);
    // Box 14 is empty without a code 100; the group of class 7 is unknown on the goods.
    EXPECT_EQ(ui.codes(N1), (QList<std::pair<int, int>>{{122, 1}, {120, 1}, {1001, 0}}));
    EXPECT_EQ(ui.codes(N2), (QList<std::pair<int, int>>{{112, 0}, {1001, 0}}));
    EXPECT_EQ(ui.codes(N4), (QList<std::pair<int, int>>{{1, 0}}));
    EXPECT_TRUE(ui.text(N4, 1).startsWith(S("Фаза: загрузка графы В. "))) << ui.text(N4, 1).toStdString();
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :N"), {{S("N"), N4}}), 0);
}

// Loaded a second time, a declaration or ДКД fails at its header before anything of its body is
// read: no blank written off, no line of box B or of its goods recorded.
TEST_F(MirdexOldTest, TakenNumberFailsAtTheHeaderBeforeTheBody) {
    set.decl(1, N1, importDecl("7701", S("Ромашка")))
        .goods(1, 1, {{S("NBLANK"), S("B8")}})
        .decl(2, N2, dkd({{S("GB11"), S("50")}, {S("GB12"), dec("5")}}))
        .goods(2, 1, {{S("NBLANK"), S("B9")}, {S("G42"), dec("100")}});
    set.write();
    const struct {
        const QString& number;
        std::function<int()> load;
    } cases[] = {
        {N1, [this] { return orv::mirdexold::MirdexOldLoader(env).LoadDeclarationHeadAuto({N1}); }},
        {N2, [this] { return DkdLoader(env).LoadDeclarationHeadDKD({N2}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        ASSERT_EQ(c.load(), 1);
        EXPECT_TRUE(ui.codes(c.number).contains(std::pair{900, 1}));
        EXPECT_EQ(c.load(), 0);
        EXPECT_EQ(ui.codes(c.number), (QList<std::pair<int, int>>{{1, 0}}));
        EXPECT_TRUE(ui.text(c.number, 1).startsWith(S("Фаза: создание заголовка ГТД. ")))
            << ui.text(c.number, 1).toStdString();
    }
}

// A declaration whose number (G07) is malformed is refused, naming its table, record and field,
// and never loaded under it; a detail row whose ND is no declaration's belongs to none, and is
// named as left out.
TEST_F(MirdexOldTest, DamagedKeysRefuseTheDeclarationsTheyMayBelongTo) {
    const QString garbled = S("1013О010/150304/0000003");
    set.decl(1, N1, importDecl("7701", S("Ромашка")))
        .goods(1, 1)
        .decl(3, garbled, importDecl("7703", S("Клевер")))
        .goods(3, 1);
    set.write();
    orv::mirdexold::MirdexOldLoader loader(env);
    EXPECT_EQ(loader.LoadDeclarationHeadAuto({N1, garbled}), 1);
    EXPECT_TRUE(ui.text(garbled, 1)
                    .endsWith(S("Набор таблиц поврежден: таблица Decl.Db, запись 2, поле G07 не читается")))
        << ui.text(garbled, 1).toStdString();
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 1);

    set.decl(2, N2, importDecl("7702", S("Лютик"))).goods(2, 1).goods(9, 1);
    set.write();
    EXPECT_EQ(loader.LoadDeclarationHeadAuto({N2}), 1);
    EXPECT_EQ(
        ui.text(QString(), 1),
        S("Строка не загружена: таблица DobList.Db, запись 4, поле ND: нет декларации с таким ключом (9)"));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 2);
}

TEST_F(MirdexOldTest, DkdClientOfATransitIsFoundByName) {
    const Row transit{
        {S("G011"), S("ТР")}, {S("G082"), S("Перевозчик")}, {S("G083"), S("Тверь")}, {S("G084C"), S("7799")}};
    set.decl(1, N1, dkd(transit))
        .goods(1, 1)
        .decl(2, N2, dkd(transit))
        .goods(2, 1)
        .decl(3, N3, dkd({{S("G011"), S("ЭК")}, {S("G022"), S("")}}))
        .goods(3, 1);
    set.write();
    EXPECT_EQ(DkdLoader(env).LoadDeclarationHeadDKD({N1, N2, N3}), 2);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE NAME_ORGANIZ = 'Перевозчик' AND INN = '0' "
                      "AND ADR_ORGANIZ = 'Тверь' AND OKPO IS NULL")),
              1);
    EXPECT_EQ(
        count(S("SELECT COUNT(DISTINCT U.ID_DOG) FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD")),
        1);
    EXPECT_EQ(ui.codes(N3), (QList<std::pair<int, int>>{{10, 0}}));
}

TEST_F(MirdexOldTest, DkdContractByBox44TakesAnEmptyStoredCodeAsItIs) {
    settings.writeBool(S("Decl"), S("DogG44"), true);
    set.decl(1, N1, dkd()).goods(1, 1).box44(1, 1, "2017", "К-1");
    set.write();
    // No stored code: the default one.
    EXPECT_EQ(DkdLoader(env).LoadDeclarationHeadDKD({N1}), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR WHERE NUM_DOG = 'К-1'")), 1);
    // An empty stored code matches no document of kind 2017.
    settings.writeString(S("Decl"), S("DogG44Num"), S(""));
    MirdexSet again(set.folder());
    again.decl(2, N2, dkd()).goods(2, 1).box44(2, 1, "2017", "К-2").write();
    EXPECT_EQ(DkdLoader(env).LoadDeclarationHeadDKD({N2}), 0);
    EXPECT_EQ(ui.codes(N2), (QList<std::pair<int, int>>{{20, 0}}));
}

TEST_F(MirdexOldTest, DkdCommandsTakeTheNumbersOfTheBrowser) {
    set.decl(1, N1, dkd()).goods(1, 1);
    set.write();
    QStringList captions;
    std::optional<QStringList> answer;
    orv::mirdexold::MirdexOldCommands commands(env, {{}, [&](const QString& caption) {
                                                         captions << caption;
                                                         return answer;
                                                     }});
    commands.mnDKDDeclClick(); // Cancel
    EXPECT_TRUE(ui.informed.isEmpty());
    answer = QStringList{N1};
    commands.mnDKDDeclClick();
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE TPO = '2'")), 1);
    commands.N35Click();
    EXPECT_EQ(captions, (QStringList{S("Выбор ДКД для загрузки"), S("Выбор ДКД для загрузки"),
                                     S("Выбор ДКД для обновления")}));
    // The update of a ДКД the main window's lists do not show (they were never opened).
    EXPECT_EQ(ui.codes(N1), (QList<std::pair<int, int>>{{1, 0}}));
    const QStringList names{S("mnGTDAutoDeclClick"), S("mnGTDTovLoadClick"), S("mnDKDDeclClick"),
                            S("N35Click")};
    QStringList handlers;
    for (const auto& h : commands.handlers())
        handlers << h.first;
    EXPECT_EQ(handlers, names);
}

class MirdexOldDkdUpdate : public MirdexOldTest {
protected:
    void SetUp() override {
        MirdexOldTest::SetUp();
        set.decl(1, N1, dkd({{S("G473"), S("0,15%")}}))
            .goods(1, 1, merged({{{S("G42"), dec("1000")}}, group("B", "20", "150")}))
            .goods(1, 2, {{S("G42"), dec("2000")}})
            .decl(2, N2, dkd())
            .goods(2, 1)
            .goods(2, 2);
        set.write();
        ASSERT_EQ(DkdLoader(env).LoadDeclarationHeadDKD({N1, N2}), 2);
        NoProgress progress;
        dm.DMCreate(progress);
        ui.protocols.clear();
    }
};

TEST_F(MirdexOldDkdUpdate, GoodsRowsAreWrittenAnew) {
    auto& a = db.attachment();
    a.exec(S("UPDATE GTD_TOV SET T_NETTO = 5, T_TAMPROC = 1 WHERE ID_GTD = :N"), {{S("N"), N1}});
    // The ДКД's goods 2 is gone from the main database: the ДКД is left as it is.
    a.exec(S("UPDATE GTD_TOV SET T_NETTO = 7 WHERE ID_GTD = :N AND ID_TOV = 1"), {{S("N"), N2}});
    a.exec(S("DELETE FROM GTD_TOV WHERE ID_GTD = :N AND ID_TOV = 2"), {{S("N"), N2}});
    // Мирдекс now says otherwise about goods 1.
    MirdexSet changed(set.folder());
    changed.decl(1, N1, dkd({{S("G473"), S("0,15%")}}))
        .goods(1, 1,
               merged({{{S("G42"), dec("2000")}, {S("G312"), S("Новое имя")}}, group("B", "20", "300")}))
        .goods(1, 2, {{S("G42"), dec("2000")}})
        .decl(2, N2, dkd())
        .goods(2, 1)
        .goods(2, 2);
    changed.write();
    const QString missing = S("10130010/150304/0000099");

    EXPECT_EQ(DkdLoader(env).LoadDeclarationsBatch({missing, N2, N1}), 1);
    EXPECT_EQ(ui.codes(missing), (QList<std::pair<int, int>>{{30, 0}}));
    EXPECT_EQ(ui.codes(N2), (QList<std::pair<int, int>>{{1, 0}}));
    EXPECT_TRUE(ui.text(N2, 1).endsWith(S("Не найден товар для корректировки")))
        << ui.text(N2, 1).toStdString();
    EXPECT_EQ(ui.codes(N1), (QList<std::pair<int, int>>{{1001, 0}}));
    EXPECT_EQ(goodsField(N2, 1, "T_NETTO"), S("7.00"));

    EXPECT_EQ(goodsField(N1, 1, "NAME_TOV"), S("Новое имя"));
    EXPECT_EQ(goodsField(N1, 1, "T_TAMPROC"), S("90.00"));
    EXPECT_EQ(goodsField(N1, 1, "T_IMPPOSHL"), S("300.00"));
    EXPECT_EQ(goodsField(N1, 1, "T_NETTO"), QString());
    EXPECT_EQ(goodsField(N1, 2, "T_TAMPROC"), S("90.00"));
    // The header and the payments stay; the main window is left on the last ДКД.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM VIEW_PAY_RUB WHERE ID_GTD = :N"), {{S("N"), N1}}), 1);
    EXPECT_EQ(dm.qGetGTD->fieldByName(S("ID_GTD")).asString(), N1);
    EXPECT_EQ(tables.declTablesUseCount(), 0);
}

TEST_F(MirdexOldDkdUpdate, ADkdThatIsNotTheFirstOfItsCardIsUpdated) {
    // Both ДКД on one card: the card's declaration list is positioned on the one updated.
    auto& a = db.attachment();
    a.exec(S("UPDATE GTD SET ID_UCHCARD = (SELECT ID_UCHCARD FROM GTD WHERE ID_GTD = :A) WHERE ID_GTD = :B"),
           {{S("A"), N2}, {S("B"), N1}});
    a.exec(S("UPDATE GTD_TOV SET T_NETTO = 5 WHERE ID_GTD = :N"), {{S("N"), N1}});
    EXPECT_EQ(DkdLoader(env).LoadDeclarationsBatch({N1}), 1);
    EXPECT_EQ(ui.codes(N1), (QList<std::pair<int, int>>{{1001, 0}}));
    EXPECT_EQ(goodsField(N1, 1, "T_NETTO"), QString());
    EXPECT_EQ(goodsField(N1, 1, "T_TAMPROC"), S("45.00"));
}

TEST_F(MirdexOldDkdUpdate, GoodsCommandReadsTheCurrentDeclaration) {
    db.attachment().exec(S("DELETE FROM GTD_TOV WHERE ID_GTD = :N"), {{S("N"), N1}});
    {
        orv::load::LoadSession session(dm.dbORV());
        ASSERT_TRUE(orv::load::LocateGTD(session, dm, N1));
    }
    orv::mirdexold::MirdexOldCommands commands(env, {});
    commands.mnGTDTovLoadClick();
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :N"), {{S("N"), N1}}), 2);
    // The declaration's lists were read again.
    EXPECT_EQ(dm.qGetGTD->fieldByName(S("ID_GTD")).asString(), N1);
    EXPECT_EQ(dm.qGTDTov->recordCount(), 2);
}
