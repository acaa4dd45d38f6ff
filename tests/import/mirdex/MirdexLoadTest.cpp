// Loads of the Мирдекс newer layout against an embedded database made from db/: a Мирдекс
// folder written by the test, the reference tables of payment codes, and rates.

#include "MirdexDbFixture.h"

#include "import/framework/TDM_F.h"

#include <QFile>

#include <functional>
#include <optional>

using namespace mirdextest;

namespace {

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

} // namespace

TEST_F(MirdexLoadTest, BatchLoadsTheWholeChain) {
    const QString n = numberOf(1);
    fullDeclaration(folder, n);
    const auto summary = batch({n});
    ASSERT_EQ(summary.loaded, 1) << joined(summary.messages).toStdString();
    EXPECT_EQ(ui.shownMessages, QStringList{S("Загружено 1 из 1 деклараций")});
    EXPECT_EQ(ui.shownLists, QList<QStringList>{QStringList{S("ГТД № ") + n + S(" загружена успешно")}});
    EXPECT_EQ(organizReopened, 1);

    const auto chain = db.attachment().query(
        S("SELECT O.NAME_ORGANIZ, O.ADR_ORGANIZ, O.INN, D.NUM_DOG, D.DOG_DATE, D.STATE, U.UCHCARD_DATE, "
          "U.GRUZ_TO, "
          "G.GTD_TYPE, G.GTD_DATE, G.DECL_FIO, G.DECL_I, G.DECL_O, G.DECL_DUL_SER, G.DECL_DUL_NUM, G.GBSUM, "
          "G.G47SUM "
          "FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG "
          "JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ WHERE G.ID_GTD = :ID"),
        {{S("ID"), n}});
    ASSERT_EQ(chain.rowCount(), 1);
    QStringList got;
    for (const auto& v : chain.row(0))
        got << v.toString();
    EXPECT_EQ(
        got,
        (QStringList{S("ООО \"Ромашка\""), S("101000, Москва, Москва, ул. Лесная, 5"), S("7701234567"),
                     S("Д-17/2004"), S("2004-01-05"), S("02"), S("2004-03-20"), S("0"), S("ИМ40"),
                     S("2004-03-15"), S("Петров"), S("Пётр"), S("Ильич"), S("45 03"), S("123456"),
                     // 100 + 100 + 10 × 30 + 100 × 36 (the row of IRET 2 left out); 100 + 100 + 10 × 30 + 50
                     S("4100.00"), S("550.00")}));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ZZDECLARANTS WHERE NAME = 'Петров'")), 1);

    // Box B: roubles in the client's rouble row; the dollars and euros keep no currency row, as
    // a batch draws on no transfer application.
    const struct {
        const char* field;
        const char* expected;
    } pays[] = {{"R_WHOPAID", "1"}, {"R_TAMPROC", "100"}, {"R_IMPPOSHL", "100"}, {"PP_NUMBER", ""}};
    for (const auto& p : pays)
        EXPECT_EQ(payField(n, p.field), S(p.expected)) << p.field;
    EXPECT_EQ(payRows("VIEW_PAY_VAL", n), 0);

    // Goods: the fee of item 1 spread over the three, the duty in roubles, dollar VAT at the
    // declaration's rate (box 23), own-method VAT carried into T_NDS with its flag.
    const struct {
        int goods;
        const char* field;
        const char* expected;
    } cells[] = {
        {1, "T_TAMPROC", "33.33"},   {2, "T_TAMPROC", "33.33"}, {3, "T_TAMPROC", "33.34"},
        {1, "T_TAMPROC_U", ""},      {1, "T_IMPPOSHL", "100"},  {2, "T_NDS", "300"},
        {3, "U_T_NDS", "50"},        {3, "T_NDS", "50"},        {3, "T_NDS_U", "1"},
        {2, "T_NDS_U", ""},          {1, "T_TRANSPORT", "31"},  {2, "T_TNVED", "8458120000"},
        {1, "T_CUSTCOST", "1000"},   {1, "T_STATCOST", "1000"}, {1, "T_NETTO", "12.5"},
        {1, "NAME_TOV", "Товар №1"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(goodsField(n, c.goods, c.field), S(c.expected)) << c.goods << " " << c.field;
}

TEST_F(MirdexLoadTest, NumbersMissingFromTheDatabaseArePassedOverSilently) {
    folder.decl(numberOf(1)).decl(numberOf(2));
    const auto summary = batch({numberOf(1), S("10130010/150304/9999999"), numberOf(2)});
    EXPECT_EQ(summary.loaded, 2);
    EXPECT_EQ(ui.shownMessages, QStringList{S("Загружено 2 из 3 деклараций")});
    EXPECT_FALSE(joined(summary.messages).contains(S("9999999")));
    // The rouble row is written even with no box B at all.
    EXPECT_EQ(payRows("VIEW_PAY_RUB", numberOf(1)), 1);
    EXPECT_EQ(payRows("VIEW_PAY_VAL", numberOf(1)), 0);
}

TEST_F(MirdexLoadTest, ReplaceQuestionAndItsAnswersForAll) {
    QStringList numbers;
    for (int i = 1; i <= 4; ++i) {
        numbers << numberOf(i);
        folder.decl(numberOf(i)).goods(numberOf(i), 1, S("8458110000"), 100);
    }
    ASSERT_EQ(batch(numbers).loaded, 4);
    auto cardOf = [&](int i) {
        return text(S("SELECT ID_UCHCARD FROM GTD WHERE ID_GTD = :ID"), numberOf(i));
    };
    const QString firstCard = cardOf(1), secondCard = cardOf(2);

    ui.answers = {ReplaceAnswer::Yes, ReplaceAnswer::No, ReplaceAnswer::NoToAll};
    const auto second = loader.LoadDeclNBatch(numbers, folder.folder(), true);
    EXPECT_EQ(second.loaded, 1);
    EXPECT_EQ(ui.questions, (QStringList{S("Декларация ") + numberOf(1) + S(" уже существует, заменить?"),
                                         S("Декларация ") + numberOf(2) + S(" уже существует, заменить?"),
                                         S("Декларация ") + numberOf(3) + S(" уже существует, заменить?")}));
    // The replaced declaration keeps its card: the contract is the same.
    EXPECT_EQ(cardOf(1), firstCard);
    EXPECT_EQ(cardOf(2), secondCard);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 4);
    for (int i = 2; i <= 4; ++i) {
        const int at = int(second.messages.indexOf(S("ГТД №") + numberOf(i) + S(" не загружена:")));
        ASSERT_GE(at, 1) << i;
        EXPECT_EQ(second.messages.mid(at - 1, 4),
                  (QStringList{QString(), S("ГТД №") + numberOf(i) + S(" не загружена:"),
                               S("ГТД с таким номером уже существует"), QString()}));
    }
    EXPECT_EQ(ui.shownMessages.last(), S("Загружено 1 из 4 деклараций"));

    // A new batch starts without the earlier answers; "Да для всех" answers the rest.
    ui.questions.clear();
    ui.answers = {ReplaceAnswer::YesToAll};
    EXPECT_EQ(loader.LoadDeclNBatch(numbers, folder.folder(), true).loaded, 4);
    EXPECT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV")), 4);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 4);

    // Declaration 1 now of another client: a card of the new contract, and its old card, with
    // nothing left on it, goes in the same transaction.
    MirdexFolder other(dir.filePath(QStringLiteral("other")));
    other.decl(numberOf(1), {{S("G084C"), S("5001000001")}}).goods(numberOf(1), 1, S("8458110000"), 100);
    other.write();
    ui.answers = {ReplaceAnswer::Yes};
    EXPECT_EQ(loader.LoadDeclNBatch({numberOf(1)}, other.folder(), true).loaded, 1);
    EXPECT_NE(cardOf(1), firstCard);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD WHERE ID_UCHCARD = :C"), {{S("C"), firstCard}}), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 4);
}

TEST_F(MirdexLoadTest, CustomsFeeAsAPercentageAndCarriedToLaterGoods) {
    const QString n = numberOf(1);
    folder.decl(n)
        .goods(n, 1, S("8458110000"), 20000)
        .goods(n, 2, S("8458110000"), 3000)
        .goods(n, 3, S("8458110000"), 0);
    folder.box47(n, 1, S("10"), S(""), 0.15, 0, S("643"), S("УН"));
    folder.box47(n, 2, S("20"), S("*"), 0, 500, S("643"), S("УН"));
    ASSERT_EQ(batch({n}).loaded, 1);
    const struct {
        int goods;
        const char* field;
        const char* expected;
    } cells[] = {
        // 20000 × 0.0015 with the own method; item 2 reuses the fee without it.
        {1, "U_T_TAMPROC", "30"},
        {1, "T_TAMPROC", "30"},
        {1, "T_TAMPROC_U", "1"},
        {2, "T_TAMPROC", "4.5"},
        {2, "U_T_TAMPROC", ""},
        {2, "T_TAMPROC_U", ""},
        // An own-method duty with no other duty.
        {2, "U_T_IMPPOSHL", "500"},
        {2, "T_IMPPOSHL", "500"},
        {2, "T_IMPPOSHL_U", "1"},
        // A customs value of 0 gives a fee of 0.
        {3, "T_TAMPROC", "0"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(goodsField(n, c.goods, c.field), S(c.expected)) << c.goods << " " << c.field;
}

TEST_F(MirdexLoadTest, GoodsErrorRollsTheWholeDeclarationBack) {
    const QString bad = numberOf(1), good = numberOf(2);
    folder.decl(bad, {{S("G084C"), S("5001000001")}})
        .goods(bad, 1, S("8458110000"), 100)
        .goods(bad, 2, S(""), 100)
        .boxB(bad, S("10"), 100, S("643"));
    folder.decl(good).goods(good, 1, S("8458110000"), 100);
    const auto summary = batch({bad, good});
    EXPECT_EQ(summary.loaded, 1);
    EXPECT_EQ(summary.messages, (QStringList{QString(), S("ГТД №") + bad + S(" не загружена:"),
                                             S("Ошибка загрузки товара №2(таблица Doblist.db, запись 2, поле "
                                               "G33: Отсутствует код ТНВЭД)"),
                                             QString(), S("ГТД № ") + good + S(" загружена успешно")}));
    for (const char* table : {"GTD", "GTD_TOV", "PAY_RUBLE"})
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM ") + QString::fromLatin1(table) + S(" WHERE ID_GTD = :ID"),
                        {{S("ID"), bad}}),
                  0)
            << table;
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '5001000001'")), 0);
}

TEST_F(MirdexLoadTest, AnUnreadableNumberEndsTheBatch) {
    const QString odd = S("10130010/1503/0000001");
    folder.decl(numberOf(1)).decl(odd).decl(numberOf(2));
    const auto summary = batch({numberOf(1), odd, numberOf(2)});
    EXPECT_EQ(summary.loaded, 1);
    EXPECT_EQ(summary.messages.last(),
              S("таблица Decl.db, запись 2, поле G07: Неправильный формат даты в графе 7"));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :ID"), {{S("ID"), numberOf(1)}}), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :ID"), {{S("ID"), numberOf(2)}}), 0);
}

