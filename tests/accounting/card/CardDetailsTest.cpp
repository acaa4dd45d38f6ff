// The details of a card: goods lines and documents through the main window's record commands,
// and the warehouse operations of the card editor.
#include "CardFixture.h"

#include "accounting/RecordCommands.h"
#include "accounting/card/CardDialogs.h"
#include "accounting/card/TfDocUchCard.h"
#include "accounting/card/TfTovUchCard.h"
#include "accounting/card/TfUCSklad.h"
#include "accounting/card/TfUchCard.h"
#include "ui_TfDocUchCard.h"
#include "ui_TfTovUchCard.h"
#include "ui_TfUCSklad.h"
#include "ui_TfUchCard.h"

#include <QLineEdit>
#include <QTimeEdit>

namespace orv::card::test {
namespace {

using orv::accounting::RecordCommands;
using orv::accounting::RecordList;

// Adds card 1/26 to the fixture's contract and makes it the current card, so detail rows have a
// card to belong to.
class CardDetails : public CardDb {
protected:
    void SetUp() override {
        CardDb::SetUp();
        addCard(dog, QStringLiteral("1/26"));
        choose(org, dog, QStringLiteral("1/26"));
    }
};

// Goods and documents take their keys from one sequence and belong to the current card; edit
// keeps the key and the list stands on the row afterwards.
TEST_F(CardDetails, GoodsAndDocumentsShareOneKeySequence) {
    // With the card dialogs registered, add and edit open TfTovUchCard or TfDocUchCard as modal
    // dialogs, which the onNextModal handlers fill in and confirm.
    const CardContext c = context();
    RecordCommands commands(c.record, nullptr);
    registerCardDialogs(commands, c);

    // Set before the command, since the dialog it opens is modal and the test cannot act on it
    // afterwards.
    onNextModal<TfTovUchCard>([](TfTovUchCard& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Добавление товара"));
        typeText(d.ui()->edNAME_TOV, QStringLiteral("Станки"));
        QTest::keyClicks(d.ui()->edCOL_MEST, QStringLiteral("12"));
        d.bOKClick();
    });
    ASSERT_TRUE(commands.add(RecordList::TovUchCard));
    // The new goods row is current after add, so its key is read from the dataset rather than
    // looked up in the database.
    const int goods = current(dm->qTovUchCard, "ID_TOV").toInt();
    EXPECT_EQ(current(dm->qTovUchCard, "NAME_TOV").toString(), QStringLiteral("Станки"));

    onNextModal<TfDocUchCard>([](TfDocUchCard& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Добавление документа"));
        typeText(d.ui()->edNAMES_DOCS, QStringLiteral("CMR"));
        QTest::keyClicks(d.ui()->edCOUNT_DOCS, QStringLiteral("3"));
        d.bOKClick();
    });
    ASSERT_TRUE(commands.add(RecordList::DocUchCard));
    const int doc = current(dm->qDocUchCard, "ID_DOCS").toInt();
    // The document takes the value right after the goods row, e.g. goods 5 gives document 6, which
    // holds only if both tables draw from one sequence with nothing drawn in between.
    EXPECT_EQ(doc, goods + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TOV_UCHCARD WHERE ID_TOV = :I AND ID_UCHCARD = "
                                   "'1/26' AND COL_MEST = 12"),
                    {{"I", goods}}),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOCS_UCHCARD WHERE ID_DOCS = :I AND ID_UCHCARD = "
                                   "'1/26' AND COUNT_DOCS = 3"),
                    {{"I", doc}}),
              1);

    onNextModal<TfTovUchCard>([](TfTovUchCard& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Редактирование товара"));
        // The field is emptied first so the typed 7 replaces its text instead of being appended to
        // it.
        d.ui()->edCOL_MEST_CUR->setText(QString());
        QTest::keyClicks(d.ui()->edCOL_MEST_CUR, QStringLiteral("7"));
        d.bOKClick();
    });
    ASSERT_TRUE(commands.edit(RecordList::TovUchCard));
    EXPECT_EQ(current(dm->qTovUchCard, "ID_TOV").toInt(), goods);
    // count reads any scalar as an int, here the stored COL_MEST_CUR itself.
    EXPECT_EQ(count(QStringLiteral("SELECT COL_MEST_CUR FROM TOV_UCHCARD WHERE ID_TOV = :I"), {{"I", goods}}),
              7);
    // Still one row: edit updated the goods row instead of adding another.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TOV_UCHCARD")), 1);
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join(QLatin1Char('\n')).toStdString();
}

