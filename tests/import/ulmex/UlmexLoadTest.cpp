// Loads of the newer ULMEX layout against an embedded database made from db/: a table set
// written by the test, the reference tables of payment codes, and rates.

#include "UlmexDbFixture.h"

#include "app/dm/LoadSession.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DeclarationStore.h"

using namespace ulmextest;

// Loads one full declaration in a batch: a header, three goods, box 47 lines on each goods, box B
// lines in three currencies and a transport row. It then checks the header, the payment row and
// the goods fields that are derived from them.
TEST_F(UlmexLoadTest, DeclarationLoadsWhole) {
    const UlmexDecl d = declNo(1);
    folder.head(d)
        .goods(d, 1, S("8458110000"), "1000.00")
        .goods(d, 2, S("8458120000"), "2000.00")
        .goods(d, 3, S("8458130000"), "3000.00");
    // Goods 1 gets a fee (kind "*", amount 100) and a duty line with an empty kind, percent 10 and
    // amount 100. Goods 2 gets a VAT of 10 dollars. Goods 3 gets a VAT of 50 roubles with method
    // "УН", which the cells below expect in U_T_NDS and flagged by T_NDS_U.
    folder.box47(d, 1, S("1010"), S("*"), "0", "100.00", S("643"))
        .box47(d, 1, S("2010"), S(""), "10", "100.00", S("643"))
        .box47(d, 2, S("5010"), S("*"), "0", "10.00", S("840"))
        .box47(d, 3, S("5010"), S("*"), "0", "50.00", S("643"), S("УН"));
    // The last box B line is marked IRET = 2. The sums in the expected header row leave its 777
    // out, and R_NDS below stays 0, so a line marked this way is neither summed nor written as
    // rouble VAT.
    folder.boxB(d, S("1010"), "100.00", S("643"))
        .boxB(d, S("2010"), "100.00", S("643"))
        .boxB(d, S("5010"), "10.00", S("840"))
        .boxB(d, S("5010"), "100.00", S("978"))
        .boxB(d, S("5010"), "777.00", S("643"), {{S("IRET"), qint64(2)}});
    // Box 21 with kind 31; the cells expect T_TRANSPORT 31 on goods 1 and on goods 3, so one
    // transport row serves every goods of the declaration.
    folder.transport(d, S("21"), S("31"));

    const auto summary = batch();
    // The protocol is streamed when the count is wrong, so a failed load shows its messages rather
    // than a bare number.
    ASSERT_EQ(summary.loaded, 1) << summary.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(summary.total, 1);
    const QString n = d.number();
    // The number joins g071, the declaration date as ddmmyy and the sequence given to declNo:
    // 10130010, 150304 and 0000001.
    EXPECT_EQ(n, S("10130010/150304/0000001"));
    // A batch shows a single summary message of loaded against total.
    EXPECT_EQ(ui.shownMessages, QStringList{S("Загружено 1 из 1 деклараций")});
    EXPECT_TRUE(summary.messages.contains(S("ГТД № ") + n + S(" загружена успешно")));

    // Organisation, contract, card and header.
    const auto org = db.attachment().query(
        S("SELECT O.NAME_ORGANIZ, O.ADR_ORGANIZ, O.INN, D.NUM_DOG, D.DOG_DATE, D.STATE, U.UCHCARD_DATE, "
          "G.GTD_TYPE, "
          "G.GTD_DATE, G.DECL_FIO, G.DECL_I, G.DECL_O, G.DECL_DUL_SER, G.DECL_DUL_NUM, G.GBSUM, G.G47SUM "
          "FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG "
          "JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ WHERE G.ID_GTD = :ID"),
        {{S("ID"), n}});
    // The joins from GTD through UCHCARD and DOGOVOR to ORGANIZ yield a row only if the
    // declaration has a card, the card has a contract and the contract has an organisation.
    ASSERT_EQ(org.rowCount(), 1);
    QStringList got;
    // Every value is compared as text, so dates are checked in ISO form and the two sums with the
    // two decimals the expected list shows.
    for (const auto& v : org.row(0))
        got << v.toString();
    EXPECT_EQ(got,
              (QStringList{S("ООО \"Ромашка\""), S("101000, Москва, Москва, ул. Лесная, 5"), S("7701234567"),
                           S("Д-17/2004"), S("2004-01-05"), S("02"), S("2004-03-20"), S("ИМ40"),
                           S("2004-03-15"), S("Петров"), S("Пётр"), S("Ильич"), S("45 03"), S("123456"),
                           // 100 + 100 + 10 × 30 + 100 × 36; 100 + 100 + 10 × 30 + 50
                           S("4100.00"), S("550.00")}));
    // The declarant's surname is recorded once in ZZDECLARANTS.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ZZDECLARANTS WHERE NAME = 'Петров'")), 1);

    // Box B: roubles in the rouble row.
    const auto rub = db.attachment().query(
        S("SELECT R_WHOPAID, R_TAMPROC, R_IMPPOSHL, R_NDS, PP_NUMBER FROM VIEW_PAY_RUB WHERE ID_GTD = :ID"),
        {{S("ID"), n}});
    // All rouble lines end up in one VIEW_PAY_RUB row: fee 100 from code 1010, duty 100 from code
    // 2010, and VAT 0, because the only rouble 5010 line is the IRET 2 one.
    ASSERT_EQ(rub.rowCount(), 1);
    // A batch load writes R_WHOPAID 1 and no payment order number. The single load against a
    // payment order further down expects 0 and the order's number instead.
    EXPECT_EQ(rub.value(0, 0).toInt(), 1);
    EXPECT_EQ(rub.value(0, 1).toDecimal(), dec("100"));
    EXPECT_EQ(rub.value(0, 2).toDecimal(), dec("100"));
    EXPECT_EQ(rub.value(0, 3).toDecimal(), dec("0"));
    EXPECT_TRUE(rub.value(0, 4).isNull());
    // A batch draws on no transfer application: its dollars and euros keep no currency row.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM VIEW_PAY_VAL WHERE ID_GTD = :ID"), {{S("ID"), n}}), 0);

    // Goods: the fee of goods 1 spread over the three, the duty as a percentage of nothing but
    // its amount, dollar VAT at the box 23 rate, own-method VAT carried into T_NDS.
    const struct {
        // Each cell names a goods by its number, a GTD_TOV field, and the text it is expected to
        // read as; an empty text is a field left empty.
        int goods;
        const char* field;
        const char* expected;
    } cells[] = {
        {1, "T_TAMPROC", "33.33"}, {2, "T_TAMPROC", "33.33"},
        {3, "T_TAMPROC", "33.34"}, {1, "T_IMPPOSHL", "100"},
        {2, "T_NDS", "300"},       {3, "U_T_NDS", "50"},
        {3, "T_NDS", "50"},        {3, "T_NDS_U", "1"},
        {2, "T_NDS_U", ""},        {1, "T_TRANSPORT", "31"},
        {3, "T_TRANSPORT", "31"},  {2, "T_TNVED", "8458120000"},
        {1, "T_CUSTCOST", "1000"}, {1, "T_STATCOST", "1000"},
        {1, "T_NETTO", "125.5"},   {1, "NAME_TOV", "Товар №1: станки токарные"},
    };
    // The fee of 100 on goods 1 is split over all three goods: 100 / 3 gives 33.33 to goods 1 and
    // 2, and the last goods takes the rest, 100 − 66.66 = 33.34, so the parts add back to 100.
    // Goods 2's T_NDS is its 10 dollars at the box 23 rate of 30, that is 300.
    for (const auto& c : cells)
        EXPECT_EQ(goodsField(n, c.goods, c.field), S(c.expected)) << c.goods << " " << c.field;
    EXPECT_EQ(organizReopened, 1);
}