TEST_F(MirdexLoadTest, ConnectionFailureIsListed) {
    const auto summary = loader.LoadDeclNBatch({numberOf(1)}, dir.filePath(QStringLiteral("nowhere")), true);
    EXPECT_EQ(summary.loaded, 0);
    ASSERT_EQ(summary.messages.size(), 1);
    EXPECT_TRUE(summary.messages.first().startsWith(S("Не удается подключится к базе Мирдекса (")))
        << summary.messages.first().toStdString();
    EXPECT_EQ(ui.shownMessages, QStringList{S("Загружено 0 из 1 деклараций")});
    // A folder without the КТС tables fails only when they are asked for.
    folder.decl(numberOf(1));
    folder.write({S("KTS.db"), S("Kts_Dob.db"), S("Kts_47.db")});
    EXPECT_EQ(loader.LoadDeclNBatch({numberOf(1)}, folder.folder(), false).loaded, 1);
    EXPECT_EQ(loader.LoadDeclNBatch({numberOf(2)}, folder.folder(), true).messages.size(), 1);
}

TEST_F(MirdexLoadTest, OrganisationAndContractAreFoundOrAdded) {
    auto& a = db.attachment();
    a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (500, 'Старое имя', '7701234567')"));
    a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (600, 'Без ИНН', '')"));
    a.exec(
        S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (700, 500, 'Д-17/2004', '02')"));
    const QString known = numberOf(1), export_ = numberOf(2);
    folder.decl(known);
    // An export: the sender is the client; it has no INN, so it is added, not taken for 600.
    folder.decl(export_, {{S("G011"), S("ЭК")}, {S("G012"), S("10")}});
    ASSERT_EQ(batch({known, export_}).loaded, 2);
    auto orgOf = [&](const QString& n) {
        return count(S("SELECT D.ID_ORGANIZ FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
                       "JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG WHERE G.ID_GTD = :ID"),
                     {{S("ID"), n}});
    };
    EXPECT_EQ(orgOf(known), 500);
    EXPECT_EQ(scalar(S("SELECT NAME_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ = 500")).toString(),
              S("Старое имя"));
    // The contract found without a date takes the one read.
    EXPECT_EQ(scalar(S("SELECT DOG_DATE FROM DOGOVOR WHERE ID_DOG = 700")).toString(), S("2004-01-05"));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR WHERE ID_ORGANIZ = 500")), 1);
    const int exporter = orgOf(export_);
    EXPECT_NE(exporter, 600);
    EXPECT_EQ(
        text(S("SELECT NAME_ORGANIZ || '|' || COALESCE(ADR_ORGANIZ, '') FROM ORGANIZ WHERE ID_ORGANIZ = :ID"),
             QString::number(exporter)),
        S("Shipper GmbH|, , Hamburg, "));
    // No goods: the type suffix is the declaration's own G012.
    EXPECT_EQ(text(S("SELECT GTD_TYPE FROM GTD WHERE ID_GTD = :ID"), export_), S("ЭК10"));
}

// A name or address longer than its column is cut to the column's width with a notice, as the
// other loaders do, instead of failing the declaration.
TEST_F(MirdexLoadTest, LongNameAndAddressAreCutWithANotice) {
    const QString n = numberOf(1);
    const QString longName = S("Общество с ограниченной ответственностью ") + QString(100, QChar(0x0416));
    const QString street = QString(90, QChar(0x0423));
    folder.decl(n, {{S("G082"), longName}, {S("G083street"), street}});
    const auto summary = batch({n});
    ASSERT_EQ(summary.loaded, 1) << joined(summary.messages).toStdString();
    EXPECT_TRUE(summary.messages.contains(S("ГТД № ") + n +
                                          S(": Поле \"Название организации\" обрезано до 80 символов")));
    EXPECT_TRUE(summary.messages.contains(S("ГТД № ") + n +
                                          S(": Поле \"Адрес организации\" обрезано до 100 символов")));
    EXPECT_EQ(text(S("SELECT NAME_ORGANIZ FROM ORGANIZ WHERE INN = :ID"), S("7701234567")),
              longName.left(80));
    EXPECT_EQ(text(S("SELECT ADR_ORGANIZ FROM ORGANIZ WHERE INN = :ID"), S("7701234567")),
              (S("101000, Москва, Москва, ") + street).left(100));
}

TEST_F(MirdexLoadTest, OptionalFieldsOfTheDeclaration) {
    // Address as one field, act and certificate in the declaration's own tables.
    folder.dropField(S("Decl.db"), S("G083post"));
    folder.addField(S("Decl.db"), {S("G083"), orv::ParadoxFieldType::Alpha, 100});
    folder.addField(S("Decl.db"), {S("NAKT"), orv::ParadoxFieldType::Alpha, 20});
    folder.addField(S("Decl.db"), {S("DAKT"), orv::ParadoxFieldType::Date, 0});
    const QString n = numberOf(1);
    folder.decl(
        n, {{S("G083"), S("Москва, Лесная 5")}, {S("NAKT"), S("А-15")}, {S("DAKT"), QDate(2004, 3, 16)}});
    folder.add(S("Factura.db"), {{S("ND"), n}, {S("NAKT"), S("не тот")}});
    ASSERT_EQ(batch({n}).loaded, 1);
    EXPECT_EQ(scalar(S("SELECT ADR_ORGANIZ FROM ORGANIZ WHERE INN = '7701234567'")).toString(),
              S("Москва, Лесная 5"));
    EXPECT_EQ(text(S("SELECT AKT_NUM || ' ' || AKT_DAT FROM GTD WHERE ID_GTD = :ID"), n),
              S("А-15 2004-03-16"));
}

TEST_F(MirdexLoadTest, ActFromTheInvoicesAndContractFromBox44) {
    settings.writeBool(S("Decl"), S("DogG44"), true);
    settings.writeString(S("Decl"), S("DogG44Num"), S("02017"));
    const QString n = numberOf(1), m = numberOf(2);
    folder.decl(n).decl(m, {{S("G084C"), S("1000000002")}});
    folder.add(S("Decl_Reg.db"), {{S("ND"), n}, {S("CERTNUMBER"), S("unused")}});
    folder.add(S("Factura.db"), {{S("ND"), n}, {S("NAKT"), S("")}});
    folder.add(S("Factura.db"), {{S("ND"), n}, {S("NAKT"), S("А-7")}, {S("DAKT"), QDate(2004, 3, 17)}});
    folder.add(S("Decl_G44.db"), {{S("ND"), n}, {S("G441"), S("01011")}, {S("G442"), S("Инвойс 5")}});
    folder.add(
        S("Decl_G44.db"),
        {{S("ND"), n}, {S("G441"), S("02017")}, {S("G442"), S("Д-44/1")}, {S("G443"), QDate(2003, 12, 1)}});
    ASSERT_EQ(batch({n, m}).loaded, 2);
    EXPECT_EQ(text(S("SELECT AKT_NUM || ' ' || AKT_DAT FROM GTD WHERE ID_GTD = :ID"), n),
              S("А-7 2004-03-17"));
    auto contractOf = [&](const QString& number) {
        return text(
            S("SELECT D.NUM_DOG || ' ' || COALESCE(D.DOG_DATE, '-') FROM GTD G JOIN UCHCARD U ON "
              "U.ID_UCHCARD = G.ID_UCHCARD JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG WHERE G.ID_GTD = :ID"),
            number);
    };
    EXPECT_EQ(contractOf(n), S("Д-44/1 2003-12-01"));
    // No document of that kind: a number from the contract-number generator, no date.
    const QString generated = contractOf(m);
    EXPECT_TRUE(generated.endsWith(S(" -"))) << generated.toStdString();
    EXPECT_NE(generated, S(" -"));
    EXPECT_TRUE(text(S("SELECT COALESCE(AKT_NUM, '') FROM GTD WHERE ID_GTD = :ID"), m).isEmpty());
}

// A box B amount without its currency is one in roubles, as the cross rate reads a blank code:
// booked in the rouble row, neither refused nor taken for a foreign currency.
TEST_F(MirdexLoadTest, EmptyCurrencyCodeIsBookedInRoubles) {
    const QString n = numberOf(1);
    folder.decl(n);
    ASSERT_EQ(batch({n}).loaded, 1);
    // Paid by the broker from an order and a transfer application, which keeps the currency row.
    db.attachment().exec(S("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('15', '2004-03-16', 100000)"));
    db.attachment().exec(S("INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA) VALUES ('7', '2004-03-16', 100000)"));
    MirdexFolder body(dir.filePath(QStringLiteral("body")));
    body.decl(n).boxB(n, S("40"), 300, S("")).boxB(n, S("50"), 60, S("978"));
    body.write();
    settings.writeString(S("Decl"), S("Path"), body.folder());
    orv::load::WriteOffChoice choice;
    choice.PPNumber = S("15");
    choice.PPDate = S("16.03.2004");
    choice.ZPNumber = S("7");
    choice.ZPDate = S("16.03.2004");
    const auto s = loader.LoadDeclNSingle(n, false, choice);
    ASSERT_EQ(s.loaded, 1) << s.messages.join(S("\n")).toStdString();
    // 300 roubles as they are, in the rouble row drawn on the order; 60 euros at 36/30 in dollars.
    EXPECT_EQ(
        cell(S("SELECT R_NDS FROM VIEW_PAY_RUB WHERE ID_GTD = :ID AND PP_NUMBER = '15'"), {{S("ID"), n}}),
        S("300"));
    EXPECT_EQ(payField(n, "V_NDS"), S("0"));
    EXPECT_EQ(payField(n, "V_PENI"), S("72"));
}

// A batch is written in groups: a declaration that fails leaves nothing of its chain behind and
// the others of its group stay; every declaration is reported in list order.
TEST_F(MirdexLoadTest, FailedDeclarationOfAGroupLeavesNothingAndTheOthersAreReportedInOrder) {
    loader.setGroupLimits({2, 60000});
    QStringList numbers;
    for (int i = 1; i <= 5; ++i) {
        const QString n = numberOf(i);
        numbers << n;
        folder.decl(n, {{S("G084C"), QStringLiteral("500100000%1").arg(i)}})
            .goods(n, 1, i == 3 ? QString() : S("8458110000"), 100)
            .boxB(n, S("10"), 10, S("643"));
    }
    const auto summary = batch(numbers);
    EXPECT_EQ(summary.loaded, 4) << joined(summary.messages).toStdString();
    QList<int> order;
    for (const QString& line : summary.messages)
        for (int i = 0; i < numbers.size(); ++i)
            if (line.startsWith(S("ГТД № ") + numbers[i]) || line.startsWith(S("ГТД №") + numbers[i]))
                order << i;
    EXPECT_EQ(order, (QList<int>{0, 1, 2, 3, 4})) << joined(summary.messages).toStdString();
    EXPECT_TRUE(summary.messages.contains(S("ГТД №") + numbers[2] + S(" не загружена:")));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 4);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 4);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '5001000003'")), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM PAY_RUBLE")), 4);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV")), 4);
}

