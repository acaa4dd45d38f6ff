// The search for cards by their codes: all or any of the chosen codes, codes excluded, the code
// and card date ranges, and the rows written to MemUchcard.
#include "CargoFixture.h"

#include "accounting/cargo/CodeSearch.h"
#include "accounting/cargo/TfUCCodes.h"
#include "app/AppMessages.h"
#include "ui_TfUCCodes.h"

#include <QTest>

#include "platform/data/MemoryDataset.h"

#include <QListWidget>
#include <QRadioButton>

namespace orv::accounting::test {
namespace {

class CodeSearchDb : public CargoDb {
protected:
    void SetUp() override {
        CargoDb::SetUp();
        g1 = addGroup(QStringLiteral("Склад"));
        g2 = addGroup(QStringLiteral("Транспорт"));
        a = addCode(QStringLiteral("А"), g1);
        b = addCode(QStringLiteral("Б"), g1);
        c = addCode(QStringLiteral("В"), g2);
        // УК-1: А and Б; УК-2: А only; УК-3: Б and В; УК-4: no code.
        addCard(QStringLiteral("УК-1"), QDate(2024, 3, 1));
        addCard(QStringLiteral("УК-2"), QDate(2024, 3, 31));
        addCard(QStringLiteral("УК-3"), QDate(2024, 4, 1));
        addCard(QStringLiteral("УК-4"), QDate(2024, 2, 29));
        giveCode(QStringLiteral("УК-1"), a, at(2024, 3, 1, 9));
        giveCode(QStringLiteral("УК-1"), b, at(2024, 3, 20, 0));
        giveCode(QStringLiteral("УК-2"), a, at(2024, 3, 31, 23));
        giveCode(QStringLiteral("УК-3"), b, at(2024, 4, 1, 0));
        giveCode(QStringLiteral("УК-3"), c, at(2024, 4, 2, 8));
        mem.setObjectName(QStringLiteral("MemUchcard"));
        DefineMemUchcard(mem);
    }
    static QDateTime at(int y, int m, int d, int h) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }
    QStringList found(const CodeSearchCriteria& criteria) {
        FillMemUchcard(att(), criteria, mem);
        QStringList out;
        for (int r = 0; r < mem.recordCount(); ++r)
            out << mem.record(r).value(QStringLiteral("ID_UCHCARD")).toString();
        return out;
    }
    int g1 = 0, g2 = 0, a = 0, b = 0, c = 0;
    orv::data::MemoryDataset mem;
};

struct SearchCase {
    const char* name;
    std::function<CodeSearchCriteria(int a, int b, int c)> criteria;
    QStringList cards;
};

TEST_F(CodeSearchDb, CriteriaSelectTheCards) {
    const SearchCase cases[] = {
        {"NothingChosenListsEveryCard",
         [](int, int, int) { return CodeSearchCriteria{}; },
         {"УК-1", "УК-2", "УК-3", "УК-4"}},
        {"AndNeedsBothCodes",
         [](int a, int b, int) {
             return CodeSearchCriteria{{a, b}, {}, CodeCriterion::And};
         },
         {"УК-1"}},
        {"OrTakesEitherCode",
         [](int a, int b, int) {
             return CodeSearchCriteria{{a, b}, {}, CodeCriterion::Or};
         },
         {"УК-1", "УК-2", "УК-3"}},
        {"ExcludedCodeRemovesCards",
         [](int a, int b, int) {
             return CodeSearchCriteria{{a}, {b}, CodeCriterion::And};
         },
         {"УК-2"}},
        {"OnlyExclusions",
         [](int a, int, int c) {
             return CodeSearchCriteria{{}, {a, c}, CodeCriterion::And};
         },
         {"УК-4"}},
        // The code range applies inside the test of every chosen code: А of УК-1 was given on
        // 1 March, Б of УК-1 on 20 March.
        {"CodeRangeInsideEachCode",
         [](int a, int b, int) {
             CodeSearchCriteria k{{a, b}, {}, CodeCriterion::Or};
             k.codeFrom = QDate(2024, 3, 10);
             k.codeTo = QDate(2024, 3, 31);
             return k;
         },
         {"УК-1", "УК-2"}},
        {"CodeRangeInsideEachCodeWithAnd",
         [](int a, int b, int) {
             CodeSearchCriteria k{{a, b}, {}, CodeCriterion::And};
             k.codeFrom = QDate(2024, 3, 10);
             k.codeTo = QDate(2024, 3, 31);
             return k;
         },
         {}},
        // With no chosen code the range alone asks for some code given in it; its last day counts
        // whole (23:00 of 31 March), the next day's midnight does not.
        {"CodeRangeAlone",
         [](int, int, int) {
             CodeSearchCriteria k;
             k.codeFrom = QDate(2024, 3, 2);
             k.codeTo = QDate(2024, 3, 31);
             return k;
         },
         {"УК-1", "УК-2"}},
        // Cards of the whole of 31 March are found; those of 1 April are not.
        {"CardRangeTakesTheLastDayWhole",
         [](int, int, int) {
             CodeSearchCriteria k;
             k.cardFrom = QDate(2024, 3, 1);
             k.cardTo = QDate(2024, 3, 31);
             return k;
         },
         {"УК-1", "УК-2"}},
        {"HalfARangeCountsForNothing",
         [](int, int, int) {
             CodeSearchCriteria k;
             k.cardFrom = QDate(2024, 3, 1);
             k.codeTo = QDate(2024, 3, 1);
             return k;
         },
         {"УК-1", "УК-2", "УК-3", "УК-4"}},
    };
    for (const SearchCase& sc : cases) {
        QStringList expected;
        for (const QString& s : sc.cards)
            expected << s;
        EXPECT_EQ(found(sc.criteria(a, b, c)), expected) << sc.name;
    }
}

// One row per card: its running number, the card's columns, its codes with their moments in
// the order given, its declarations and its count of declared goods.
TEST_F(CodeSearchDb, RowsCarryCodesDeclarationsAndGoods) {
    exec(QStringLiteral("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES ('10001000/010324/0000001', "
                        "'УК-1', DATE '2024-03-02')"));
    exec(QStringLiteral("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES ('10001000/020324/0000002', "
                        "'УК-1', DATE '2024-03-03')"));
    for (int i = 1; i <= 3; ++i)
        exec(QStringLiteral("INSERT INTO GTD_TOV (ID_TOV, ID_GTD) VALUES (:I, :G)"),
             {{"I", i},
              {"G", i < 3 ? QStringLiteral("10001000/010324/0000001")
                          : QStringLiteral("10001000/020324/0000002")}});
    CodeSearchCriteria k{{a}, {}, CodeCriterion::And};
    ASSERT_EQ(found(k), (QStringList{QStringLiteral("УК-1"), QStringLiteral("УК-2")}));
    const orv::data::Record r = mem.record(0);
    EXPECT_EQ(r.value(QStringLiteral("NN")).toInt(), 1);
    EXPECT_EQ(r.value(QStringLiteral("NAME_ORGANIZ")).toString(), QStringLiteral("Груз-Сервис"));
    EXPECT_EQ(r.value(QStringLiteral("UCCODE")).toString(),
              QStringLiteral("А(01.03.2024 9:00:00), Б(20.03.2024)"));
    EXPECT_EQ(r.value(QStringLiteral("GTDNUM")).toString(),
              QStringLiteral("10001000/010324/0000001, 10001000/020324/0000002"));
    EXPECT_EQ(r.value(QStringLiteral("TOV_NUM")).toInt(), 3);
    EXPECT_EQ(r.value(QStringLiteral("REZIM")).toString(), QStringLiteral("40"));
    EXPECT_EQ(r.value(QStringLiteral("WEIGTH")).toInt(), 1200);
    EXPECT_EQ(r.value(QStringLiteral("PLACES")).toInt(), 3);
    EXPECT_EQ(r.value(QStringLiteral("INVOICE")).toString(), QStringLiteral("5000 USD"));
    EXPECT_EQ(r.value(QStringLiteral("SURNAME")).toString(), QStringLiteral("ПЕТРОВ"));
    EXPECT_EQ(r.value(QStringLiteral("UCHCARD_DATE")).toDateTime().date(), QDate(2024, 3, 1));
    const orv::data::Record r2 = mem.record(1);
    EXPECT_EQ(r2.value(QStringLiteral("NN")).toInt(), 2);
    EXPECT_EQ(r2.value(QStringLiteral("GTDNUM")).toString(), QString());
    EXPECT_EQ(r2.value(QStringLiteral("TOV_NUM")).toInt(), 0);
    EXPECT_EQ(mem.fieldByName(QStringLiteral("UCCODE")).displayLabel(),
              QStringLiteral("Код учетной карточки"));

    // A new search replaces the rows of the last one.
    EXPECT_EQ(found(CodeSearchCriteria{{c}, {}, CodeCriterion::And}), QStringList{QStringLiteral("УК-3")});
    EXPECT_EQ(mem.record(0).value(QStringLiteral("NN")).toInt(), 1);
}

// The chooser: checked codes stay chosen while the user moves between groups and show checked
// again; "Далее" fills MemUchcard and closes with OK.
TEST_F(CodeSearchDb, ChooserKeepsChoicesAcrossGroups) {
    TfUCCodes w(att(), mem, nullptr);
    EXPECT_EQ(w.ui()->lTree->currentRow(), 0);
    w.setCodeChecked(true, QStringLiteral("Б"), true);
    w.setCodeChecked(true, QStringLiteral("А"), true);
    w.ui()->lTree1->setCurrentRow(1);
    w.setCodeChecked(false, QStringLiteral("В"), true);
    w.ui()->lTree->setCurrentRow(1);
    w.ui()->lTree->setCurrentRow(0);
    EXPECT_EQ(w.ui()->lCodes->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(w.ui()->lCodes->item(1)->checkState(), Qt::Checked);
    w.ui()->rbOr->setChecked(true);
    const CodeSearchCriteria k = w.criteria();
    EXPECT_EQ(k.required, (QList<int>{b, a}));
    EXPECT_EQ(k.excluded, QList<int>{c});
    EXPECT_EQ(k.criterion, CodeCriterion::Or);
    EXPECT_FALSE(k.hasCardRange());
    EXPECT_FALSE(k.hasCodeRange());
    w.setCodeChecked(true, QStringLiteral("Б"), false);
    EXPECT_EQ(w.criteria().required, QList<int>{a});

    w.ui()->bApply->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    ASSERT_EQ(mem.recordCount(), 2);
    EXPECT_EQ(mem.record(0).value(QStringLiteral("ID_UCHCARD")).toString(), QStringLiteral("УК-1"));
}

// A filter date that is no date stops "Далее" with a message naming the box; the window stays
// open and nothing is searched. An empty box sets no limit.
TEST_F(CodeSearchDb, ChooserNamesAFilterDateThatIsNoDate) {
    QStringList told;
    const auto previous = orv::app::setPlainMessageSink([&](const QString& t) { told << t; });
    TfUCCodes w(att(), mem, nullptr);
    w.show();
    w.setCodeChecked(true, QStringLiteral("А"), true);
    QTest::keyClicks(w.ui()->dCodeTo, QStringLiteral("30.02.26"));
    w.ui()->bApply->click();
    EXPECT_EQ(told, QStringList{QStringLiteral(
                        "\"30.02.26\" не является допустимой датой. Поле \"Фильтр по дате кода: по\": "
                        "введите дату как ДД.ММ.ГГГГ")});
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(w.result(), QDialog::Accepted);

    told.clear();
    w.ui()->dCodeTo->clear();
    w.ui()->bApply->click();
    orv::app::setPlainMessageSink(previous);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_GT(mem.recordCount(), 0);
}

} // namespace
} // namespace orv::accounting::test