// A percentage line of 0.15 with amount 0 on goods 1 alone is applied to each goods' own customs
// value: 20000 × 0.15 % = 30 and 3000 × 0.15 % = 4.5.
TEST_F(UlmexLoadTest, PercentageFeeAppliesToEachGoodsCustomsValue) {
    const UlmexDecl d = declNo(2);
    folder.head(d).goods(d, 1, S("8458110000"), "20000.00").goods(d, 2, S("8458110000"), "3000.00");
    folder.box47(d, 1, S("1010"), S(""), "0.15", "0", S("643"));
    ASSERT_EQ(batch().loaded, 1);
    EXPECT_EQ(goodsField(d.number(), 1, "T_TAMPROC"), S("30"));
    EXPECT_EQ(goodsField(d.number(), 2, "T_TAMPROC"), S("4.5"));
}

// Three declarations with one goods each. Declaration a has box 18 kind 30 and box 21 kind 31, b
// has only box 18 kind 10, and c has no transport row.
TEST_F(UlmexLoadTest, TransportCodes) {
    const UlmexDecl a = declNo(1), b = declNo(2), c = declNo(3);
    for (const auto& d : {a, b, c})
        folder.head(d).goods(d, 1, S("8458110000"), "100");
    // With both boxes given, the goods take the box 21 kind, 31, not the box 18 kind.
    folder.transport(a, S("18"), S("30")).transport(a, S("21"), S("31"));
    folder.transport(b, S("18"), S("10"));
    ASSERT_EQ(batch().loaded, 3);
    EXPECT_EQ(goodsField(a.number(), 1, "T_TRANSPORT"), S("31"));
    EXPECT_EQ(goodsField(b.number(), 1, "T_TRANSPORT"), S("10"));
    // With no transport row at all, the goods fall back to 99.
    EXPECT_EQ(goodsField(c.number(), 1, "T_TRANSPORT"), S("99"));
}

// Two organisations share the declaration's INN: 500 with the same address and the name in lower
// case, and 501 with another name and address. The load must pick 500, change only its name and
// leave 501 as it was.
TEST_F(UlmexLoadTest, RenamedOrganisationIsUpdatedByItsKeyOnly) {
    auto& a = db.attachment();
    a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ, INN) VALUES "
             "(500, 'ооо \"ромашка\"', '101000, Москва, Москва, ул. Лесная, 5', '7701234567')"));
    a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ, INN) VALUES "
             "(501, 'Филиал', 'Тверь', '7701234567')"));
    const UlmexDecl d = declNo(3);
    folder.head(d).goods(d, 1, S("8458110000"), "100");
    const auto summary = batch();
    ASSERT_EQ(summary.loaded, 1);
    const QString n = d.number();
    // The rename is announced by one line, followed by the old name and the new name on the next
    // two lines.
    const int at = int(summary.messages.indexOf(S("ГТД № ") + n + S(" изменилось название организации")));
    ASSERT_GE(at, 0) << summary.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(summary.messages.mid(at + 1, 2),
              (QStringList{S(" Было  : ооо \"ромашка\""), S(" Станет: ООО \"Ромашка\"")}));
    // The stored address equals the header's, so no address-change line is written.
    EXPECT_FALSE(summary.messages.join(QLatin1Char('\n')).contains(S("изменился адрес")));
    EXPECT_EQ(text(S("SELECT NAME_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ = 500")), S("ООО \"Ромашка\""));
    EXPECT_EQ(text(S("SELECT NAME_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ = 501")), S("Филиал"));
    // count() reads the query's single value, here the contract's organisation key, which must be
    // 500.
    EXPECT_EQ(count(S("SELECT D.ID_ORGANIZ FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
                      "JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG WHERE G.ID_GTD = :ID"),
                    {{S("ID"), n}}),
              500);
}

