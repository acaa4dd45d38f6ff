// The release reports, the declarations with their cards' codes, the declarant counts and the
// printout of one accounting card.

#include "ReportsFixture.h"

#include "reports/ReleaseReports.h"

namespace orv::reports::test {
namespace {

class ReleaseReports : public ReportsDb {
protected:
    // The declaration numbers are only data keys here. SetUp gives each one a different release
    // state, so each report picks its own subset of them.
    const QString g1 = QStringLiteral("10130010/150124/0000001");
    const QString g2 = QStringLiteral("10130010/200224/0000002");
    const QString g3 = QStringLiteral("10130010/100424/0000003");
    // The cards of g1, g2 and g3 in that order. SetUp fills them through cardOf, so they hold
    // nothing before SetUp has run.
    QString c1, c2, c3;

    void SetUp() override {
        ReportsDb::SetUp();
        const int org = addOrganiz(S("Альфа"));
        // The address, phone and extra address set here are the values that
        // CardPrintoutWithItsCodesAndCaption reads back from the card printout's heading query.
        exec(S("UPDATE ORGANIZ SET ADR_ORGANIZ = 'Москва', PHONE_ORGANIZ = '123-45-67', ADR_ADD = 'Звонить "
               "заранее' "
               "WHERE ID_ORGANIZ = :ID"),
             {{"ID", org}});
        const int dog = addDogovor(org);
        addGtd(g1, QDate(2024, 1, 15), dog);
        addGtd(g2, QDate(2024, 2, 20), dog);
        addGtd(g3, QDate(2024, 4, 10), dog);
        // The cards are looked up only after addGtd has created the declarations, because cardOf
        // finds a card by its declaration's number.
        c1 = cardOf(g1);
        c2 = cardOf(g2);
        c3 = cardOf(g3);
        // g2 gets no GTD_OUT, so it stays the one unreleased declaration that tag 2 lists.
        setGtd(g1, "GTD_OUT", QDate(2024, 1, 20)); // released in the period
        setGtd(g3, "GTD_OUT", QDate(2024, 3, 30)); // released in the period, dated after it
        // Иванов declares under two procedure types and Петров under one. The declarant report
        // therefore has three groups, each with a count of 1.
        for (const auto& [g, fio, type] : {std::tuple{g1, "Иванов", "ИМ40"}, std::tuple{g2, "Иванов", "ЭК10"},
                                           std::tuple{g3, "Петров", "ИМ40"}}) {
            setGtd(g, "DECL_FIO", S(fio));
            setGtd(g, "GTD_TYPE", S(type));
        }
        // c1 is released on 01.02.2024, inside the default period, and carries the heading values.
        // c2 stays unreleased but gets places and weight. c3 is released on 01.05.2024, after the
        // period ends.
        exec(QStringLiteral(
                 "UPDATE UCHCARD SET UCHCARD_OUT = :D, SURNAME = 'Сидоров', PLACES = 3, WEIGTH = 150, "
                 "ADDR_DOST = 'Склад 5' WHERE ID_UCHCARD = :ID"),
             {{"D", QDate(2024, 2, 1)}, {"ID", c1}});
        exec(QStringLiteral("UPDATE UCHCARD SET PLACES = 7, WEIGTH = 900 WHERE ID_UCHCARD = :ID"),
             {{"ID", c2}});
        exec(QStringLiteral("UPDATE UCHCARD SET UCHCARD_OUT = :D WHERE ID_UCHCARD = :ID"),
             {{"D", QDate(2024, 5, 1)}, {"ID", c3}});
        // Code dictionary: the card codes join here for their names.
        exec(S("INSERT INTO ZZUCTYPE (ID, NAME) VALUES (1, 'Досмотр')"));
        exec(S("INSERT INTO ZZUCTYPE (ID, NAME) VALUES (2, 'Хранение')"));
        // c1's code 2 is stored under row ID 1 and code 1 under row ID 2. The tests expect code 2
        // before code 1, which is the order of these rows, not the order of the codes.
        exec(QStringLiteral("INSERT INTO UCHCARD_CODES (ID, ID_UCHCARD, ID_CODE) VALUES (1, :C, 2)"),
             {{"C", c1}});
        exec(QStringLiteral("INSERT INTO UCHCARD_CODES (ID, ID_UCHCARD, ID_CODE) VALUES (2, :C, 1)"),
             {{"C", c1}});
    }

