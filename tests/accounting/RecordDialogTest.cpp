// The record-dialog protocol, shown on the organisation dialog against an embedded database.
#include "AccountingFixture.h"

#include "accounting/TfOrganiz.h"
#include "ui_TfOrganiz.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <ostream>

namespace orv::accounting::test {
namespace {

class RecordDialogProtocol : public AccountingDb {};

// A post the server refuses for a required column keeps the dialog open with the focus in that
// column's editor; the key taken by the first OK is used by the second.
TEST_F(RecordDialogProtocol, FailedPostFocusesTheNamedColumnAndTheSecondOkReusesTheKey) {
    requireColumn(QStringLiteral("ORGANIZ"), QStringLiteral("INN"));
    TfOrganiz dialog(context, nullptr);
    dialog.PrepareAdd();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Добавление организации"));
    dialog.show();
    typeText(dialog.ui()->edNAME_ORGANIZ, QStringLiteral("ООО Ромашка"));
    dialog.ui()->edNAME_ORGANIZ->setFocus();

    QTest::mouseClick(dialog.ui()->bOK, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(errors->messages.size(), 1);
    EXPECT_TRUE(errors->messages.first().contains(QStringLiteral("INN")))
        << errors->messages.first().toStdString();
    EXPECT_EQ(dialog.focusWidget(), dialog.ui()->edINN);
    EXPECT_EQ(qOrganiz->state(), orv::data::DatasetState::Insert);
    const int key = qOrganiz->fieldByName(QStringLiteral("ID_ORGANIZ")).value().toInt();
    EXPECT_GT(key, 0);

    QTest::keyClicks(dialog.ui()->edINN, QStringLiteral("7701234567"));
    QTest::mouseClick(dialog.ui()->bOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(errors->messages.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ = :I"), {{"I", key}})
                  .toString(),
              QStringLiteral("ООО Ромашка"));
    // No second key was drawn.
    EXPECT_EQ(scalar(QStringLiteral("SELECT GEN_ID(GEN_ORGANIZATION, 0) FROM RDB$DATABASE")).toInt(), key);
}

// What the clerk types is checked at the field before anything is saved: the name must be
// there, digits-only fields take no letters, a box takes no more characters than its column
// holds.
TEST_F(RecordDialogProtocol, InputIsCheckedAtTheFieldBeforeSaving) {
    TfOrganiz dialog(context, nullptr);
    dialog.PrepareAdd();
    dialog.show();
    const int before = scalar(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ")).toInt();

    // No name: a message naming the field, the focus there, nothing saved.
    dialog.ui()->edINN->setFocus();
    QTest::mouseClick(dialog.ui()->bOK, Qt::LeftButton);
    ASSERT_EQ(errors->messages.size(), 1);
    EXPECT_EQ(errors->messages.first(), QStringLiteral("Поле «Название» должно быть заполнено."));
    EXPECT_EQ(dialog.focusWidget(), dialog.ui()->edNAME_ORGANIZ);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(qOrganiz->state(), orv::data::DatasetState::Insert);

    // Letters do not go into ИНН, КПП, БИК or the accounts.
    for (QLineEdit* digits :
         {dialog.ui()->edINN, dialog.ui()->edKPP, dialog.ui()->edBANK_BIK, dialog.ui()->edBANK_RS}) {
        digits->setFocus();
        QTest::keyClicks(digits, QStringLiteral("77a01b"));
        EXPECT_EQ(digits->text(), QStringLiteral("7701")) << digits->objectName().toStdString();
        digits->clear();
    }

    // A name longer than its column cannot be typed: the box stops at the column's size.
    const int size = qOrganiz->fieldByName(QStringLiteral("NAME_ORGANIZ")).size();
    ASSERT_GT(size, 0);
    dialog.ui()->edNAME_ORGANIZ->setFocus();
    typeText(dialog.ui()->edNAME_ORGANIZ, QString(size + 20, QChar(0x0416)));
    EXPECT_EQ(dialog.ui()->edNAME_ORGANIZ->text().size(), size);
    // ИНН takes twelve digits at most.
    QTest::keyClicks(dialog.ui()->edINN, QStringLiteral("77012345678901"));
    EXPECT_EQ(dialog.ui()->edINN->text(), QStringLiteral("770123456789"));

    QTest::mouseClick(dialog.ui()->bOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(errors->messages.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ")).toInt(), before + 1);
}

struct InnCase {
    const char* name;
    bool adding;
    const char* stored; // INN of the organisation edited
    const char* typed;  // what the ИНН box holds at OK (replacing what it showed)
    bool answer;        // the answer to the question about a missing ИНН
    int questions;
    const char* message; // the message shown, empty when none
    bool saved;
};
void PrintTo(const InnCase& c, std::ostream* os) {
    *os << c.name;
}

class InnCases : public AccountingDb, public ::testing::WithParamInterface<InnCase> {};

// ИНН: 10 digits for an organisation, 12 for a sole trader; none only after a question. An
// organisation stored with another ИНН can be edited as long as its ИНН is left alone.
TEST_P(InnCases, AreCheckedOnOk) {
    const InnCase& c = GetParam();
    const int id = addOrganiz(QStringLiteral("Альфа"), QString::fromLatin1(c.stored));
    qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), id);
    answers.yesNoAnswer = c.answer;
    TfOrganiz dialog(context, nullptr);
    if (c.adding)
        dialog.PrepareAdd();
    else
        dialog.PrepareEdit();
    dialog.show();
    if (c.adding) typeText(dialog.ui()->edNAME_ORGANIZ, QStringLiteral("Бета"));
    QTest::keyClicks(dialog.ui()->edPHONE_ORGANIZ, QStringLiteral("123"));
    if (QString::fromLatin1(c.typed) != dialog.ui()->edINN->text()) {
        dialog.ui()->edINN->clear();
        QTest::keyClicks(dialog.ui()->edINN, QString::fromLatin1(c.typed));
    }
    QTest::mouseClick(dialog.ui()->bOK, Qt::LeftButton);

    EXPECT_EQ(answers.questions.size(), c.questions);
    if (c.questions) {
        EXPECT_EQ(answers.questions.first(), TfOrganiz::noInnQuestion());
    }
    EXPECT_EQ(errors->messages.join(QLatin1Char('\n')), QString::fromUtf8(c.message));
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.saved);
    EXPECT_EQ(dialog.isVisible(), !c.saved);
    if (!c.saved) {
        EXPECT_EQ(dialog.focusWidget(), dialog.ui()->edINN);
    }
    const int phones =
        scalar(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ WHERE PHONE_ORGANIZ = '123'")).toInt();
    EXPECT_EQ(phones, c.saved ? 1 : 0);
}

const char* const kInnLength =
    "Поле «ИНН» должно содержать 10 цифр (организация) или 12 цифр (индивидуальный предприниматель), а не 6.";

INSTANTIATE_TEST_SUITE_P(
    Table, InnCases,
    ::testing::Values(InnCase{"TenDigits", true, "", "7701234567", true, 0, "", true},
                      InnCase{"TwelveDigits", true, "", "770123456789", true, 0, "", true},
                      InnCase{"WrongLengthIsNamed", true, "", "770123", true, 0, kInnLength, false},
                      InnCase{"NoneSavedAfterYes", true, "", "", true, 1, "", true},
                      InnCase{"NoneKeptOpenAfterNo", true, "", "", false, 1, "", false},
                      InnCase{"StoredOddInnLeftAlone", false, "1111", "1111", true, 0, "", true},
                      InnCase{"StoredInnChangedToWrongLength", false, "7701234567", "770123", true, 0,
                              kInnLength, false},
                      InnCase{"StoredInnCleared", false, "7701234567", "", false, 1, "", false}),
    [](const ::testing::TestParamInfo<InnCase>& info) { return std::string(info.param.name); });

struct CancelCase {
    const char* name;
    bool adding;
    bool typeSomething;
    bool answer; // the answer to "Вы уверены?"
    int questionsAsked;
    bool staysOpen;
};
// Shown by the test runner (and in the test names ctest lists) by the case name.
void PrintTo(const CancelCase& c, std::ostream* os) {
    *os << c.name;
}

class CancelCases : public AccountingDb, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelCases, AskOnlyWhenTheRowChanged) {
    const CancelCase& c = GetParam();
    const int id = addOrganiz(QStringLiteral("Альфа"), QStringLiteral("1111"));
    qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), id);
    const int rows = qOrganiz->recordCount();
    answers.confirmAnswer = c.answer;

    TfOrganiz dialog(context, nullptr);
    if (c.adding)
        dialog.PrepareAdd();
    else
        dialog.PrepareEdit();
    dialog.show();
    if (c.typeSomething) QTest::keyClicks(dialog.ui()->edPHONE_ORGANIZ, QStringLiteral("123"));
    QTest::mouseClick(dialog.ui()->bCancel, Qt::LeftButton);

    EXPECT_EQ(answers.confirmCount, c.questionsAsked);
    EXPECT_EQ(dialog.isVisible(), c.staysOpen);
    if (c.staysOpen) {
        EXPECT_TRUE(qOrganiz->isEditing());
        // Esc asks again; agreeing this time closes the dialog.
        answers.confirmAnswer = true;
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(qOrganiz->state(), orv::data::DatasetState::Browse);
    EXPECT_EQ(qOrganiz->recordCount(), rows);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ")).toInt(), 2);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT PHONE_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ = :I"), {{"I", id}})
                    .isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CancelCases,
    ::testing::Values(CancelCase{"UnchangedEditClosesWithoutQuestion", false, false, false, 0, false},
                      // A new row holds nothing the user typed until he types: its key to be
                      // drawn is not his input.
                      CancelCase{"UntouchedNewRowClosesWithoutQuestion", true, false, false, 0, false},
                      CancelCase{"TypedNewRowAsks", true, true, true, 1, false},
                      CancelCase{"NewRowRefusalKeepsItOpen", true, true, false, 1, true},
                      CancelCase{"TypedEditAsks", false, true, true, 1, false},
                      CancelCase{"TypedEditRefusalKeepsItOpen", false, true, false, 1, true}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// Cancelling the organisation dialog runs the list's movement handling again, so what follows
// the current organisation follows it again.
TEST_F(RecordDialogProtocol, CancelledOrganisationEditRunsTheListMovementHandling) {
    int moves = 0;
    QObject::connect(qOrganiz, &orv::data::Dataset::afterScroll, [&moves] { ++moves; });
    TfOrganiz dialog(context, nullptr);
    dialog.PrepareEdit();
    dialog.show();
    dialog.reject();
    EXPECT_EQ(moves, 1);
}

// Changes are written to the row and the database on OK; an edit keeps its key.
TEST_F(RecordDialogProtocol, EditPostsTheTypedValuesUnderTheSameKey) {
    const int id = addOrganiz(QStringLiteral("Бета"), QStringLiteral("2222"));
    qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), id);
    TfOrganiz dialog(context, nullptr);
    dialog.PrepareEdit();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Редактирование организации"));
    dialog.show();
    dialog.ui()->edBANK_BIK->clear();
    QTest::keyClicks(dialog.ui()->edBANK_BIK, QStringLiteral("044525225"));
    QTest::keyClicks(dialog.ui()->mADR_ADD, QString(300, QLatin1Char('x')));
    dialog.bOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT BANK_BIK FROM ORGANIZ WHERE ID_ORGANIZ = :I"), {{"I", id}}).toString(),
        QStringLiteral("044525225"));
    // The note keeps at most 250 characters.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT CHAR_LENGTH(ADR_ADD) FROM ORGANIZ WHERE ID_ORGANIZ = :I"), {{"I", id}})
            .toInt(),
        250);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ")).toInt(), 2);
}

} // namespace
} // namespace orv::accounting::test