// A group whose commit fails reports each of its declarations as not loaded; the next group
// goes on. A group closed on its loading time alone (here after every declaration) is as much
// all-or-nothing as one closed on its count.
TEST_F(MirdexLoadTest, GroupThatCannotBeCommittedReportsEachOfItsDeclarationsAsNotLoaded) {
    db.refuseBalanceOf(700, S("Сбой"), S("5001000002"));
    // The second declaration's client is the organisation whose balance cannot be written.
    const struct {
        const char* what;
        orv::load::GroupedBatch::Limits limits;
        QList<bool> loaded;
        int firstClients; // organisations of the first declaration's client after the batch
    } cases[] = {
        {"two a group", {2, 60000}, {false, false, true}, 0},
        {"by time alone", {100000, 0}, {true, false, true}, 1},
    };
    int first = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loader.setGroupLimits(c.limits);
        QStringList numbers;
        for (int i = 0; i < 3; ++i) {
            numbers << numberOf(first + i);
            folder.decl(numbers.last(), {{S("G084C"), QStringLiteral("500100000%1").arg(i + 1)}})
                .goods(numbers.last(), 1, S("8458110000"), 100);
        }
        first += 3;
        const auto summary = batch(numbers);
        EXPECT_EQ(summary.loaded, int(c.loaded.count(true))) << joined(summary.messages).toStdString();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(summary.messages.contains(S("ГТД № ") + numbers[i] + S(" загружена успешно")),
                      c.loaded[i])
                << i;
            EXPECT_EQ(summary.messages.contains(S("ГТД №") + numbers[i] + S(" не загружена:")), !c.loaded[i])
                << i;
            EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :ID"), {{S("ID"), numbers[i]}}),
                      c.loaded[i] ? 1 : 0)
                << i;
        }
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD U JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG "
                          "WHERE D.ID_ORGANIZ = 700")),
                  0);
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '5001000001'")), c.firstClients);
        EXPECT_EQ(ui.shownMessages.last(), S("Загружено %1 из 3 деклараций").arg(c.loaded.count(true)));
    }
}

