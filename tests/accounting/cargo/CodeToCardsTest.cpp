// Batch coding of cards: every number of the list in turn, missing cards reported and passed
// over, each attachment committed on its own, keys shared with the card editor's key string.
#include "CargoFixture.h"

#include "accounting/KeyProcedures.h"
#include "accounting/cargo/CodeToCards.h"
#include "accounting/cargo/TfmCodeToUK.h"
#include "ui_TfmCodeToUK.h"

#include <QListWidget>
#include <QPlainTextEdit>

namespace orv::accounting::test {
namespace {

TEST(MemoLines, AsTheUserTypedThem) {
    struct Case {
        const char* text;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},     {"A", {"A"}}, {"A\n", {"A"}}, {"A\r\nB", {"A", "B"}}, {"A\n\nB", {"A", "", "B"}},
        {"\n", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(memoLines(QString::fromUtf8(c.text)), c.lines) << c.text;
}

class CodeToCardsDb : public CargoDb {
protected:
    void SetUp() override {
        CargoDb::SetUp();
        group = addGroup(QStringLiteral("Склад"));
        code = addCode(QStringLiteral("СВХ"), group);
        addCard(QStringLiteral("УК-1"), QDate(2024, 3, 1));
        addCard(QStringLiteral("УК-2"), QDate(2024, 3, 2));
    }
    int codesOf(const QString& card) {
        return count(
            QStringLiteral("SELECT COUNT(*) FROM UCHCARD_CODES WHERE ID_UCHCARD = :C AND ID_CODE = :K"),
            {{"C", card}, {"K", code}});
    }
    int group = 0;
    int code = 0;
    const QDateTime moment{QDate(2024, 3, 5), QTime(14, 30, 15)};
};

// A missing number (an empty line too) is reported and the other numbers are still coded, with
// the moment chosen.
TEST_F(CodeToCardsDb, MissingCardsAreReportedAndTheOthersCoded) {
    QStringList result;
    AttachCodeToCards(att(), ChosenCode{code, QStringLiteral("СВХ")}, moment,
                      {QStringLiteral("УК-1"), QStringLiteral("УК-9"), QString(), QStringLiteral("УК-2")},
                      result);
    EXPECT_EQ(result, (QStringList{QStringLiteral("Код №СВХ занесен в УК №УК-1"),
                                   QStringLiteral("УК №УК-9 отсутствует в базе"),
                                   QStringLiteral("УК № отсутствует в базе"),
                                   QStringLiteral("Код №СВХ занесен в УК №УК-2")}));
    EXPECT_EQ(codesOf(QStringLiteral("УК-1")), 1);
    EXPECT_EQ(codesOf(QStringLiteral("УК-2")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATA FROM UCHCARD_CODES WHERE ID_UCHCARD = 'УК-2'")).toDateTime(),
              moment);
}

TEST_F(CodeToCardsDb, NothingToDoWithoutCodeOrNumbers) {
    QStringList result;
    AttachCodeToCards(att(), std::nullopt, moment, {QStringLiteral("УК-1")}, result);
    EXPECT_EQ(result, QStringList{QStringLiteral("Не выбран код УК...")});
    result.clear();
    AttachCodeToCards(att(), ChosenCode{code, QStringLiteral("СВХ")}, moment, {}, result);
    EXPECT_EQ(result, QStringList{QStringLiteral("Не введены номера УК...")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD_CODES")), 0);
}

// An insert the database refuses becomes a line of the result; the run goes on and what was
// written before stays.
TEST_F(CodeToCardsDb, RefusedInsertIsReportedAndTheRunGoesOn) {
    exec(QStringLiteral("CREATE EXCEPTION E_NO_CODE 'Карточка закрыта для кодирования'"));
    auto tx = att().begin();
    att().executeImmediate(
        tx, QStringLiteral(
                "CREATE TRIGGER UCHCARD_CODES_CLOSED FOR UCHCARD_CODES BEFORE INSERT POSITION 5 AS BEGIN "
                "IF (NEW.ID_UCHCARD = 'УК-1') THEN EXCEPTION E_NO_CODE; END"));
    tx.commit();
    QStringList result;
    AttachCodeToCards(att(), ChosenCode{code, QStringLiteral("СВХ")}, moment,
                      {QStringLiteral("УК-1"), QStringLiteral("УК-2")}, result);
    ASSERT_EQ(result.size(), 2);
    EXPECT_TRUE(result.at(0).contains(QStringLiteral("Карточка закрыта для кодирования")))
        << result.at(0).toStdString();
    EXPECT_EQ(result.at(1), QStringLiteral("Код №СВХ занесен в УК №УК-2"));
    EXPECT_EQ(codesOf(QStringLiteral("УК-1")), 0);
    EXPECT_EQ(codesOf(QStringLiteral("УК-2")), 1);
}

// The batch coding and the card editor's GENERATE_ID("UCHCARD_CODES") never hand out one key
// twice.
TEST_F(CodeToCardsDb, KeysNeverCollideWithTheCardEditorsKeys) {
    const int editorKey = GenerateID(att(), QStringLiteral("UCHCARD_CODES"));
    QStringList result;
    AttachCodeToCards(att(), ChosenCode{code, QStringLiteral("СВХ")}, moment, {QStringLiteral("УК-1")},
                      result);
    const int batchKey = scalar(QStringLiteral("SELECT ID FROM UCHCARD_CODES")).toInt();
    EXPECT_NE(batchKey, editorKey);
    EXPECT_GT(GenerateID(att(), QStringLiteral("UCHCARD_CODES")), batchKey);
}

// The window writes the code that is checked (one at a time), with the date and time shown.
TEST_F(CodeToCardsDb, WindowWritesTheCheckedCode) {
    const int other = addCode(QStringLiteral("Таможня"), group);
    TfmCodeToUK w(att(), nullptr);
    w.show();
    EXPECT_EQ(w.ui()->lTree->count(), 1);
    w.ui()->lTree->setCurrentRow(0);
    ASSERT_EQ(w.ui()->lCodes->count(), 2);
    w.ui()->lCodes->item(0)->setCheckState(Qt::Checked);
    w.ui()->lCodes->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(w.ui()->lCodes->item(0)->checkState(), Qt::Unchecked);
    // The highlight moves to the first code; the checked one is still written.
    w.ui()->lCodes->setCurrentRow(0);
    w.TimeClick();
    EXPECT_FALSE(w.clockRunning());
    w.ui()->Date->setDate(moment.date());
    w.ui()->Time->setTime(moment.time());
    w.ui()->mUK->setPlainText(QStringLiteral("УК-1\nУК-7\n"));
    w.Button2Click();
    EXPECT_EQ(w.ui()->mRes->toPlainText(),
              QStringLiteral("Код №Таможня занесен в УК №УК-1\nУК №УК-7 отсутствует в базе"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID_CODE FROM UCHCARD_CODES WHERE ID_UCHCARD = 'УК-1'")).toInt(),
              other);
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATA FROM UCHCARD_CODES WHERE ID_UCHCARD = 'УК-1'")).toDateTime(),
              moment);
    w.TimeClick();
    EXPECT_TRUE(w.clockRunning());
}

} // namespace
} // namespace orv::accounting::test