    // Reads the caption label named after the layout, e.g. "ppOutGTD" gives
    // "ppOutGTDCaptionLabel". The result is dereferenced without a check, so the report must
    // already be prepared and must have that label.
    QString caption(const char* layout) {
        return session->layout()
            ->component(QString::fromLatin1(layout) + QStringLiteral("CaptionLabel"))
            ->text;
    }
};

TEST_F(ReleaseReports, ReleasedDeclarationsOfThePeriodAndAllUnreleasedOnes) {
    // Tag 1, the released declarations of the default period. The captions show that period is
    // 01.01.2024 - 31.03.2024. g2 is missing because it has no release date.
    PrepareOutGTD(*session, 1);
    EXPECT_EQ(rows(session->qReport(), {"ID_GTD", "GTD_OUT", "ID_UCHCARD", "NAME_ORGANIZ"}),
              (QList<QVariantList>{{g3, "30.03.2024", c3, S("Альфа")}, {g1, "20.01.2024", c1, S("Альфа")}}));
    EXPECT_EQ(caption("ppOutGTD"), S("Выпущенные ГТД за период: 01.01.2024 - 31.03.2024"));
    EXPECT_EQ(session->layout()->documentName, S("\"Выпуск ГТД\""));
    // The card number prints under the declaration number.
    const QStringList t = texts(session->generate());
    // texts() gives the printed texts in page order. The card number is expected five entries
    // after the declaration number, so adding or removing a field between them changes this
    // offset.
    EXPECT_EQ(t.indexOf(c1), t.indexOf(g1) + 1 + 4) << t.join(u'|').toStdString();

    // A period in 2020 holds no release. Tag 2 still lists g2, which shows the unreleased list
    // does not depend on the period.
    setPeriod(QStringLiteral("01.01.2020"), QStringLiteral("31.01.2020"));
    PrepareOutGTD(*session, 2);
    EXPECT_EQ(rows(session->qReport(), {"ID_GTD"}), (QList<QVariantList>{{g2}}));
    EXPECT_EQ(caption("ppOutGTD"), S("Невыпущенные ГТД"));
}

TEST_F(ReleaseReports, UnreleasedCardsAddThePlacesAndWeightColumns) {
    // Tag 3, the cards released in the period. Only c1 (01.02.2024) qualifies: c3 is released
    // after the period and c2 is never released.
    PrepareOutUC(*session, 3);
    EXPECT_EQ(rows(session->qReport(), {"ID_UCHCARD", "SURNAME"}), (QList<QVariantList>{{c1, S("Сидоров")}}));
    EXPECT_EQ(session->layout()->component(QStringLiteral("ppDBTPlaces")), nullptr);
    EXPECT_EQ(caption("ppOutUC"), S("Выпущенные УК за период: 01.01.2024 - 31.03.2024"));

    // Tag 4, the unreleased cards. This gives only c2, and rows() returns its places and weight as
    // the strings "7" and "900".
    PrepareOutUC(*session, 4);
    EXPECT_EQ(rows(session->qReport(), {"ID_UCHCARD", "PLACES", "WEIGTH"}),
              (QList<QVariantList>{{c2, "7", "900"}}));
    EXPECT_EQ(caption("ppOutUC"), S("Невыпущенные УК"));
    const QStringList t = texts(session->generate());
    EXPECT_TRUE(t.contains(S("Кол-во мест")));
    EXPECT_TRUE(t.contains(QStringLiteral("900")));
}

TEST_F(ReleaseReports, DeclarationsOfThePeriodWithTheirCardsCodes) {
    // Both g1 and g2 are listed, g2 with a null release date. g3 is released inside the period but
    // dated 10.04.2024, and it is absent.
    PrepareOutGTDWithCodes(*session);
    EXPECT_EQ(rows(session->qReport(), {"ID_GTD", "GTD_OUT"}),
              (QList<QVariantList>{{g1, "20.01.2024"}, {g2, QVariant()}}));
    EXPECT_EQ(caption("ppOutGTDWithCodes"), S("Выпущенные ГТД за период: 01.01.2024 - 31.03.2024"));
    // Under the first declaration its card's codes in the order given; the second has none.
    const QStringList t = texts(session->generate());
    const qsizetype first = t.indexOf(g1), second = t.indexOf(g2);
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
    // The printed slice from g1 up to g2. The codes are then looked for from the first text "2"
    // within that slice.
    const QStringList between = t.mid(first, second - first);
    EXPECT_EQ(between.mid(between.indexOf(QStringLiteral("2"))),
              (QStringList{"2", S("Хранение"), "1", S("Досмотр")}));
    // c2, the card of g2, has no codes, so no code name may follow g2.
    EXPECT_FALSE(t.mid(second).contains(S("Досмотр")));
}

TEST_F(ReleaseReports, CardPrintoutWithItsCodesAndCaption) {
    // An empty caption argument leaves the layout's own caption, "Учетная карточка". The second
    // call below passes one that replaces it.
    PrepareUchCard(*session, c1, QString());
    EXPECT_EQ(session->layoutName(), QStringLiteral("ppUchCard"));
    EXPECT_EQ(caption("ppUchCard"), S("Учетная карточка"));
    EXPECT_EQ(rows(session->qReport(), {"ID_UCHCARD", "NAME_ORGANIZ", "ADR_ORGANIZ", "PHONE_ORGANIZ",
                                        "ADR_ADD", "WEIGTH", "PLACES", "ADDR_DOST"}),
              (QList<QVariantList>{{c1, S("Альфа"), S("Москва"), "123-45-67", S("Звонить заранее"), "150",
                                    "3", S("Склад 5")}}));
    // qReport1 holds c1's codes with their names from ZZUCTYPE, in the row order set up in SetUp.
    EXPECT_EQ(rows(session->qReport1(), {"ID_CODE", "NAME"}),
              (QList<QVariantList>{{"2", S("Хранение")}, {"1", S("Досмотр")}}));
    const QStringList t = texts(session->generate());
    EXPECT_TRUE(t.contains(S("Адр.доставки")));
    EXPECT_TRUE(t.contains(S("Склад 5")));
    EXPECT_TRUE(t.contains(S("Досмотр")));

    PrepareUchCard(*session, c1, S("Карточка клиента"));
    EXPECT_EQ(caption("ppUchCard"), S("Карточка клиента"));
    // A number of no card: no heading values and no codes.
    PrepareUchCard(*session, QStringLiteral("нет такой"), QString());
    EXPECT_TRUE(session->qReport().isEmpty());
    EXPECT_TRUE(session->qReport1().isEmpty());
    EXPECT_FALSE(texts(session->generate()).contains(S("Досмотр")));
}

TEST_F(ReleaseReports, DeclarantsCountedPerProcedure) {
    // The period now reaches 30.04.2024 and so covers all three declarations' dates, the last
    // being 10.04.2024. GTD_COUNT counts the declarations per declarant and per procedure type.
    setPeriod(QStringLiteral("01.01.2024"), QStringLiteral("30.04.2024"));
    PrepareDeclFIO(*session);
    EXPECT_EQ(rows(session->qReport(), {"DECL_FIO", "GTD_TYPE", "GTD_COUNT"}),
              (QList<QVariantList>{{S("Иванов"), S("ИМ40"), "1"},
                                   {S("Иванов"), S("ЭК10"), "1"},
                                   {S("Петров"), S("ИМ40"), "1"}}));
    EXPECT_EQ(caption("ppDeclFIO"), S("Декларирование за период: 01.01.2024 - 30.04.2024"));
}

} // namespace
} // namespace orv::reports::test