// A damaged database: a goods or payment row whose declaration number is malformed or whose goods
// number cannot be read refuses, whole, the declaration it may belong to, and a declaration
// whose own number is malformed is never loaded under it; each with a message naming the table,
// the record and the field. The sound declarations load.
TEST_F(MirdexLoadTest, DamagedRowsRefuseTheDeclarationsTheyMayBelongTo) {
    const QString lostGoods = numberOf(1), badHead = S("h0130010/150304/0000002"),
                  noGoodsNumber = numberOf(3), sound = numberOf(4);
    for (const QString& n : {lostGoods, badHead, noGoodsNumber, sound})
        folder.decl(n);
    folder
        .goods(lostGoods, 1, S("8458110000"), 100)                    // record 1
        .goods(S("10130010П150304/0000001"), 2, S("8458110000"), 100) // record 2
        .goods(badHead, 1, S("8458110000"), 100)                      // record 3
        .goods(noGoodsNumber, 1, S("8458110000"), 100)                // record 4
        .goods(sound, 1, S("8458110000"), 100);                       // record 5
    // A declaration not registered yet (no number) and its goods concern none of the others.
    folder.add(S("Decl.db"), {{S("ND"), S("ЧЕРНОВИК-1")}, {S("G011"), S("ИМ")}});
    folder.add(S("Doblist.db"), {{S("ND"), S("ЧЕРНОВИК-1")}, {S("G312"), S("Товар без номера")}});
    folder.add(S("Decl_G47.db"), {{S("ND"), noGoodsNumber},
                                  {S("G471"), S("20")},
                                  {S("G4731"), S("*")},
                                  {S("G474"), 50.0},
                                  {S("G4741"), S("643")}});
    const auto summary = batch({lostGoods, badHead, noGoodsNumber, sound});
    EXPECT_EQ(summary.loaded, 1) << joined(summary.messages).toStdString();
    const auto refusal = [](const char* table, int record, const char* field) {
        return S("Набор таблиц поврежден: таблица %1, запись %2, поле %3 не читается")
            .arg(S(table))
            .arg(record)
            .arg(S(field));
    };
    const struct {
        QString number;
        QString message;
    } refused[] = {
        {lostGoods, refusal("Doblist.db", 2, "ND")},
        {badHead, refusal("Decl.db", 2, "G07")},
        {noGoodsNumber, refusal("Decl_G47.db", 1, "G32")},
    };
    for (const auto& r : refused) {
        const int at = int(summary.messages.indexOf(S("ГТД №") + r.number + S(" не загружена:")));
        ASSERT_GE(at, 0) << r.number.toStdString() << "\n" << joined(summary.messages).toStdString();
        EXPECT_EQ(summary.messages.value(at + 1), r.message) << r.number.toStdString();
    }
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :ID"), {{S("ID"), sound}}), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 1);
}