// Setting G081 empty gives the declaration no INN. Organisation 600, stored with an empty INN,
// must be neither taken nor renamed, and exactly one other organisation with the header's name
// must exist.
TEST_F(UlmexLoadTest, EmptyInnNeverMatchesAnOrganisation) {
    db.attachment().exec(
        S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (600, 'Без ИНН', '')"));
    const UlmexDecl d = declNo(4);
    folder.head(d, {{S("G081"), S("")}}).goods(d, 1, S("8458110000"), "100");
    const auto summary = batch();
    ASSERT_EQ(summary.loaded, 1);
    EXPECT_EQ(text(S("SELECT NAME_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ = 600")), S("Без ИНН"));
    EXPECT_EQ(
        count(S("SELECT COUNT(*) FROM ORGANIZ WHERE NAME_ORGANIZ = 'ООО \"Ромашка\"' AND ID_ORGANIZ <> 600")),
        1);
    // No rename line appears, since 600 was never matched.
    EXPECT_FALSE(summary.messages.join(QLatin1Char('\n')).contains(S("изменилось")));
}

// With DogG44 on, the contract is taken from a box 44 document (a DBRTECHD row) whose G441 equals
// the DogG44Num code. The number comes from G442 and the date from G443.
TEST_F(UlmexLoadTest, ContractFromBox44WhenTheSettingSaysSo) {
    settings.writeBool(S("Decl"), S("DogG44"), true);
    settings.writeString(S("Decl"), S("DogG44Num"), S("02017"));
    const UlmexDecl withDoc = declNo(20), withoutDoc = declNo(21);
    folder.head(withDoc, {{S("G081"), S("1000000001")}}).goods(withDoc, 1, S("8458110000"), "100");
    // This document has another code, 01011, and must be passed over even though it comes first.
    folder.add(S("DBRTECHD"), withDoc, {{S("G441"), S("01011")}, {S("G442"), S("Инвойс 5")}});
    folder.add(S("DBRTECHD"), withDoc,
               {{S("G441"), S("02017")}, {S("G442"), S("Д-44/1")}, {S("G443"), QDate(2003, 12, 1)}});
    // Each declaration gets its own INN and so its own organisation.
    folder.head(withoutDoc, {{S("G081"), S("1000000002")}}).goods(withoutDoc, 1, S("8458110000"), "100");
    ASSERT_EQ(batch().loaded, 2);
    auto contractOf = [&](const UlmexDecl& d) {
        return db.attachment().query(
            S("SELECT D.NUM_DOG, D.DOG_DATE FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
              "JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG WHERE G.ID_GTD = :ID"),
            {{S("ID"), d.number()}});
    };
    const auto a = contractOf(withDoc);
    EXPECT_EQ(a.value(0, 0).toString(), S("Д-44/1"));
    EXPECT_EQ(a.value(0, 1).toDate(), QDate(2003, 12, 1));
    // No document of that kind: a number from the contract-number generator, no date.
    const auto b = contractOf(withoutDoc);
    EXPECT_FALSE(b.value(0, 0).toString().isEmpty());
    // The header's own contract number is not used either, even though no document with the
    // setting's code was found.
    EXPECT_NE(b.value(0, 0).toString(), S("Д-17/2004"));
    EXPECT_TRUE(b.value(0, 1).isNull());
}

// The organisation name is 141 characters (a 41-character prefix plus 100 letters) and the surname
// is 70. They are cut to 80 and 50 characters, and each cut is announced with the field's name and
// its new length.
TEST_F(UlmexLoadTest, LongTextsAreCutWithANotice) {
    const UlmexDecl d = declNo(5);
    const QString longName = S("Общество с ограниченной ответственностью ") + QString(100, QChar(0x0416));
    const QString longSurname = QString(70, QChar(0x0419));
    folder.head(d, {{S("G082"), longName}, {S("G5441"), longSurname}}).goods(d, 1, S("8458110000"), "100");
    const auto summary = batch();
    ASSERT_EQ(summary.loaded, 1) << summary.messages.join(QLatin1Char('\n')).toStdString();
    const QString n = d.number();
    EXPECT_TRUE(summary.messages.contains(S("ГТД № ") + n +
                                          S(": Поле \"Название организации\" обрезано до 80 символов")));
    EXPECT_TRUE(summary.messages.contains(S("ГТД № ") + n +
                                          S(": Поле \"Фамилия декларанта\" обрезано до 50 символов")));
    // The stored name is its first 80 characters: the prefix and 39 of the repeated letters.
    EXPECT_EQ(text(S("SELECT NAME_ORGANIZ FROM ORGANIZ WHERE INN = '7701234567'")), longName.left(80));
    EXPECT_EQ(text(S("SELECT DECL_FIO FROM GTD WHERE ID_GTD = :ID"), n), longSurname.left(50));
}

// Two contracts of the client share the declaration's contract number: the one with the lowest
// key is taken, as the client of an INN is, whatever order the rows come in.
TEST_F(UlmexLoadTest, OfTwoContractsOfOneNumberTheLowestKeyIsTaken) {
    auto& a = db.attachment();
    a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ, INN) VALUES "
             "(500, 'ООО \"Ромашка\"', '101000, Москва, Москва, ул. Лесная, 5', '7701234567')"));
    // The rows go in with the higher key first, so insertion order and key order disagree; the
    // lowest key, 701, is expected regardless.
    a.exec(
        S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (702, 500, 'Д-17/2004', '02')"));
    a.exec(
        S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (701, 500, 'Д-17/2004', '02')"));
    const UlmexDecl d = declNo(9), e = declNo(10);
    folder.head(d).goods(d, 1, S("8458110000"), "100");
    folder.head(e).goods(e, 1, S("8458110000"), "100");
    ASSERT_EQ(batch().loaded, 2);
    for (const UlmexDecl& x : {d, e})
        EXPECT_EQ(text(S("SELECT U.ID_DOG FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD WHERE "
                         "G.ID_GTD = :ID"),
                       x.number()),
                  S("701"));
    // The look-up of one contract by itself takes the same one.
    orv::load::LoadSession session(a);
    // findContract, called with organisation 500 and the number in a session on the same
    // attachment, returns the same 701.
    EXPECT_EQ(orv::load::DeclarationStore(session).findContract(500, S("Д-17/2004")),
              std::optional<int>(701));
}

// Goods 2 has an empty commodity code and fails. Everything the declaration wrote before that is
// undone (header, goods 1, its payment and its organisation), while the next declaration still
// loads.
TEST_F(UlmexLoadTest, GoodsErrorRollsTheWholeDeclarationBack) {
    const UlmexDecl bad = declNo(6), good = declNo(7);
    folder.head(bad, {{S("G081"), S("5001000001")}})
        .goods(bad, 1, S("8458110000"), "100")
        .goods(bad, 2, S(""), "100")
        .boxB(bad, S("1010"), "100", S("643"));
    folder.head(good).goods(good, 1, S("8458110000"), "100");
    const auto summary = batch();
    EXPECT_EQ(summary.loaded, 1);
    EXPECT_EQ(summary.total, 2);
    const QString n = bad.number();
    // The failure block is an empty line, a "not loaded" line with no space after №, the goods
    // error naming table, record and field G33, and another empty line. The success line, by
    // contrast, has a space after №.
    const int at = int(summary.messages.indexOf(S("ГТД №") + n + S(" не загружена:")));
    ASSERT_GE(at, 1);
    EXPECT_EQ(
        summary.messages.mid(at - 1, 4),
        (QStringList{QString(), S("ГТД №") + n + S(" не загружена:"),
                     S("Ошибка загрузки товара №2(таблица DBRTOVAR.DBF, запись 2, поле G33: Отсутствует "
                       "код ТНВЭД)"),
                     QString()}));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :ID"), {{S("ID"), n}}), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :ID"), {{S("ID"), n}}), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM PAY_RUBLE WHERE ID_GTD = :ID"), {{S("ID"), n}}), 0);
    // No organisation with this declaration's INN is left behind.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '5001000001'")), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :ID"), {{S("ID"), good.number()}}), 1);
    // The list is shown because it has lines.
    ASSERT_EQ(ui.shownLists.size(), 1);
}

