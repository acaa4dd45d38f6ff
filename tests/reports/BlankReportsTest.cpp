// The blank reports: which blanks each lists, in which order, and what the layouts print.

#include "ReportsFixture.h"

#include "reports/BlankReports.h"

namespace orv::reports::test {
namespace {

// Blanks of three kinds, some used by declarations, some spoilt, some free. Each report must pick
// its own subset, partly by date.
class BlankReports : public ReportsDb {
protected:
    void SetUp() override {
        ReportsDb::SetUp();
        addBlankType(1, S("ТД1"));
        addBlankType(2, S("ТД2"));
        addBlankType(3, S("ДТС"));
        const int dog = addDogovor(addOrganiz(S("Альфа")));
        // Two declarations fall in the default period that the captions show (01.01.2024 -
        // 31.03.2024); the third is dated 01.04.2024, the day after it ends.
        addGtd(QStringLiteral("10130010/150124/0000001"), QDate(2024, 1, 15), dog);
        addGtd(QStringLiteral("10130010/310324/0000002"), QDate(2024, 3, 31), dog);
        addGtd(QStringLiteral("10130010/010424/0000003"), QDate(2024, 4, 1), dog);
        // Used in the period (by their declarations' dates), one of them spoilt later.
        addBlank(2, QStringLiteral("200"), QStringLiteral("10130010/150124/0000001"));
        // Used by a March declaration and written off on 10.04.2024. It appears in the use list
        // for Q1 and among April's spoilt blanks.
        addBlank(1, QStringLiteral("101"), QStringLiteral("10130010/310324/0000002"), QDate(2024, 4, 10));
        addBlank(1, QStringLiteral("100"), QStringLiteral("10130010/150124/0000001"));
        // Used after the period.
        addBlank(1, QStringLiteral("102"), QStringLiteral("10130010/010424/0000003"));
        // Spoilt unused, in and before the period.
        addBlank(2, QStringLiteral("201"), {}, QDate(2024, 2, 1));
        // Written off on 31.12.2023, the day before the default period starts. It is neither
        // listed as spoilt nor free.
        addBlank(1, QStringLiteral("103"), {}, QDate(2023, 12, 31));
        // Free.
        addBlank(2, QStringLiteral("202"));
        // Blanks 104, 105 and 202 have no declaration and no write-off date. They are the only
        // free ones.
        addBlank(1, QStringLiteral("104"));
        addBlank(1, QStringLiteral("105"));
    }
};

TEST_F(BlankReports, UsedBlanksAreChosenByTheirDeclarationsDates) {
    PrepareBlankUse(*session);
    // Blank 102 is missing because its declaration falls after the period. The order is by kind,
    // then number, not the order of insertion.
    EXPECT_EQ(rows(session->qReport(), {"NUM_BLANK", "BLANK_NAME", "ID_GTD"}),
              (QList<QVariantList>{{"100", S("ТД1"), "10130010/150124/0000001"},
                                   {"101", S("ТД1"), "10130010/310324/0000002"},
                                   {"200", S("ТД2"), "10130010/150124/0000001"}}));
    EXPECT_EQ(session->layoutName(), QStringLiteral("ppBlankUse"));
    EXPECT_EQ(session->layout()->documentName, S("\"Использование бланков\""));
    EXPECT_EQ(session->layout()->component(QStringLiteral("ppBlankUseCaptionLabel"))->text,
              S("Использование бланков строгой отчетности за период: 01.01.2024 - 31.03.2024"));
    const QStringList t = texts(session->generate());
    EXPECT_TRUE(t.contains(S("№ ГТД")));
    EXPECT_TRUE(t.contains(QStringLiteral("10130010/310324/0000002")));
}

TEST_F(BlankReports, SpoiltBlanksAreChosenByTheirWriteOffDates) {
    // Only 201 has a write-off date inside Q1. 101 is written off in April.
    PrepareBlankBad(*session);
    EXPECT_EQ(rows(session->qReport(), {"NUM_BLANK", "BLANK_NAME", "BAD_BLANK"}),
              (QList<QVariantList>{{"201", S("ТД2"), "01.02.2024"}}));
    // The blank used in March and written off in April belongs to April's spoilt blanks.
    setPeriod(QStringLiteral("01.04.2024"), QStringLiteral("30.04.2024"));
    PrepareBlankBad(*session);
    EXPECT_EQ(rows(session->qReport(), {"NUM_BLANK", "BAD_BLANK"}),
              (QList<QVariantList>{{"101", "10.04.2024"}}));
    EXPECT_EQ(session->layout()->component(QStringLiteral("ppBlankBadCaptionLabel"))->text,
              S("Испорченные бланки строгой отчетности за период: 01.04.2024 - 30.04.2024"));
    EXPECT_TRUE(texts(session->generate()).contains(QStringLiteral("10.04.2024")));
}

TEST_F(BlankReports, FreeBlanksIgnoreThePeriodAndCountPerKind) {
    // A period in 2020 still lists all free blanks, so this report ignores the dates.
    setPeriod(QStringLiteral("01.01.2020"), QStringLiteral("02.01.2020"));
    PrepareBlankFree(*session);
    EXPECT_EQ(rows(session->qReport(), {"NUM_BLANK", "BLANK_NAME"}),
              (QList<QVariantList>{{"104", S("ТД1")}, {"105", S("ТД1")}, {"202", S("ТД2")}}));
    // The second query counts free blanks per kind: 104 and 105 give ТД1 2, and 202 gives ТД2 1.
    EXPECT_EQ(rows(session->qReport1(), {"BLANK_NAME", "BLANK_COUNT"}),
              (QList<QVariantList>{{S("ТД1"), "2"}, {S("ТД2"), "1"}}));
    EXPECT_EQ(session->layout()->component(QStringLiteral("ppBlankFreeCaptionLabel"))->text,
              S("Свободные бланки строгой отчетности"));
    // The totals print after the list: "Итого:", the heads, one row per kind.
    const QStringList t = texts(session->generate());
    const qsizetype total = t.indexOf(S("Итого:"));
    ASSERT_GE(total, 0);
    EXPECT_GT(total, t.indexOf(QStringLiteral("202")));
    // Nothing may follow the totals block except its heads and the two kind rows.
    EXPECT_EQ(t.mid(total),
              (QStringList{S("Итого:"), S("Тип бланка"), S("Количество"), S("ТД1"), "2", S("ТД2"), "1"}));
}

TEST_F(BlankReports, NoFreeBlanksLeavesBothListsEmpty) {
    // Removes exactly the blanks the free report lists.
    exec(QStringLiteral("DELETE FROM BLANKS WHERE ID_GTD IS NULL AND BAD_BLANK IS NULL"));
    PrepareBlankFree(*session);
    EXPECT_TRUE(session->qReport().isEmpty());
    EXPECT_TRUE(session->qReport1().isEmpty());
    const QStringList t = texts(session->generate());
    // The totals heading still prints when both lists are empty.
    EXPECT_TRUE(t.contains(S("Итого:")));
    EXPECT_FALSE(t.contains(S("ТД1")));
}

TEST_F(BlankReports, EmptyPeriodListsNothing) {
    // An empty period selects no rows, and the caption keeps its separator with nothing around it.
    setPeriod({}, {});
    PrepareBlankUse(*session);
    EXPECT_TRUE(session->qReport().isEmpty());
    EXPECT_EQ(session->layout()->component(QStringLiteral("ppBlankUseCaptionLabel"))->text,
              S("Использование бланков строгой отчетности за период:  - "));
}

TEST_F(BlankReports, PrintTimeShowsOnlyWithTheSetting) {
    for (bool on : {false, true}) {
        settings->writeBool(QStringLiteral("Reports"), QStringLiteral("PrilTime"), on);
        PrepareBlankFree(*session);
        EXPECT_EQ(session->layout()->component(QStringLiteral("ppBlankFreeDT"))->visible, on);
        // The print time appears in the output only when PrilTime is on.
        EXPECT_EQ(texts(session->generate()).contains(QStringLiteral("17.05.2024 09:30")), on);
    }
}

} // namespace
} // namespace orv::reports::test