// The declarants go on working in Мирдекс while a batch loads from it: another program writes its
// tables in place, or cuts one short, at fixed points of the batch: between two tables' reads as
// the set is taken, at a group's start, inside a group. Every declaration the batch stores is as
// one state of the whole set held it (never the goods of one write with the payments of another),
// and every one it does not store is named.
TEST_F(MirdexLoadTest, TablesWrittenDuringTheBatchLeaveEveryDeclarationOfOneState) {
    constexpr int kCount = 6;
    const QString added = numberOf(90);
    const QString filler = numberOf(80);
    // What the set holds: each declaration's goods value (times `goods`), its fee and its duty in
    // box B; a declaration not asked for put before or after the others (`addedAt` 0 or 1).
    struct State {
        int goods = 1;
        int fee = 10;
        int duty = 25;
        int addedAt = -1;
    };
    // The goods of a declaration not loaded lie between the first declaration's and the others'.
    const auto fill = [&](MirdexFolder& f, const State& s) {
        const auto addedRows = [&] {
            f.decl(added).goods(added, 1, S("8458110000"), 700).boxB(added, S("10"), 70, S("643"));
        };
        if (s.addedAt == 0) addedRows();
        f.decl(filler);
        for (int i = 1; i <= kCount; ++i) {
            const QString n = numberOf(i);
            f.decl(n)
                .goods(n, 1, S("8458110000"), 100 * i * s.goods)
                .boxB(n, S("10"), s.fee, S("643"))
                .boxB(n, S("20"), s.duty * i, S("643"));
            if (i == 1)
                for (int g = 1; g <= 100; ++g)
                    f.goods(filler, g, S("8458110000"), 1);
        }
        if (s.addedAt == 1) addedRows();
    };
    QStringList numbers;
    for (int i = 1; i <= kCount; ++i)
        numbers << numberOf(i);
    fill(folder, {});
    ASSERT_EQ(batch(numbers).loaded, kCount);

    // The files of `s` put over those of the folder in place, as another program writes them:
    // those named (all that differ when none is).
    const auto writeInPlace = [&](const State& s, const QStringList& only = {}) {
        QTemporaryDir otherDir;
        MirdexFolder other(otherDir.path());
        fill(other, s);
        QStringList leaveOut;
        if (!only.isEmpty())
            for (const QString& name : {S("Decl.db"), S("Doblist.db"), S("Decl_GB.db"), S("Decl_G47.db"),
                                        S("Decl_G44.db"), S("Decl_DKD.db"), S("Decl_Reg.db"), S("Factura.db"),
                                        S("KTS.db"), S("Kts_Dob.db"), S("Kts_47.db")})
                if (!only.contains(name)) leaveOut << name;
        other.write(leaveOut);
        for (const QString& name : QDir(otherDir.path()).entryList(QDir::Files)) {
            if (!only.isEmpty() && !only.contains(name)) continue;
            QFile from(QDir(otherDir.path()).filePath(name));
            QFile to(QDir(folder.folder()).filePath(name));
            ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::ReadWrite))
                << name.toStdString();
            const QByteArray bytes = from.readAll();
            if (bytes == to.readAll()) continue;
            ASSERT_TRUE(to.seek(0));
            ASSERT_EQ(to.write(bytes), bytes.size());
            ASSERT_TRUE(to.resize(bytes.size()));
        }
    };
    const auto cut = [&](const char* name) {
        QFile file(QDir(folder.folder()).filePath(S(name)));
        ASSERT_TRUE(file.resize(file.size() / 2));
    };
    const State old, newGoods{2, 10, 25}, both{2, 20, 50};
    const QStringList goodsAndPayments{S("Doblist.db"), S("Decl_GB.db")};
    int toggles = 0;
    const struct {
        const char* title;
        const char* afterRead; // the change made once this table is read as the set is taken
        bool everyTake;        // at every take of the set, not only the first
        int atQuestion;        // or when the declaration (1..) is about to be stored
        std::function<void()> change;
        std::optional<State> stored; // none: nothing stored
        const char* told;            // what the message list says when nothing is stored
    } cases[] = {
        {"goods and payments, between the reads of Doblist.db and Decl_GB.db", "Doblist.db", false, 0,
         [&] { writeInPlace(both, goodsAndPayments); }, both, nullptr},
        {"goods alone, between the reads of Decl.db and Doblist.db", "Decl.db", false, 0,
         [&] { writeInPlace(newGoods, {S("Doblist.db")}); }, newGoods, nullptr},
        {"goods and payments, at a group's start", nullptr, false, 3,
         [&] { writeInPlace(both, goodsAndPayments); }, old, nullptr},
        {"payments alone, inside a group", nullptr, false, 2, [&] { writeInPlace(both, {S("Decl_GB.db")}); },
         old, nullptr},
        {"another declaration's records put before theirs, inside a group", nullptr, false, 1,
         [&] {
             writeInPlace({1, 10, 25, 0});
         },
         old, nullptr},
        {"another declaration's records put after theirs, at a group's end", nullptr, false, 2,
         [&] {
             writeInPlace({1, 10, 25, 1});
         },
         old, nullptr},
        {"Decl_GB.db cut short, at a group's start", nullptr, false, 3, [&] { cut("Decl_GB.db"); }, old,
         nullptr},
        {"Doblist.db cut short, after the first declaration", nullptr, false, 1, [&] { cut("Doblist.db"); },
         old, nullptr},
        {"Doblist.db cut short, between the reads of Decl_G47.db and Decl_GB.db", "Decl_G47.db", false, 0,
         [&] { cut("Doblist.db"); }, std::nullopt, "Не удается подключится к базе Мирдекса ("},
        {"Decl_GB.db written again at every take", "Decl_GB.db", true, 0,
         [&] {
             writeInPlace({1, 10 + ++toggles, 25}, {S("Decl_GB.db")});
         },
         std::nullopt, "Другая программа все время изменяет таблицы"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        fill(folder = MirdexFolder(folder.folder()), old);
        folder.write();
        struct ChangingUi : ScriptedUi {
            int at = 0;
            std::function<void()> change;
            Answer askReplace(const QString& question) override {
                questions << question;
                if (questions.size() == at) change();
                return Answer::Yes;
            }
        } changing;
        changing.at = c.atQuestion;
        changing.change = c.change;
        TDM_F module;
        bool changed = false;
        module.DbD.setReadObserver([&](const QString& table) {
            if (c.afterRead && table == S(c.afterRead) && (c.everyTake || !changed)) {
                changed = true;
                c.change();
            }
        });
        MirdexContext env = environment();
        env.module = &module;
        env.questions = &changing;
        env.messageList = &changing;
        MirdexNLoader loader(env);
        loader.setGroupLimits({2, 600000});
        const auto summary = loader.LoadDeclNBatch(numbers, folder.folder(), true);
        const QString all = joined(summary.messages);
        if (!c.stored) {
            EXPECT_EQ(summary.loaded, 0) << all.toStdString();
            EXPECT_TRUE(changing.questions.isEmpty());
            EXPECT_EQ(summary.messages.filter(S(c.told)).size(), 1) << all.toStdString();
            EXPECT_EQ(changing.shownMessages, QStringList{S("Загружено 0 из 6 деклараций")});
            continue;
        }
        EXPECT_EQ(summary.loaded, kCount) << all.toStdString();
        EXPECT_EQ(changing.questions.size(), kCount) << all.toStdString();
        EXPECT_FALSE(all.contains(S("не загружена"))) << all.toStdString();
        for (int i = 1; i <= kCount; ++i) {
            const QString n = numberOf(i);
            EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :ID"), {{S("ID"), n}}), 1) << i;
            EXPECT_EQ(goodsField(n, 1, "T_CUSTCOST"), QString::number(100 * i * c.stored->goods)) << i;
            EXPECT_EQ(payField(n, "R_TAMPROC"), QString::number(c.stored->fee)) << i;
            EXPECT_EQ(payField(n, "R_IMPPOSHL"), QString::number(c.stored->duty * i)) << i;
        }
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :ID"), {{S("ID"), added}}), 0);
    }
}