// Box B code 9999 is not among the payment codes, so the declaration is not loaded. The summary
// line has no space before the opening bracket; the one debug line has one.
TEST_F(UlmexLoadTest, UnknownPaymentCodeEndsTheDeclarationWithThePaymentMessage) {
    const UlmexDecl d = declNo(8);
    folder.head(d).goods(d, 1, S("8458110000"), "100").boxB(d, S("9999"), "1", S("643"));
    const auto summary = batch();
    EXPECT_EQ(summary.loaded, 0);
    EXPECT_TRUE(summary.messages.contains(S("Ошибка загрузки платежа  по графе B, код платежа: 9999(таблица "
                                            "DBRPLATV.DBF, запись 1, поле GB1: Обнаружен неизвестный код "
                                            "платежа (9999))")))
        << summary.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(debugLines, QStringList{S("Ошибка загрузки платежа  по графе B, код платежа: 9999 (таблица "
                                        "DBRPLATV.DBF, запись 1, поле GB1: Обнаружен неизвестный код платежа "
                                        "(9999))")});
}

TEST_F(UlmexLoadTest, ReplaceAnswers) {
    // Each case gives the answers in the order asked, the declarations expected loaded and the
    // questions expected asked. Yes or No answers one declaration. NoToAll and YesToAll answer all
    // the rest without further questions, so {No, YesToAll} asks twice and loads two.
    const struct {
        std::vector<ReplaceAnswer> answers;
        int loaded;
        int questions;
    } cases[] = {
        {{ReplaceAnswer::Yes, ReplaceAnswer::No, ReplaceAnswer::Yes}, 2, 3},
        {{ReplaceAnswer::NoToAll}, 0, 1},
        {{ReplaceAnswer::No, ReplaceAnswer::YesToAll}, 2, 2},
        {{ReplaceAnswer::YesToAll}, 3, 1},
    };
    for (int i = 1; i <= 3; ++i) {
        const UlmexDecl d = declNo(i);
        folder.head(d).goods(d, 1, S("8458110000"), "100").boxB(d, S("1010"), "100", S("643"));
    }
    // A first load of the three declarations asks nothing, since none exists yet.
    ASSERT_EQ(batch().loaded, 3);
    EXPECT_TRUE(ui.questions.isEmpty());
    // The cases run one after another on the same database, each loading the same folder again.
    for (const auto& c : cases) {
        ui.questions.clear();
        ui.answers.assign(c.answers.begin(), c.answers.end());
        const auto summary = loader.LoadUlmexNBatch(set(), true);
        EXPECT_EQ(summary.loaded, c.loaded);
        EXPECT_EQ(ui.questions.size(), c.questions);
        // The first question is always about declaration 1, the first one written to the folder.
        EXPECT_EQ(ui.questions.value(0),
                  S("Декларация ") + declNo(1).number() + S(" уже существует, заменить?"));
        // Every declaration not replaced is reported as already existing.
        if (c.loaded < 3) {
            EXPECT_TRUE(summary.messages.contains(S("ГТД с таким номером уже существует")))
                << summary.messages.join(QLatin1Char('\n')).toStdString();
        }
        // A replaced declaration is there once, with one set of payments and goods, on its card.
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 3);
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 3);
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM PAY_RUBLE")), 3);
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV")), 3);
    }
}

// A replaced declaration keeps its card when its contract is the same: a batch stopped halfway
// and run again leaves one card per declaration. When the client changed, the replacement gets
// a card of its own and the old card goes with the declaration unless something is left on it.
TEST_F(UlmexLoadTest, ReplaceKeepsTheCardOrRemovesTheEmptyOne) {
    const auto cardOf = [&](const UlmexDecl& d) {
        return text(S("SELECT ID_UCHCARD FROM GTD WHERE ID_GTD = :ID"), d.number());
    };
    const UlmexDecl d1 = declNo(1), d2 = declNo(2), d3 = declNo(3);
    for (const UlmexDecl& d : {d1, d2})
        folder.head(d).goods(d, 1, S("8458110000"), "100");
    ASSERT_EQ(batch().loaded, 2);
    const QString card1 = cardOf(d1), card2 = cardOf(d2);
    folder.head(d3).goods(d3, 1, S("8458110000"), "100");
    ui.answers = {ReplaceAnswer::YesToAll};
    // The second batch brings d3 as new and d1 and d2 again for the same client. Three cards in
    // all, with d1 and d2 still on card1 and card2, shows a run over loaded declarations adds no
    // cards.
    ASSERT_EQ(batch().loaded, 3);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 3);
    EXPECT_EQ(cardOf(d1), card1);
    EXPECT_EQ(cardOf(d2), card2);

    auto& a = db.attachment();
    // A code on card2 is something left on it, so card2 must outlive its declaration's move to a
    // new client.
    a.exec(S("INSERT INTO ZZUCTYPE (ID, NAME) VALUES (1, 'Код')"));
    a.exec(S("INSERT INTO UCHCARD_CODES (ID_UCHCARD, ID_CODE) VALUES (:C, 1)"), {{S("C"), card2}});
    // A second folder holds d1 and d2 under another INN, 5001000001, so their client and contract
    // change on replacement.
    orv::test::UlmexFolder other(dir.filePath(QStringLiteral("other")));
    for (const UlmexDecl& d : {d1, d2})
        other.head(d, {{S("G081"), S("5001000001")}}).goods(d, 1, S("8458110000"), "100");
    other.write();
    ui.answers = {ReplaceAnswer::YesToAll};
    ASSERT_EQ(loader.LoadUlmexNBatch(other.folder(), true).loaded, 2);
    EXPECT_NE(cardOf(d1), card1);
    EXPECT_NE(cardOf(d2), card2);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD WHERE ID_UCHCARD = :C"), {{S("C"), card1}}), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD WHERE ID_UCHCARD = :C"), {{S("C"), card2}}), 1);
    // Three cards before, minus card1, plus a new card each for d1 and d2, gives 4.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 4);
}