// Without a current card the goods dialog does not open.
TEST_F(CardDetails, GoodsNeedACard) {
    const int other = addDogovor(org, QStringLiteral("В-2"));
    // The new contract has no cards, so after choose no card is current.
    choose(org, other);
    const CardContext c = context();
    RecordCommands commands(c.record, nullptr);
    registerCardDialogs(commands, c);
    // The refusal reaches the user as a message through answers, not through the error handler,
    // and no row is written.
    EXPECT_FALSE(commands.add(RecordList::TovUchCard));
    EXPECT_EQ(answers.messages,
              QStringList{QStringLiteral("Не выбрана учетная карточка. Сначала выберите учетную карточку "
                                         "на странице «Учетные карточки».")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TOV_UCHCARD")), 0);
}

// A warehouse operation saved with an empty date lies on day zero at the picker's time; an
// operation at midnight is edited from midnight; the list stands on the changed row; delete asks.
TEST_F(CardDetails, WarehouseOperations) {
    TfUchCard editor(context(), nullptr);
    editor.PrepareEdit();
    editor.show();

    onNextModal<TfUCSklad>([](TfUCSklad& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Добавление операции по складу"));
        EXPECT_EQ(d.ui()->edID_UCHCARD->text(), QStringLiteral("1/26"));
        // With the date box left empty, the time 9:30:15 alone makes the moment 1899-12-30
        // 09:30:15, and 12,5 typed with a decimal comma is stored as 12.5.
        d.ui()->teTime->setTime(QTime(9, 30, 15));
        QTest::keyClicks(d.ui()->edSVX_SQ, QStringLiteral("12,5"));
        d.bOKClick();
    });
    editor.siSkladAddClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TOV_SKLAD WHERE ID_UCHCARD = '1/26' "
                                   "AND OPERDATETIME = TIMESTAMP '1899-12-30 09:30:15' AND SVX_SQ = 12.5")),
              1);

    // Inserted directly into the table, so qTovSklad is reopened before it can be located on the
    // row.
    exec(QStringLiteral("INSERT INTO TOV_SKLAD (ID_UCHCARD, OPERDATETIME, TSK_SQ) VALUES ('1/26', TIMESTAMP "
                        "'2026-03-04 00:00:00', 3)"));
    dm->qTovSklad->reopen();
    ASSERT_TRUE(
        dm->qTovSklad->locate(QStringLiteral("OPERDATETIME"), QDateTime(QDate(2026, 3, 4), QTime(0, 0))));
    onNextModal<TfUCSklad>([](TfUCSklad& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Редактирование операции по складу"));
        // A midnight operation opens with 00:00 in the time picker and its date in the date box;
        // only the time is changed, to 14:05.
        EXPECT_EQ(d.ui()->teTime->time(), QTime(0, 0));
        EXPECT_EQ(d.ui()->deOPERDATETIME->nullableDate(), QDate(2026, 3, 4));
        d.ui()->teTime->setTime(QTime(14, 5, 0));
        d.bOKClick();
    });
    editor.siSkladEditClick();
    EXPECT_EQ(current(dm->qTovSklad, "OPERDATETIME").toDateTime(),
              QDateTime(QDate(2026, 3, 4), QTime(14, 5, 0)));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TOV_SKLAD WHERE OPERDATETIME = TIMESTAMP "
                                   "'2026-03-04 14:05:00' AND TSK_SQ = 3")),
              1);

    // Refused first, then agreed: both deletions ask, so confirmCount is 2 while only one row
    // goes.
    answers.confirmAnswer = false;
    editor.siSkladDelClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TOV_SKLAD")), 2);
    answers.confirmAnswer = true;
    editor.siSkladDelClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TOV_SKLAD")), 1);
    // The dataset is refreshed too, not only the table.
    EXPECT_EQ(dm->qTovSklad->recordCount(), 1);
    EXPECT_EQ(answers.confirmCount, 2);
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join(QLatin1Char('\n')).toStdString();
}

// A warehouse operation of a new card saves the card first; the operation carries its number.
TEST_F(CardDetails, WarehouseOperationOfANewCard) {
    TfUchCard editor(context(), nullptr);
    // PrepareAdd leaves the card unsaved, so adding an operation must first store it and give it
    // its own number.
    editor.PrepareAdd();
    editor.show();
    onNextModal<TfUCSklad>([](TfUCSklad& d) {
        d.ui()->deOPERDATETIME->setNullableDate(QDate(2026, 4, 1));
        d.ui()->teTime->setTime(QTime(11, 0, 0));
        d.bOKClick();
    });
    editor.siSkladAddClick();
    const QString number = current(dm->qUchCard, "ID_UCHCARD").toString();
    EXPECT_NE(number, QStringLiteral("1/26"));
    // After that save the card stays open for editing in the Edit state.
    EXPECT_EQ(dm->qUchCard->state(), orv::data::DatasetState::Edit);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TOV_SKLAD WHERE ID_UCHCARD = :C AND OPERDATETIME = "
                                   "TIMESTAMP '2026-04-01 11:00:00'"),
                    {{"C", number}}),
              1);
    EXPECT_EQ(dm->qTovSklad->recordCount(), 1);
}

} // namespace
} // namespace orv::card::test
