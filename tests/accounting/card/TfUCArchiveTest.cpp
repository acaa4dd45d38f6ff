// The card archive: chosen cards go into the archive and out of it in one transaction, with the
// count in the message; the period narrows the lower list.
#include "CardFixture.h"

#include "accounting/card/CardDialogs.h"
#include "accounting/card/TfUCArchive.h"
#include "app/AppMessages.h"
#include "platform/data/Query.h"
#include "ui_TfUCArchive.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

namespace orv::card::test {
namespace {

class CardArchive : public CardDb {
protected:
    void SetUp() override {
        CardDb::SetUp();
        addCard(dog, QStringLiteral("1/26"));
        addCard(dog, QStringLiteral("2/26"));
        addCard(dog, QStringLiteral("3/26"));
        addCard(dog, QStringLiteral("9/25"), QDate(2025, 1, 10), 1);
        exec(QStringLiteral("UPDATE UCHCARD SET UCHCARD_DATE = DATE '2024-05-15' WHERE ID_UCHCARD = '3/26'"));
        choose(org, dog, QStringLiteral("2/26"));
    }
    std::unique_ptr<TfUCArchive> archive() {
        return std::make_unique<TfUCArchive>(
            att(), dm->qUchCard, [this](const QString& t) { messages << t; }, nullptr);
    }
    static void chooseRow(QTableView* grid, int row) {
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    int archived() { return count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD WHERE ARCHIVED = 1")); }
    QStringList messages;
};

TEST_F(CardArchive, ChosenCardsGoIntoTheArchiveAndBack) {
    auto w = archive();
    EXPECT_EQ(w->qUCArchive()->recordCount(), 1);
    EXPECT_EQ(w->qUCArchivePack()->recordCount(), 3);
    chooseRow(w->ui()->grUCArchivePack, 0);
    chooseRow(w->ui()->grUCArchivePack, 1);
    w->bOkClick();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Загружено в архив: 2 учетных карточек")});
    EXPECT_EQ(archived(), 3);
    // The main window's list no longer shows archived cards.
    EXPECT_EQ(dm->qUchCard->recordCount(), 1);

    auto back = archive();
    ASSERT_EQ(back->qUCArchive()->recordCount(), 3);
    back->BitBtn1Click();
    back->bOkPackClick();
    EXPECT_EQ(messages.last(), QStringLiteral("Выгружено из архива: 3 учетных карточек"));
    EXPECT_EQ(archived(), 0);
    EXPECT_EQ(dm->qUchCard->recordCount(), 4);
}

TEST_F(CardArchive, NothingChosenChangesNothingAndCloses) {
    auto w = archive();
    w->bOkClick();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Загружено в архив: 0 учетных карточек")});
    EXPECT_EQ(archived(), 1);
}

// Space toggles the choice of the upper list's current row.
TEST_F(CardArchive, SpaceTogglesTheUpperRow) {
    auto w = archive();
    QTableView* grid = w->ui()->grUCArchive;
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(w->chosenCards(grid), QStringList{QStringLiteral("9/25")});
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_TRUE(w->chosenCards(grid).isEmpty());
}

// A period shows the current cards dated in it; an empty box stands for day zero, so an empty
// end date leaves nothing.
TEST_F(CardArchive, PeriodNarrowsTheLowerList) {
    auto w = archive();
    w->setPeriodYear(2024);
    w->ui()->rbQuarter2->click();
    EXPECT_EQ(w->ui()->BegDateEd->nullableDate(), QDate(2024, 4, 1));
    EXPECT_EQ(w->ui()->EndDateEd->nullableDate(), QDate(2024, 6, 30));
    ASSERT_EQ(w->qUCArchivePack()->recordCount(), 1);
    EXPECT_EQ(w->qUCArchivePack()->currentRecord().value(QStringLiteral("ID_UCHCARD")).toString(),
              QStringLiteral("3/26"));
    EXPECT_EQ(w->qUCArchivePack()->macro(QStringLiteral("ORDERFIELD")), QStringLiteral("ID_UCHCARD"));

    w->ui()->EndDateEd->setNullableDate(QDate());
    EXPECT_TRUE(w->qUCArchivePack()->isEmpty());
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join(QLatin1Char('\n')).toStdString();
}

// A period date that is no date is named as soon as its box is left; the lower list keeps
// the period it showed.
TEST_F(CardArchive, APeriodDateThatIsNoDateIsNamedWhenItsBoxIsLeft) {
    QStringList told;
    const auto previous = orv::app::setPlainMessageSink([&](const QString& t) { told << t; });
    auto w = archive();
    w->show();
    w->setPeriodYear(2024);
    w->ui()->rbQuarter2->click();
    ASSERT_EQ(w->qUCArchivePack()->recordCount(), 1);
    w->ui()->BegDateEd->selectAll();
    QTest::keyClicks(w->ui()->BegDateEd, QStringLiteral("31.04.2024"));
    QTest::keyClick(w->ui()->BegDateEd, Qt::Key_Return);
    QCoreApplication::processEvents(); // the message comes once the box has been left
    orv::app::setPlainMessageSink(previous);
    EXPECT_EQ(told, QStringList{QStringLiteral(
                        "\"31.04.2024\" не является допустимой датой. Поле \"Начальная дата\": "
                        "введите дату как ДД.ММ.ГГГГ")});
    EXPECT_EQ(w->qUCArchivePack()->recordCount(), 1);
    EXPECT_EQ(w->focusWidget(), w->ui()->BegDateEd);
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join(QLatin1Char('\n')).toStdString();
}

// A failing update leaves every card as it was and the window open.
TEST_F(CardArchive, AnErrorChangesNoCard) {
    {
        auto tx = att().begin();
        att().executeImmediate(
            tx, QStringLiteral(
                    "CREATE TRIGGER UCHCARD_NO_3 FOR UCHCARD BEFORE UPDATE AS BEGIN "
                    "IF (NEW.ID_UCHCARD = '3/26' AND NEW.ARCHIVED = 1) THEN EXCEPTION E_ORV 'нельзя'; END"));
        tx.commit();
    }
    auto w = archive();
    w->BitBtn3Click();
    QTest::mouseClick(w->ui()->bOk, Qt::LeftButton);
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_EQ(errors->messages.size(), 1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(archived(), 1);
}

} // namespace
} // namespace orv::card::test