// A trigger on GTD raises its own exception for one declarant surname. The failure must carry the
// exception text, not the message used for a declaration that already exists.
TEST_F(UlmexLoadTest, OtherHeaderErrorsKeepTheirOwnMessage) {
    auto& a = db.attachment();
    {
        auto tx = a.begin();
        a.executeImmediate(tx, S("CREATE EXCEPTION E_TEST_DECL 'Декларант не допущен'"));
        tx.commit();
    }
    {
        auto tx = a.begin();
        a.executeImmediate(tx,
                           S("CREATE TRIGGER GTD_TEST_BI FOR GTD ACTIVE BEFORE INSERT POSITION 10 AS BEGIN "
                             "IF (NEW.DECL_FIO = 'Сидоров') THEN EXCEPTION E_TEST_DECL; END"));
        tx.commit();
    }
    const UlmexDecl d = declNo(9);
    folder.head(d, {{S("G5441"), S("Сидоров")}}).goods(d, 1, S("8458110000"), "100");
    const auto summary = batch();
    EXPECT_EQ(summary.loaded, 0);
    const QString all = summary.messages.join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(S("ГТД с таким номером уже существует"))) << all.toStdString();
    EXPECT_TRUE(all.contains(S("Декларант не допущен"))) << all.toStdString();
}

// A row the database refuses fails its declaration with the text of its step: a goods line
// under its number, box B (and the customs card's documents made for it) under the code of the
// last payment line, that text also in the debug log.
TEST_F(UlmexLoadTest, RefusedRowsFailTheirDeclarationUnderTheirStep) {
    auto& a = db.attachment();
    // Runs one DDL statement in a transaction of its own and commits it, so a trigger exists, or
    // is gone, before the next load starts.
    const auto ddl = [&a](const QString& sql) {
        auto tx = a.begin();
        a.executeImmediate(tx, sql);
        tx.commit();
    };
    ddl(S("CREATE EXCEPTION E_TEST_ROW 'Строка не допущена'"));
    // Each case gives the table whose insert is refused, the trigger's condition, and whether
    // payments are written off from the customs card. It also gives the start of the expected
    // failure line and whether that line also goes to the debug log.
    const struct {
        const char* table;
        const char* condition;
        bool fromCard;
        const char* failure;
        bool logged;
    } cases[] = {
        {"GTD_TOV", "NEW.ID_TOV = 2", false,
         "Ошибка загрузки товара №2(таблица DBRTOVAR.DBF, запись 2, поле G32: ", false},
        {"PAY_RUBLE", "1 = 1", false, "Ошибка загрузки платежа  по графе B, код платежа: 5010(", true},
        {"PP", "1 = 1", true, "Ошибка загрузки платежа  по графе B, код платежа: 5010(", true},
    };
    int n = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // n runs 41, 42, 43, giving each case its own declaration and its own folders.
        const UlmexDecl d = declNo(++n);
        orv::test::UlmexFolder heads(dir.filePath(QStringLiteral("heads%1").arg(n)));
        // The header is loaded first with no trigger in place, so the single load below finds the
        // declaration and fails only at the refused row.
        heads.head(d).write();
        ASSERT_EQ(loader.LoadUlmexNBatch(heads.folder(), false).loaded, 1);
        ddl(S("CREATE TRIGGER T_TEST_ROW FOR ") + S(c.table) +
            S(" ACTIVE BEFORE INSERT POSITION 10 AS BEGIN IF (") + S(c.condition) +
            S(") THEN EXCEPTION E_TEST_ROW; END"));
        orv::test::UlmexFolder body(dir.filePath(QStringLiteral("body%1").arg(n)));
        body.head(d)
            .goods(d, 1, S("8458110000"), "100")
            .goods(d, 2, S("8458110000"), "100")
            .boxB(d, S("1010"), "250", S("643"))
            .boxB(d, S("5010"), "50", S("643"));
        body.write();
        settings.writeString(S("Decl"), S("ULMEX"), body.folder());
        WriteOffChoice choice;
        choice.PaidByClient = !c.fromCard;
        choice.FromCustomsCard = c.fromCard;
        debugLines.clear();
        const auto summary = loader.LoadUlmexNSingle(d.number(), false, choice);
        // The trigger is dropped straight after the load, before any assertion can end the case,
        // so a failed check leaves no trigger behind for the next case.
        ddl(S("DROP TRIGGER T_TEST_ROW"));
        EXPECT_EQ(summary.loaded, 0);
        const int at = int(summary.messages.indexOf(S("ГТД №") + d.number() + S(" не загружена:")));
        ASSERT_GE(at, 0) << summary.messages.join(QLatin1Char('\n')).toStdString();
        const QString failure = summary.messages.value(at + 1);
        EXPECT_TRUE(failure.startsWith(S(c.failure)) && failure.contains(S("Строка не допущена")))
            << failure.toStdString();
        if (c.logged) {
            ASSERT_EQ(debugLines.size(), 1);
            // The debug line is the failure line with a space put before the bracket that follows
            // the code.
            EXPECT_EQ(debugLines[0], QString(failure).replace(S("5010("), S("5010 (")));
        } else {
            EXPECT_TRUE(debugLines.isEmpty());
        }
        // No goods row of the declaration is left in any case, not even goods 1 when only goods 2
        // is refused.
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :ID"), {{S("ID"), d.number()}}), 0);
    }
}

// An engine error the program has no words of its own for reaches the protocol in the server's
// words with the record it arose at, never as a bare engine code.
TEST_F(UlmexLoadTest, AnEngineErrorIsToldInTheServersWordsAtItsRecord) {
    auto& a = db.attachment();
    {
        auto tx = a.begin();
        // For goods 2, the trigger selects INTO a variable from a UNION ALL of two rows, which the
        // server refuses as a multiple-row singleton select.
        a.executeImmediate(tx,
                           S("CREATE TRIGGER T_TEST_SINGLETON FOR GTD_TOV ACTIVE BEFORE INSERT POSITION 10 "
                             "AS DECLARE X INTEGER; BEGIN IF (NEW.ID_TOV = 2) THEN SELECT 1 FROM "
                             "RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE INTO :X; END"));
        tx.commit();
    }
    const UlmexDecl d = declNo(12);
    folder.head(d).goods(d, 1, S("8458110000"), "100").goods(d, 2, S("8458110000"), "100");
    const auto summary = batch();
    EXPECT_EQ(summary.loaded, 0);
    const int at = int(summary.messages.indexOf(S("ГТД №") + d.number() + S(" не загружена:")));
    ASSERT_GE(at, 0) << summary.messages.join(QLatin1Char('\n')).toStdString();
    const QString failure = summary.messages.value(at + 1);
    // The line names goods 2 at record 2 and field G32, then gives the server's own text after a
    // database-error prefix.
    EXPECT_TRUE(failure.startsWith(S("Ошибка загрузки товара №2(таблица DBRTOVAR.DBF, запись 2, поле G32: "
                                     "Ошибка базы данных: multiple rows in singleton select")))
        << failure.toStdString();
    EXPECT_FALSE(failure.contains(S("13059"))) << failure.toStdString();
}

