// The single load into the current declaration, the КТС loaded with a declaration, and the КТС
// command of one declaration.

#include "MirdexDbFixture.h"

#include "import/framework/LoadErrors.h"

using namespace mirdextest;

namespace {

// Three goods; item 1 pays a fee of 30 roubles and a duty, item 2 VAT and a penalty.
void threeGoods(MirdexFolder& folder, const QString& n) {
    folder.decl(n)
        .goods(n, 1, S("8458110000"), 1000)
        .goods(n, 2, S("8458110000"), 2000)
        .goods(n, 3, S("8458110000"), 3000);
    folder.box47(n, 1, S("10"), S("*"), 0, 30, S("643"))
        .box47(n, 1, S("20"), S("*"), 0, 70, S("643"), S("УН"))
        .box47(n, 2, S("40"), S("*"), 0, 400, S("643"))
        .box47(n, 2, S("50"), S("*"), 0, 5, S("643"));
}

} // namespace

class MirdexSingleTest : public MirdexLoadTest {
protected:
    // The declaration as the main window has it: a header without goods or payments.
    void SetUp() override {
        MirdexLoadTest::SetUp();
        db.attachment().exec(
            S("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('15', '2004-03-16', 100000)"));
        db.attachment().exec(
            S("INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA) VALUES ('7', '2004-03-16', 100000)"));
    }
    void existingDeclaration(const QString& n) {
        db.attachment().exec(S("INSERT INTO GTD (ID_GTD, GTD_DATE) VALUES (:ID, '2004-03-15')"),
                             {{S("ID"), n}});
    }
};