// A duty of 10 in Swiss francs on goods 1. The goods still load at box 23's rate, 10 × 30 = 300,
// but the header's two control sums cannot be made. That is reported as a notice, not as a load
// failure.
TEST_F(UlmexLoadTest, ControlSumFailureIsReported) {
    const UlmexDecl d = declNo(10);
    // Swiss francs have no rate: the goods take box 23's rate, the control sum cannot be made.
    folder.head(d).goods(d, 1, S("8458110000"), "100").box47(d, 1, S("2010"), S("*"), "0", "10", S("756"));
    const auto summary = batch();
    ASSERT_EQ(summary.loaded, 1);
    EXPECT_EQ(goodsField(d.number(), 1, "T_IMPPOSHL"), S("300"));
    EXPECT_TRUE(summary.messages.contains(S("ГТД № ") + d.number() +
                                          S(": не записаны контрольные суммы «Сумма по гр. В» и «Сумма по "
                                            "гр. 47» (Не найден курс валюты с кодом 756)")))
        << summary.messages.join(QLatin1Char('\n')).toStdString();
}

namespace {

// A declaration of two goods with a fee of 100 and a duty on goods 1, followed by three
// adjustment sheets chained 1 <- 2 <- 3; sheet 3 changes goods 1 and has a conditional line for goods 2.
void declarationWithAdjustments(orv::test::UlmexFolder& folder, const UlmexDecl& d) {
    // VID_KTC is 1 in the header. Goods 1 gets a fee of 100 and a duty of 70, both in roubles and
    // of kind "*".
    folder.head(d, {{S("VID_KTC"), S("1")}})
        .goods(d, 1, S("8458110000"), "1000")
        .goods(d, 2, S("8458110000"), "2000")
        .box47(d, 1, S("1010"), S("*"), "0", "100", S("643"))
        .box47(d, 1, S("2010"), S("*"), "0", "70", S("643"));
    // Each sheet adds a KBRHEAD row: its blank number NBLKTC1 and the blank it follows, NBLKTC1P;
    // sheet 1 follows none.
    auto sheet = [&](const char* blank, const char* previous) {
        folder.add(S("KBRHEAD"), d, {{S("NBLKTC1"), S(blank)}, {S("NBLKTC1P"), S(previous)}});
    };
    // Each goods line adds a KBRTOVIZ row: kind K013, goods number K32, K38 of 130 (expected below
    // as T_NETTO), customs value K451 and the blank pair.
    auto goods = [&](const char* kind, int k32, const char* value, const char* blank, const char* previous) {
        folder.add(S("KBRTOVIZ"), d,
                   {{S("K013"), S(kind)},
                    {S("K32"), qint64(k32)},
                    {S("K38"), dec("130")},
                    {S("K451"), dec(value)},
                    {S("K46"), dec("0")},
                    {S("NBLKTC1"), S(blank)},
                    {S("NBLKTC1P"), S(previous)}});
    };
    // Each payment adds a KBRPLTIZ row of kind "*" in roubles: goods number, payment code, amount,
    // method and the blank pair.
    auto pay = [&](int k32, const char* code, const char* amount, const char* method, const char* blank,
                   const char* previous) {
        folder.add(S("KBRPLTIZ"), d,
                   {{S("K32"), qint64(k32)},
                    {S("K471"), S(code)},
                    {S("K4731"), S("*")},
                    {S("K474"), dec(amount)},
                    {S("K4741"), S("643")},
                    {S("K475"), S(method)},
                    {S("NBLKTC1"), S(blank)},
                    {S("NBLKTC1P"), S(previous)}});
    };
    // The sheets are written in the order 2, 3, 1, against the chain order. Sheet 3 is named as
    // previous by none and so is the final one.
    sheet("00000002", "00000001");
    sheet("00000003", "00000002");
    sheet("00000001", "");
    // Sheet 1's value of 1100 and fee of 999 are expected to leave no trace, since only the final
    // sheet is applied.
    goods("2", 1, "1100", "00000001", "");
    pay(1, "1010", "999", "", "00000001", "");
    goods("2", 1, "1500", "00000003", "00000002");
    // Kind 1 on goods 2 is the conditional line; goods 2 keeps its customs value of 2000.
    goods("1", 2, "9999", "00000003", "00000002");
    pay(1, "1010", "20", "", "00000003", "00000002");
    pay(1, "5010", "40", "УР", "00000003", "00000002");
}

} // namespace

// batch(true) loads the adjustment sheets along with the declarations. The conditional one is
// reported as skipped and the final one as loaded.
TEST_F(UlmexLoadTest, FinalAdjustmentIsAppliedOnceAfterItsDeclaration) {
    const UlmexDecl d = declNo(11);
    declarationWithAdjustments(folder, d);
    const auto summary = batch(true);
    ASSERT_EQ(summary.loaded, 1);
    const QString n = d.number();
    const QString all = summary.messages.join(QLatin1Char('\n'));
    EXPECT_TRUE(summary.messages.contains(S("Условная КТС по ГТД №") + n + S(" пропущена...")))
        << all.toStdString();
    EXPECT_TRUE(summary.messages.contains(S("  КТС по ГТД №") + n + S(" загружена успешно...")))
        << all.toStdString();

    const struct {
        int goods;
        const char* field;
        const char* expected;
    } cells[] = {
        {1, "T_CUSTCOST", "1500"}, {1, "T_NETTO", "130"},
        {1, "T_STATCOST", "1000"}, {1, "T_TAMPROC", "70"}, // the declaration's 50 plus the sheet's 20
        {1, "T_IMPPOSHL", ""},                             // cleared: the sheet lists no duty
        {1, "T_NDS", "40"},        {1, "T_NDS_U", "1"},
        {2, "T_CUSTCOST", "2000"}, {2, "T_TAMPROC", "50"},
    };
    // The declaration's fee of 100 is split evenly, 50 to each goods, although their values are
    // 1000 and 2000. The sheet's 20 then goes to goods 1 only, and its VAT of 40 with method УР
    // sets T_NDS_U.
    for (const auto& c : cells)
        EXPECT_EQ(goodsField(n, c.goods, c.field), S(c.expected)) << c.goods << " " << c.field;

    // Loading the same sheet again adds no second fee.
    const auto again = loader.LoadUlmexNKtsSingle(n, set());
    // The second run refuses the sheet by its blank number, so goods 1's fee stays 70 and the
    // summary reads 0 sheets.
    EXPECT_EQ(again.loaded, 0);
    EXPECT_TRUE(again.messages.contains(S("КТС по ГТД №") + n +
                                        S(" (бланк 00000003) уже загружена, повторно не загружается...")))
        << again.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ui.shownMessages.last(), S("Загружено 0 КТС..."));
    EXPECT_EQ(goodsField(n, 1, "T_TAMPROC"), S("70"));
}

TEST_F(UlmexLoadTest, AdjustmentsLoadInABatchOfTheirOwn) {
    const UlmexDecl d = declNo(12);
    declarationWithAdjustments(folder, d);
    // batch(false) loads the declaration without its sheets, so goods 1 keeps the fee of 50.
    // LoadUlmexNKtsBatch then applies the final sheet and raises it to 70.
    ASSERT_EQ(batch(false).loaded, 1);
    EXPECT_EQ(goodsField(d.number(), 1, "T_TAMPROC"), S("50"));
    const auto summary = loader.LoadUlmexNKtsBatch(set());
    EXPECT_EQ(summary.loaded, 1);
    EXPECT_EQ(ui.shownMessages.last(), S("Загружено 1 КТС"));
    EXPECT_EQ(goodsField(d.number(), 1, "T_TAMPROC"), S("70"));

    // A declaration number with no sheets in the folder gets one "not found" line and nothing
    // else.
    const QString other = declNo(99).number();
    const auto none = loader.LoadUlmexNKtsSingle(other, set());
    EXPECT_EQ(none.messages, QStringList{S("КТС по ГТД №") + other + S(" не найдена...")});
}

// Sheets 10 and 11 each name the other as previous, so neither ends the chain. The declaration
// loads, but its sheets fail with "no final KTS".
TEST_F(UlmexLoadTest, SheetsNamingEachOtherAreRefused) {
    const UlmexDecl d = declNo(13);
    folder.head(d).goods(d, 1, S("8458110000"), "1000");
    folder.add(S("KBRHEAD"), d, {{S("NBLKTC1"), S("00000010")}, {S("NBLKTC1P"), S("00000011")}});
    folder.add(S("KBRHEAD"), d, {{S("NBLKTC1"), S("00000011")}, {S("NBLKTC1P"), S("00000010")}});
    ASSERT_EQ(batch().loaded, 1);
    const auto summary = loader.LoadUlmexNKtsBatch(set());
    EXPECT_EQ(summary.loaded, 0);
    EXPECT_TRUE(summary.messages.contains(S(" Ошибка загрузки КТС по ГТД №") + d.number() +
                                          S(" ( КТС: нет окончательной КТС...)")))
        << summary.messages.join(QLatin1Char('\n')).toStdString();
}