TEST_F(MirdexSingleTest, WhoPaysFollowsTheWriteOffChoice) {
    struct Case {
        const char* name;
        bool paidByClient, fromCard, withZp, foreign;
        const char *whoPaid, *ppNumber, *zpNumber;
        int currencyRows;
        const char* vNds;
    };
    const Case cases[] = {
        // The client pays: no orders, and no application to keep a dollar amount's row.
        {"client", true, false, true, true, "1", "", "", 0, ""},
        // The broker pays from an order but no application: the dollar amount is not kept.
        {"order only", false, false, false, true, "0", "15", "", 0, ""},
        // The broker pays from the chosen order and application.
        {"broker", false, false, true, true, "0", "15", "7", 1, "10"},
        // The broker pays from the customs card: an order and an application are made.
        {"card", false, true, false, true, "0", "ТК-0000001", "ТК-0000002", 1, "10"},
        // An application with nothing in currency still keeps its row, its amounts zero.
        {"application only", false, false, true, false, "0", "15", "7", 1, "0"},
        // Neither an application nor a currency amount: no currency row.
        {"roubles only", false, false, false, false, "0", "15", "", 0, ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        const QString n = numberOf(++i);
        existingDeclaration(n);
        MirdexFolder body(dir.filePath(QStringLiteral("body%1").arg(i)));
        body.decl(n).goods(n, 1, S("8458110000"), 1000).boxB(n, S("10"), 250, S("643"));
        if (c.foreign) body.boxB(n, S("40"), 10, S("840"));
        body.write();
        settings.writeString(S("Decl"), S("Path"), body.folder());
        orv::load::WriteOffChoice choice;
        choice.PaidByClient = c.paidByClient;
        choice.FromCustomsCard = c.fromCard;
        choice.PPNumber = S("15");
        choice.PPDate = S("16.03.2004");
        if (c.withZp) {
            choice.ZPNumber = S("7");
            choice.ZPDate = S("16.03.2004");
        }
        const auto summary = loader.LoadDeclNSingle(n, true, choice);
        ASSERT_EQ(summary.loaded, 1) << c.name << ": " << joined(summary.messages).toStdString();
        EXPECT_EQ(ui.shownMessages.last(), S("Загружено 1 из 1 деклараций")) << c.name;
        EXPECT_EQ(payField(n, "R_WHOPAID"), S(c.whoPaid)) << c.name;
        EXPECT_EQ(payField(n, "R_TAMPROC"), S("250")) << c.name;
        EXPECT_EQ(payField(n, "PP_NUMBER"), c.paidByClient ? QString() : S(c.ppNumber)) << c.name;
        EXPECT_EQ(payRows("VIEW_PAY_VAL", n), c.currencyRows) << c.name;
        if (c.currencyRows) {
            EXPECT_EQ(payField(n, "ZP_NUMBER"), S(c.zpNumber)) << c.name;
            EXPECT_EQ(payField(n, "V_NDS"), S(c.vNds)) << c.name;
        }
        // The header stays as it was; the goods are added.
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :ID"), {{S("ID"), n}}), 1) << c.name;
        EXPECT_TRUE(text(S("SELECT COALESCE(ID_UCHCARD, '') FROM GTD WHERE ID_GTD = :ID"), n).isEmpty())
            << c.name;
        EXPECT_TRUE(ui.questions.isEmpty());
    }
}

// Paid by the broker from an order without a transfer application, 100 roubles and 10 dollars
// at 30: the client's balance falls by the rouble part only.
TEST_F(MirdexSingleTest, WithoutAnApplicationOnlyTheRoublePartIsCharged) {
    const QString n = numberOf(1);
    folder.decl(n);
    ASSERT_EQ(batch({n}).loaded, 1); // the declaration with its client, without payments
    MirdexFolder body(dir.filePath(QStringLiteral("body")));
    body.decl(n)
        .goods(n, 1, S("8458110000"), 1000)
        .boxB(n, S("10"), 100, S("643"))
        .boxB(n, S("40"), 10, S("840"));
    body.write();
    settings.writeString(S("Decl"), S("Path"), body.folder());
    orv::load::WriteOffChoice choice;
    choice.PPNumber = S("15");
    choice.PPDate = S("16.03.2004");
    ASSERT_EQ(loader.LoadDeclNSingle(n, false, choice).loaded, 1);
    EXPECT_EQ(payRows("VIEW_PAY_VAL", n), 0);
    EXPECT_EQ(scalar(S("SELECT VB.VIRT_SUMMA FROM V_ORGANIZ_VB VB JOIN GTD_ORGANIZ(:ID) G ON G.ID_ORG = "
                       "VB.ID_ORGANIZ"),
                     {{S("ID"), n}})
                  .toDecimal(),
              Decimal::fromInt(-100));
}

TEST_F(MirdexSingleTest, ASecondSingleLoadFailsOnTheGoodsAndLeavesNothing) {
    const QString n = numberOf(1);
    existingDeclaration(n);
    folder.decl(n).goods(n, 1, S("8458110000"), 1000).boxB(n, S("10"), 250, S("643"));
    folder.write();
    orv::load::WriteOffChoice client;
    client.PaidByClient = true;
    ASSERT_EQ(loader.LoadDeclNSingle(n, false, client).loaded, 1);
    const auto again = loader.LoadDeclNSingle(n, false, client);
    EXPECT_EQ(again.loaded, 0);
    ASSERT_EQ(again.messages.size(), 4);
    EXPECT_TRUE(again.messages.at(2).startsWith(
        S("Ошибка загрузки товара №1(таблица Doblist.db, запись 1, поле G32: ")))
        << again.messages.at(2).toStdString();
    EXPECT_EQ(ui.shownMessages.last(), S("Загружено 0 из 1 деклараций"));
    EXPECT_EQ(payRows("VIEW_PAY_RUB", n), 1);
}

TEST_F(MirdexSingleTest, NumbersThatCannotBeLoaded) {
    folder.decl(numberOf(1));
    folder.write();
    // No current declaration: the date of an empty number cannot be read.
    auto summary = loader.LoadDeclNSingle(QString(), true, {});
    EXPECT_EQ(summary.messages, QStringList{S("Неправильный формат даты в графе 7")});
    EXPECT_EQ(ui.shownMessages.last(), S("Загружено 0 из 1 деклараций"));
    // A number the Мирдекс database does not hold.
    summary = loader.LoadDeclNSingle(numberOf(5), true, {});
    EXPECT_EQ(summary.messages, QStringList{S("ГТД №") + numberOf(5) + S(" не найдена")});
    EXPECT_EQ(ui.shownLists.size(), 2);
}

TEST_F(MirdexLoadTest, LatestKtsIsAppliedWithTheDeclaration) {
    const QString n = numberOf(1);
    threeGoods(folder, n);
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
    const auto summary = batch({n});
    ASSERT_EQ(summary.loaded, 1);
    EXPECT_EQ(summary.messages, (QStringList{S("КТС по ГТД №") + n + S(" загружена успешно..."),
                                             S("ГТД № ") + n + S(" загружена успешно")}));
    const struct {
        int goods;
        const char* field;
        const char* expected;
    } cells[] = {
        // The declaration's fee (10, 10, 10) plus the КТС's 10 spread as 3.33, 3.33, 3.34.
        {1, "T_TAMPROC", "13.33"},
        {2, "T_TAMPROC", "13.33"},
        {3, "T_TAMPROC", "13.34"},
        // The own-method duty: its flag stays, its amounts are the КТС's.
        {1, "T_IMPPOSHL", "80"},
        {1, "T_IMPPOSHL_U", "1"},
        {1, "U_T_IMPPOSHL", ""},
        // "УР" VAT: into T_NDS with its flag, no U_T_NDS; the penalty is emptied and not refilled.
        {2, "T_NDS", "450"},
        {2, "T_NDS_U", "1"},
        {2, "U_T_NDS", ""},
        {2, "T_PENI", ""},
        // Dollar VAT of the КТС at the declaration's rate.
        {3, "T_NDS", "60"},
        {2, "T_CUSTCOST", "2200"},
        {2, "T_STATCOST", "2400"},
        {2, "T_NETTO", "26"},
        {2, "NAME_TOV", "Товар №2"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(goodsField(n, c.goods, c.field), S(c.expected)) << c.goods << " " << c.field;

    // The same КТС is not applied a second time.
    const auto again = loader.LoadDeclNKts(n, folder.folder());
    EXPECT_EQ(again.loaded, 0);
    EXPECT_EQ(again.messages,
              QStringList{S("КТС по ГТД №") + n + S(" (КТС №2) уже загружена, повторно не загружается...")});
    EXPECT_EQ(goodsField(n, 1, "T_TAMPROC"), S("13.33"));
}

TEST_F(MirdexLoadTest, KtsOfAMissingGoodsItemFailsAloneAndTheDeclarationStays) {
    const QString n = numberOf(1);
    threeGoods(folder, n);
    folder.kts(n, 1).ktsGoods(n, 1, 1, 5000, 5000, 1).ktsGoods(n, 1, 4, 5000, 5000, 1);
    const auto summary = batch({n});
    ASSERT_EQ(summary.loaded, 1);
    EXPECT_EQ(summary.messages, (QStringList{S("Ошибка загрузки КТС по ГТД №") + n + S(" (ГТД №") + n +
                                                 S(" (или товары по ней) не найдена в БД Ливорта...)"),
                                             S("ГТД № ") + n + S(" загружена успешно")}));
    // The goods stay as the declaration loaded them.
    EXPECT_EQ(goodsField(n, 1, "T_CUSTCOST"), S("1000"));
    EXPECT_EQ(goodsField(n, 2, "T_PENI"), S("5"));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_KTS")), 0);
}

TEST_F(MirdexLoadTest, WithoutLoadKtsTheCorrectionIsLeftAlone) {
    const QString n = numberOf(1);
    threeGoods(folder, n);
    folder.kts(n, 1).ktsGoods(n, 1, 1, 5000, 5000, 1);
    const auto summary = batch({n}, false);
    ASSERT_EQ(summary.loaded, 1);
    EXPECT_EQ(summary.messages, QStringList{S("ГТД № ") + n + S(" загружена успешно")});
    EXPECT_EQ(goodsField(n, 1, "T_CUSTCOST"), S("1000"));
}

TEST_F(MirdexLoadTest, KtsCommandOfOneDeclaration) {
    const QString n = numberOf(1), plain = numberOf(2);
    threeGoods(folder, n);
    folder.decl(plain).goods(plain, 1, S("8458110000"), 100);
    ASSERT_EQ(batch({n, plain}, false).loaded, 2);
    ui.shownMessages.clear();
    ui.shownLists.clear();

    // A declaration without КТС: nothing loaded, an empty list.
    auto summary = loader.LoadDeclNKts(plain, folder.folder());
    EXPECT_EQ(summary.loaded, 0);
    EXPECT_EQ(ui.shownMessages, QStringList{S("Загружено 0 КТС...")});
    EXPECT_EQ(ui.shownLists, QList<QStringList>{QStringList{}});

    // A КТС with a percentage fee of the corrected customs value.
    folder.kts(n, 3).ktsGoods(n, 3, 1, 2000, 2000, 1).kts47(n, 3, 1, S("10"), S(""), 0.1, 0, S("643"));
    folder.write();
    summary = loader.LoadDeclNKts(n, folder.folder());
    EXPECT_EQ(summary.loaded, 1);
    EXPECT_EQ(summary.messages, QStringList{S("КТС по ГТД №") + n + S(" загружена успешно...")});
    EXPECT_EQ(ui.shownMessages.last(), S("Загружено 1 КТС..."));
    EXPECT_EQ(goodsField(n, 1, "T_TAMPROC"), S("12")); // 10 + 2000 × 0.001
    EXPECT_EQ(goodsField(n, 1, "T_IMPPOSHL"), S(""));
    EXPECT_EQ(goodsField(n, 2, "T_NDS"), S("400")); // not in the КТС: untouched
    EXPECT_EQ(organizReopened, 3);

    // A number without a readable date stops before anything is opened or shown.
    const int shown = int(ui.shownMessages.size());
    EXPECT_THROW(loader.LoadDeclNKts(QString(), folder.folder()), orv::load::LoadError);
    EXPECT_EQ(ui.shownMessages.size(), shown);
}

TEST_F(MirdexLoadTest, KtsWithAnUnknownPaymentCodeIsRolledBack) {
    const QString n = numberOf(1);
    threeGoods(folder, n);
    ASSERT_EQ(batch({n}).loaded, 1);
    folder.kts(n, 1).ktsGoods(n, 1, 1, 5000, 5000, 1).ktsGoods(n, 1, 2, 6000, 6000, 1);
    folder.kts47(n, 1, 2, S("9999"), S("*"), 0, 1, S("643"));
    folder.write();
    const auto summary = loader.LoadDeclNKts(n, folder.folder());
    EXPECT_EQ(summary.loaded, 0);
    EXPECT_EQ(summary.messages,
              QStringList{
                  S("Ошибка загрузки КТС по ГТД №") + n +
                  S(" (таблица Kts_47.db, запись 1, поле K471: Обнаружен неизвестный код платежа (9999))")});
    // Item 1, corrected before the failure, is back as it was.
    EXPECT_EQ(goodsField(n, 1, "T_CUSTCOST"), S("1000"));
    EXPECT_EQ(goodsField(n, 1, "T_IMPPOSHL"), S("70"));
}

// A КТС goods row that gives no value for a column keeps the stored one instead of emptying it.
TEST_F(MirdexLoadTest, KtsRowWithoutAValueKeepsTheStoredOne) {
    const QString n = numberOf(1);
    threeGoods(folder, n);
    folder.kts(n, 1).add(S("Kts_Dob.db"),
                         {{S("ND"), n}, {S("NPP"), qint64(1)}, {S("G32"), qint64(1)}, {S("G45"), 5000.0}});
    const auto summary = batch({n});
    ASSERT_EQ(summary.loaded, 1);
    EXPECT_EQ(summary.messages.first(), S("КТС по ГТД №") + n + S(" загружена успешно..."));
    EXPECT_EQ(goodsField(n, 1, "T_CUSTCOST"), S("5000"));
    EXPECT_EQ(goodsField(n, 1, "T_STATCOST"), S("1000"));
    EXPECT_EQ(goodsField(n, 1, "T_NETTO"), S("12.5"));
}

// A КТС read with its declaration that cannot be read (an unknown payment code) loses the КТС
// alone, in the batch and in the single load; a sheet applied before is told as such even when
// it can no longer be read.
TEST_F(MirdexSingleTest, KtsThatCannotBeReadLosesTheKtsAlone) {
    const QString inBatch = numberOf(1), single = numberOf(2);
    const auto unreadableKts = [](MirdexFolder& f, const QString& n) {
        f.kts(n, 1).ktsGoods(n, 1, 1, 5000, 5000, 1).kts47(n, 1, 1, S("9999"), S("*"), 0, 1, S("643"));
    };
    const QString failure =
        S(" (таблица Kts_47.db, запись 1, поле K471: Обнаружен неизвестный код платежа (9999))");

    threeGoods(folder, inBatch);
    unreadableKts(folder, inBatch);
    auto summary = batch({inBatch});
    ASSERT_EQ(summary.loaded, 1) << joined(summary.messages).toStdString();
    EXPECT_EQ(summary.messages, (QStringList{S("Ошибка загрузки КТС по ГТД №") + inBatch + failure,
                                             S("ГТД № ") + inBatch + S(" загружена успешно")}));
    EXPECT_EQ(goodsField(inBatch, 1, "T_CUSTCOST"), S("1000"));

    existingDeclaration(single);
    MirdexFolder body(dir.filePath(QStringLiteral("body")));
    threeGoods(body, single);
    unreadableKts(body, single);
    body.write();
    settings.writeString(S("Decl"), S("Path"), body.folder());
    orv::load::WriteOffChoice client;
    client.PaidByClient = true;
    const int reopened = organizReopened;
    summary = loader.LoadDeclNSingle(single, true, client);
    ASSERT_EQ(summary.loaded, 1) << joined(summary.messages).toStdString();
    EXPECT_EQ(summary.messages, (QStringList{S("Ошибка загрузки КТС по ГТД №") + single + failure,
                                             S("ГТД № ") + single + S(" загружена успешно")}));
    // The organisations are reopened before the КТС and at the end.
    EXPECT_EQ(organizReopened, reopened + 2);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :ID"), {{S("ID"), single}}), 3);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_KTS")), 0);

    // Sheet 1 of the batch's declaration applied, then spoilt: it is not applied again, and
    // that is what the list says.
    MirdexFolder good(dir.filePath(QStringLiteral("good")));
    good.decl(inBatch).kts(inBatch, 1).ktsGoods(inBatch, 1, 1, 5000, 5000, 1);
    good.write();
    ASSERT_EQ(loader.LoadDeclNKts(inBatch, good.folder()).loaded, 1);
    EXPECT_EQ(goodsField(inBatch, 1, "T_CUSTCOST"), S("5000"));
    summary = loader.LoadDeclNKts(inBatch, folder.folder());
    EXPECT_EQ(summary.loaded, 0);
    EXPECT_EQ(summary.messages, QStringList{S("КТС по ГТД №") + inBatch +
                                            S(" (КТС №1) уже загружена, повторно не загружается...")});
}