// The only sheet changes goods 9, which the declaration does not have. The sheet fails with an
// error line, but the declaration stays loaded.
TEST_F(UlmexLoadTest, AdjustmentOfMissingGoodsLeavesTheDeclarationLoaded) {
    const UlmexDecl d = declNo(14);
    folder.head(d, {{S("VID_KTC"), S("1")}}).goods(d, 1, S("8458110000"), "1000");
    folder.add(S("KBRHEAD"), d, {{S("NBLKTC1"), S("00000001")}});
    folder.add(
        S("KBRTOVIZ"), d,
        {{S("K013"), S("2")}, {S("K32"), qint64(9)}, {S("K451"), dec("5")}, {S("NBLKTC1"), S("00000001")}});
    const auto summary = batch(true);
    EXPECT_EQ(summary.loaded, 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :ID"), {{S("ID"), d.number()}}), 1);
    bool found = false;
    for (const auto& line : summary.messages)
        if (line.startsWith(S(" Ошибка загрузки КТС по ГТД №") + d.number())) found = true;
    EXPECT_TRUE(found) << summary.messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(UlmexLoadTest, FolderWithoutAdjustmentTables) {
    const UlmexDecl d = declNo(15);
    folder.head(d).goods(d, 1, S("8458110000"), "1000");
    // The three adjustment tables are not written at all.
    folder.write({S("KBRHEAD"), S("KBRTOVIZ"), S("KBRPLTIZ")});
    EXPECT_EQ(loader.LoadUlmexNBatch(set(), false).loaded, 1);
    // Without sheets the load works. With them, opening the ULMEX base fails before any
    // declaration is counted, so the summary reads 0 of 0.
    const auto withKts = loader.LoadUlmexNBatch(set(), true);
    EXPECT_EQ(withKts.loaded, 0);
    ASSERT_FALSE(withKts.messages.isEmpty());
    EXPECT_TRUE(withKts.messages.first().startsWith(S("Не удается подключится к базе УЛМЕКС (")));
    EXPECT_EQ(ui.shownMessages.last(), S("Загружено 0 из 0 деклараций"));
}

// Two declaration headers are loaded bare, then each body is loaded singly: d against payment
// order 15 of 1000, e against a transfer application as well.
TEST_F(UlmexLoadTest, SingleLoadFillsTheBodyOfTheCurrentDeclaration) {
    const UlmexDecl d = declNo(16);
    const UlmexDecl e = declNo(18);
    folder.head(d).head(e);
    ASSERT_EQ(batch().loaded, 2); // the declarations without goods or payments
    db.attachment().exec(S("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('15', '2004-03-16', 1000)"));

    orv::test::UlmexFolder body(dir.filePath(QStringLiteral("body")));
    body.head(d)
        .goods(d, 1, S("8458110000"), "1000")
        .boxB(d, S("1010"), "250", S("643"))
        .boxB(d, S("5010"), "5", S("840"));
    body.write();
    settings.writeString(S("Decl"), S("ULMEX"), body.folder());
    WriteOffChoice choice;
    choice.PPNumber = S("15");
    // Dates in the choice are given as dd.MM.yyyy text.
    choice.PPDate = S("16.03.2004");
    const auto summary = loader.LoadUlmexNSingle(d.number(), true, choice);
    ASSERT_EQ(summary.loaded, 1) << summary.messages.join(QLatin1Char('\n')).toStdString();
    // A single load reports with its own wording and a final dot, and shows the whole protocol as
    // a list.
    EXPECT_EQ(ui.shownMessages.last(), S("Загружено 1 из 1 декларации."));
    EXPECT_EQ(ui.shownLists.last(), summary.messages);
    const auto rub = db.attachment().query(
        S("SELECT R_WHOPAID, R_TAMPROC, PP_NUMBER FROM VIEW_PAY_RUB WHERE ID_GTD = :ID AND R_TAMPROC > 0"),
        {{S("ID"), d.number()}});
    ASSERT_EQ(rub.rowCount(), 1);
    EXPECT_EQ(rub.value(0, 0).toInt(), 0);
    EXPECT_EQ(rub.value(0, 2).toString(), S("15"));
    // The order's remainder is 1000 − 250 = 750; only the rouble fee is written off from it.
    EXPECT_EQ(scalar(S("SELECT OSTATOK_RUB FROM PP WHERE PP_NUMBER = '15'")).toDecimal(), dec("750"));
    // No transfer application was chosen: the dollar payment is not kept, and the client is
    // charged the rouble part only.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM VIEW_PAY_VAL WHERE ID_GTD = :ID"), {{S("ID"), d.number()}}), 0);
    // GTD_ORGANIZ gives the declaration's organisation, whose virtual balance in V_ORGANIZ_VB is
    // then read.
    EXPECT_EQ(scalar(S("SELECT VB.VIRT_SUMMA FROM V_ORGANIZ_VB VB JOIN GTD_ORGANIZ(:ID) G ON G.ID_ORG = "
                       "VB.ID_ORGANIZ"),
                     {{S("ID"), d.number()}})
                  .toDecimal(),
              dec("-250"));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :ID"), {{S("ID"), d.number()}}), 1);

    // With an application the dollar row is kept and charged too: 10 dollars at 30 on top of
    // the 100 roubles.
    db.attachment().exec(S("INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA) VALUES ('7', '2004-03-16', 1000)"));
    orv::test::UlmexFolder paid(dir.filePath(QStringLiteral("paid")));
    paid.head(e)
        .goods(e, 1, S("8458110000"), "1000")
        .boxB(e, S("1010"), "100", S("643"))
        .boxB(e, S("5010"), "10", S("840"));
    paid.write();
    settings.writeString(S("Decl"), S("ULMEX"), paid.folder());
    choice.ZPNumber = S("7");
    choice.ZPDate = S("16.03.2004");
    ASSERT_EQ(loader.LoadUlmexNSingle(e.number(), true, choice).loaded, 1);
    // The currency row carries application number 7 and the 10 dollars as V_NDS.
    EXPECT_EQ(scalar(S("SELECT ZP_NUMBER || '|' || V_NDS FROM VIEW_PAY_VAL WHERE ID_GTD = :ID"),
                     {{S("ID"), e.number()}})
                  .toString(),
              S("7|10.00"));
}

// With FromCustomsCard set, the fee is written off from a payment order made for the card,
// numbered ТК-0000001 and holding the box B sum of 250.
TEST_F(UlmexLoadTest, SingleLoadFromTheCustomsCard) {
    const UlmexDecl d = declNo(17);
    folder.head(d);
    ASSERT_EQ(batch().loaded, 1);
    orv::test::UlmexFolder body(dir.filePath(QStringLiteral("body")));
    body.head(d).goods(d, 1, S("8458110000"), "1000").boxB(d, S("1010"), "250", S("643"));
    body.write();
    settings.writeString(S("Decl"), S("ULMEX"), body.folder());
    WriteOffChoice choice;
    choice.FromCustomsCard = true;
    ASSERT_EQ(loader.LoadUlmexNSingle(d.number(), false, choice).loaded, 1);
    EXPECT_EQ(scalar(S("SELECT PP_NUMBER FROM VIEW_PAY_RUB WHERE ID_GTD = :ID AND R_TAMPROC > 0"),
                     {{S("ID"), d.number()}})
                  .toString(),
              S("ТК-0000001"));
    EXPECT_EQ(scalar(S("SELECT SUMMA FROM PP WHERE PP_NUMBER = 'ТК-0000001'")).toDecimal(), dec("250"));
    // Nothing in currency: no transfer application and no empty currency row.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ZP")), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM PAY_VALUTE WHERE ID_GTD = :ID"), {{S("ID"), d.number()}}), 0);
}

TEST_F(UlmexLoadTest, SingleLoadOfADeclarationMissingFromTheFolder) {
    // The folder holds only empty tables, so the number is not found. The summary still reads 0 of
    // 1, because one declaration was asked for.
    folder.write();
    settings.writeString(S("Decl"), S("ULMEX"), set());
    const auto summary = loader.LoadUlmexNSingle(S("10130010/150304/0000099"), true, {});
    EXPECT_EQ(summary.loaded, 0);
    EXPECT_EQ(summary.messages, QStringList{S("ГТД №10130010/150304/0000099 не найдена.")});
    EXPECT_EQ(ui.shownMessages.last(), S("Загружено 0 из 1 декларации."));
}

TEST_F(UlmexLoadTest, BatchOfTwoHundredDeclarations) {
    for (int i = 1; i <= 200; ++i) {
        const UlmexDecl d = declNo(1000 + i);
        // The INNs are 77 followed by i % 20 in eight digits: i = 1 gives 7700000001 and i = 20
        // gives 7700000000. The 200 declarations therefore share 20 organisations, 10 each.
        folder.head(d, {{S("G081"), QStringLiteral("77%1").arg(i % 20, 8, 10, QLatin1Char('0'))}})
            .goods(d, 1, S("8458110000"), "1000")
            .boxB(d, S("1010"), "100", S("643"));
    }
    const auto summary = batch();
    EXPECT_EQ(summary.loaded, 200);
    EXPECT_EQ(summary.total, 200);
    EXPECT_EQ(ui.shownMessages.last(), S("Загружено 200 из 200 деклараций"));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 200);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN STARTING WITH '77'")), 20);
    // One goods per declaration gives 200 goods rows.
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV")), 200);
}
