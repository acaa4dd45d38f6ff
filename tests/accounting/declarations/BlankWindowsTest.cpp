// The blank windows: receiving and writing off a range, the kinds of blanks, moving blanks
// between the free stock and a declaration.
#include "DeclFixture.h"

#include "accounting/declarations/DeclarationCommands.h"
#include "accounting/declarations/TfBlankInput.h"
#include "accounting/declarations/TfBlankTypes.h"
#include "accounting/declarations/TfGTDBlank.h"
#include "ui_TfBlankInput.h"
#include "ui_TfBlankTypes.h"
#include "ui_TfGTDBlank.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <functional>

namespace orv::accounting::test {
namespace {

using BlankInputDb = DeclDb;

// first and last are typed into the number boxes as they stand. name labels the case.
struct EmptyNumberCase {
    const char* name;
    const char* first;
    const char* last;
};
void PrintTo(const EmptyNumberCase& c, std::ostream* os) {
    *os << c.name;
}

class EmptyNumberCases : public DeclDb, public ::testing::WithParamInterface<EmptyNumberCase> {};

// With either box empty, OK writes nothing and leaves the window open. It also asks no question
// and reports no error.
TEST_P(EmptyNumberCases, OkDoesNothingAndStaysOpenSilently) {
    TfBlankInput dialog(context, nullptr);
    dialog.show();
    QTest::keyClicks(dialog.ui()->edFirst, QString::fromLatin1(GetParam().first));
    QTest::keyClicks(dialog.ui()->edLast, QString::fromLatin1(GetParam().last));
    const QStringList before = blanks();
    dialog.ui()->bOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_TRUE(errors->messages.isEmpty());
    EXPECT_EQ(blanks(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, EmptyNumberCases,
                         ::testing::Values(EmptyNumberCase{"LastEmpty", "7", ""},
                                           EmptyNumberCase{"FirstEmpty", "", "7"},
                                           EmptyNumberCase{"BothEmpty", "", ""}),
                         [](const ::testing::TestParamInfo<EmptyNumberCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(BlankInputDb, ReceivesAndWritesOffTheRangeOfTheChosenKind) {
    {
        TfBlankInput dialog(context, nullptr);
        dialog.show();
        ASSERT_EQ(dialog.ui()->cbBlankType->count(), 2);
        dialog.ui()->cbBlankType->setCurrentIndex(1);
        // setCurrentIndex does not emit QComboBox::activated, so the signal is raised by hand to
        // run the window's handler for a chosen kind.
        emit dialog.ui()->cbBlankType->activated(1);
        QTest::keyClicks(dialog.ui()->edFirst, QStringLiteral("0200"));
        QTest::keyClicks(dialog.ui()->edLast, QStringLiteral("0202"));
        EXPECT_EQ(dialog.ui()->edLast->text(), QStringLiteral("0202"));
        dialog.ui()->bOK->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(blanks().mid(4), QStringList({"0200:1:-", "0201:1:-", "0202:1:-"}));
    {
        TfBlankInput dialog(context, nullptr);
        dialog.show();
        // The new dialog opens on the kind chosen in the first one, since both read the kind table
        // held in context.
        EXPECT_EQ(dialog.ui()->cbBlankType->currentIndex(), 1); // the kind table stays on its row
        QTest::keyClicks(dialog.ui()->edFirst, QStringLiteral("201"));
        QTest::keyClicks(dialog.ui()->edLast, QStringLiteral("202"));
        dialog.ui()->cbDrop->setChecked(true);
        dialog.ui()->deDropDate->setDate(QDate(2024, 4, 30));
        dialog.ui()->bOK->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // Numbers are not padded: "201" is not "0201".
    EXPECT_EQ(blanks().mid(4), QStringList({"0200:1:-", "0201:1:-", "0202:1:-"}));
    // "201" and "202" match no stored number, so the write-off marked nothing even though the
    // dialog accepted. No row has BAD_BLANK set.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BLANKS WHERE BAD_BLANK IS NOT NULL")), 0);
    {
        TfBlankInput dialog(context, nullptr);
        dialog.show();
        QTest::keyClicks(dialog.ui()->edFirst, QStringLiteral("0201"));
        QTest::keyClicks(dialog.ui()->edLast, QStringLiteral("0202"));
        dialog.ui()->cbDrop->setChecked(true);
        dialog.ui()->deDropDate->setDate(QDate(2024, 4, 30));
        dialog.ui()->bOK->click();
    }
    // With the leading zeros typed, 0201 and 0202 get the write-off date, and 0200, outside the
    // range, does not.
    EXPECT_EQ(blanks().mid(4), QStringList({"0200:1:-", "0201:1:-:30.04.2024", "0202:1:-:30.04.2024"}));
}

// The server refuses a first number above the last. One error is shown, the window stays open and
// the stock is unchanged.
TEST_F(BlankInputDb, RefusedRangeKeepsTheDialogOpenAndReportsTheError) {
    TfBlankInput dialog(context, nullptr);
    dialog.show();
    QTest::keyClicks(dialog.ui()->edFirst, QStringLiteral("9"));
    QTest::keyClicks(dialog.ui()->edLast, QStringLiteral("5"));
    const QStringList before = blanks();
    dialog.ui()->bOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(errors->messages.size(), 1);
    EXPECT_EQ(blanks(), before);
}

TEST_F(BlankInputDb, NumberBoxesTakeTenDigitsOnly) {
    TfBlankInput dialog(context, nullptr);
    dialog.show();
    // The letter is dropped and input stops at ten digits: "12" and "34567890" fill the box, and
    // "123" is lost.
    QTest::keyClicks(dialog.ui()->edFirst, QStringLiteral("12a34567890123"));
    EXPECT_EQ(dialog.ui()->edFirst->text(), QStringLiteral("1234567890"));
}

TEST_F(BlankInputDb, CaretGoesToTheStartOnEnteringAndAfterTheDigitsOnAClickBeyond) {
    TfBlankInput dialog(context, nullptr);
    dialog.show();
    // The dialog is made the active window so that the setFocus calls below deliver focus events
    // to the boxes.
    QApplication::setActiveWindow(&dialog);
    QLineEdit* first = dialog.ui()->edFirst;
    QTest::keyClicks(first, QStringLiteral("123"));
    dialog.ui()->edLast->setFocus(Qt::TabFocusReason);
    first->setFocus(Qt::TabFocusReason);
    // processEvents lets the window's own handling of the focus change run before the caret is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(first->cursorPosition(), 0);
    // The click lands right of the three digits, and the caret is expected after them rather than
    // at the click point.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() - 4, first->height() / 2));
    EXPECT_EQ(first->cursorPosition(), 3);
}

// Cancel or Esc asks first once something was typed; with nothing typed there is nothing to lose
// and the window closes without a question.
TEST_F(BlankInputDb, CancelAsksFirstOnlyWhenSomethingWasTyped) {
    // type does the typing of the case. asks says whether closing should raise a question first.
    const struct Case {
        const char* what;
        std::function<void(TfBlankInput&)> type;
        bool asks;
    } cases[] = {
        {"nothing typed", [](TfBlankInput&) {}, false},
        {"the first number", [](TfBlankInput& d) { QTest::keyClicks(d.ui()->edFirst, QStringLiteral("7")); },
         true},
        {"the last number", [](TfBlankInput& d) { QTest::keyClicks(d.ui()->edLast, QStringLiteral("7")); },
         true},
        {"the write-off checked", [](TfBlankInput& d) { d.ui()->cbDrop->setChecked(true); }, true},
    };
    for (const Case& c : cases) {
        for (const bool esc : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (esc ? ", Esc" : ", Cancel"));
            // The counter is reset for each run, so it counts only the questions of this dialog.
            answers.confirmCount = 0;
            TfBlankInput dialog(context, nullptr);
            dialog.show();
            c.type(dialog);
            const auto close = [&] {
                if (esc)
                    QTest::keyClick(&dialog, Qt::Key_Escape);
                else
                    dialog.ui()->bCancel->click();
            };
            // A declined question keeps the window open, so the window is still visible only in
            // cases that ask.
            answers.confirmAnswer = false;
            close();
            EXPECT_EQ(dialog.isVisible(), c.asks);
            // Once the answer is yes, the second close always shuts the window. A case that asks
            // has then raised exactly two questions, one per close.
            answers.confirmAnswer = true;
            close();
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(answers.confirmCount, c.asks ? 2 : 0);
        }
    }
}

TEST_F(BlankInputDb, KindsAreAddedEditedAndDeleted) {
    TfBlankInput dialog(context, nullptr);
    dialog.show();
    // Add: the key comes from GENERATE_ID.
    onNextModal<TfBlankTypes>([](TfBlankTypes& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Добавление типа бланка"));
        typeText(d.ui()->edBLANK_NAME, QStringLiteral("ДТС"));
        d.bOKClick();
        if (d.isVisible()) d.reject();
    });
    dialog.bAddTypeClick();
    const int newId =
        scalar(QStringLiteral("SELECT ID_BLANK FROM BLANK_TYPES WHERE BLANK_NAME = 'ДТС'")).toInt();
    // The new kind takes key 2 from GENERATE_ID. The combo then lists three kinds and selects the
    // new one.
    EXPECT_EQ(newId, 2);
    EXPECT_EQ(dialog.ui()->cbBlankType->count(), 3);
    EXPECT_EQ(dialog.ui()->cbBlankType->currentText(), QStringLiteral("ДТС"));

    // Edit the current kind; an empty name is refused and the dialog stays open.
    onNextModal<TfBlankTypes>([](TfBlankTypes& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Редактирование типа бланка"));
        eraseText(d.ui()->edBLANK_NAME);
        d.bOKClick();
        EXPECT_TRUE(d.isVisible());
        typeText(d.ui()->edBLANK_NAME, QStringLiteral("КТС"));
        d.bOKClick();
        if (d.isVisible()) d.reject();
    });
    dialog.bEditTypeClick();
    EXPECT_EQ(errors->messages.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT BLANK_NAME FROM BLANK_TYPES WHERE ID_BLANK = :I"), {{"I", newId}})
                  .toString(),
              QStringLiteral("КТС"));
    EXPECT_EQ(dialog.ui()->cbBlankType->currentText(), QStringLiteral("КТС"));

    // Delete after the question; a refusal keeps it.
    answers.confirmAnswer = false;
    // The first delete is declined and leaves three kinds. The second is confirmed, which removes
    // the kind and refreshes the combo.
    dialog.bDelTypeClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BLANK_TYPES")), 3);
    answers.confirmAnswer = true;
    dialog.bDelTypeClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BLANK_TYPES")), 2);
    EXPECT_EQ(dialog.ui()->cbBlankType->count(), 2);
}

TEST_F(BlankInputDb, EditOnAnEmptyKindTableAddsAndDeleteDoesNothing) {
    // BLANKS is emptied before BLANK_TYPES. reopen() makes the shared kind table see that it is
    // empty.
    exec(QStringLiteral("DELETE FROM BLANKS"));
    exec(QStringLiteral("DELETE FROM BLANK_TYPES"));
    context.tBlankTypes->reopen();
    TfBlankInput dialog(context, nullptr);
    dialog.bDelTypeClick();
    // With no kind to delete, no question is asked. Edit then opens the window in its add mode, as
    // the title shows.
    EXPECT_EQ(answers.confirmCount, 0);
    onNextModal<TfBlankTypes>([](TfBlankTypes& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Добавление типа бланка"));
        typeText(d.ui()->edBLANK_NAME, QStringLiteral("ТД1"));
        d.bOKClick();
        if (d.isVisible()) d.reject();
    });
    dialog.bEditTypeClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BLANK_TYPES")), 1);
}

TEST_F(BlankInputDb, MenuCommandReopensTheKindTableOnOk) {
    // declarationHandlers returns three handlers, and the first, mnSystemBlanksClick, opens the
    // blank input window.
    const QList<DeclarationHandler> handlers = declarationHandlers(context, nullptr, {});
    ASSERT_EQ(handlers.size(), 3);
    EXPECT_EQ(handlers[0].name, QStringLiteral("mnSystemBlanksClick"));
    // A kind added by someone else shows once the window closed with OK.
    exec(QStringLiteral("INSERT INTO BLANK_TYPES (ID_BLANK, BLANK_NAME) VALUES (7, 'ДКД')"));
    onNextModal<TfBlankInput>([](TfBlankInput& d) {
        QTest::keyClicks(d.ui()->edFirst, QStringLiteral("1"));
        QTest::keyClicks(d.ui()->edLast, QStringLiteral("1"));
        d.bOKClick();
        if (d.isVisible()) d.done(QDialog::Rejected);
    });
    handlers[0].run();
    // The kind with key 7 was inserted outside the window. It shows only because closing with OK
    // reopened the table, giving three rows.
    EXPECT_EQ(context.tBlankTypes->recordCount(), 3);
}

// ---- blanks of a declaration ----

using GTDBlankDb = DeclDb;

// The row is added to the selection without clearing others, so several rows can be marked at
// once.
void mark(QTableView* view, int row) {
    view->selectionModel()->select(view->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

TEST_F(GTDBlankDb, ShowsFreeBlanksOfTheKindAndTheDeclarationsBlanksWithTheirKind) {
    TfGTDBlank dialog(context, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Используемые бланки"));
    // The free list shows 0001 to 0003, the free blanks of the first kind. The declaration list
    // shows 0100, with its kind name in column 0 and its number in column 1.
    EXPECT_EQ(dialog.ui()->grCand->model()->rowCount(), 3);
    ASSERT_EQ(dialog.ui()->grSost->model()->rowCount(), 1);
    EXPECT_EQ(dialog.ui()->grSost->model()->index(0, 0).data().toString(), QStringLiteral("ТД2"));
    EXPECT_EQ(dialog.ui()->grSost->model()->index(0, 1).data().toString(), QStringLiteral("0100"));
    // Another kind: its free blanks (none).
    dialog.ui()->cbBlankType->setCurrentIndex(1);
    emit dialog.ui()->cbBlankType->activated(1);
    // The only blank of kind 1 is 0100, which is in use, so this kind has no free blanks.
    EXPECT_EQ(dialog.ui()->grCand->model()->rowCount(), 0);
}

TEST_F(GTDBlankDb, MoveFreesTheMarkedUsedAndAssignsTheMarkedFree) {
    TfGTDBlank dialog(context, nullptr);
    dialog.show();
    // Rows 0 and 2 of the free list are 0001 and 0003. Row 0 of the declaration's list is the used
    // 0100.
    mark(dialog.ui()->grCand, 0);
    mark(dialog.ui()->grCand, 2);
    mark(dialog.ui()->grSost, 0);
    dialog.ui()->bMove->click();
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(blanks(), QStringList({"0001:0:" + kG1, "0002:0:-", "0003:0:" + kG1, "0100:1:-"}));
    // The lists show the new state and nothing stays marked.
    EXPECT_EQ(column(dm->qGTDBlanksCand, QStringLiteral("NUM_BLANK")), QStringList({"0002"}));
    EXPECT_EQ(column(dm->qGTDBlanksSost, QStringLiteral("NUM_BLANK")), QStringList({"0001", "0003"}));
    // qGTDBlanksCandAll lists free blanks of every kind, so the freed 0100 of kind 1 appears there
    // next to 0002.
    EXPECT_EQ(column(dm->qGTDBlanksCandAll, QStringLiteral("NUM_BLANK")), QStringList({"0002", "0100"}));
    EXPECT_TRUE(dialog.ui()->grCand->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(dialog.ui()->grSost->selectionModel()->selectedRows().isEmpty());
}

TEST_F(GTDBlankDb, SpaceTogglesAndTheButtonsMarkOrClearAll) {
    TfGTDBlank dialog(context, nullptr);
    dialog.show();
    QTableView* cand = dialog.ui()->grCand;
    cand->setCurrentIndex(cand->model()->index(1, 0));
    // The current row is set without being marked, so the first Space marks it and the second
    // unmarks it.
    cand->clearSelection();
    QTest::keyClick(cand, Qt::Key_Space);
    ASSERT_EQ(dialog.selectedCand().size(), 1);
    EXPECT_EQ(dialog.selectedCand().first().number, QStringLiteral("0002"));
    QTest::keyClick(cand, Qt::Key_Space);
    EXPECT_TRUE(dialog.selectedCand().isEmpty());
    dialog.ui()->bSelectAllCand->click();
    EXPECT_EQ(dialog.selectedCand().size(), 3);
    dialog.ui()->bClearCand->click();
    EXPECT_TRUE(dialog.selectedCand().isEmpty());
    dialog.ui()->bSelectAllSost->click();
    // Mark-all on the declaration's side yields its single blank as the key pair 0100, kind 1.
    EXPECT_EQ(dialog.selectedSost(), QList<BlankKey>({{QStringLiteral("0100"), 1}}));
    dialog.ui()->bClearSost->click();
    EXPECT_TRUE(dialog.selectedSost().isEmpty());
}

TEST_F(GTDBlankDb, FailedMoveChangesNothing) {
    TfGTDBlank dialog(context, nullptr);
    dialog.show();
    mark(dialog.ui()->grSost, 0);
    mark(dialog.ui()->grCand, 0);
    // The server refuses to give blank 0001 away.
    auto tx = att().begin();
    // The trigger is committed after both marks are made. It refuses only to give 0001 to a
    // declaration, not the freeing of 0100.
    att().executeImmediate(
        tx, QStringLiteral(
                "CREATE TRIGGER T_KEEP_0001 FOR BLANKS BEFORE UPDATE AS BEGIN "
                "IF (NEW.NUM_BLANK = '0001' AND NEW.ID_GTD IS NOT NULL) THEN EXCEPTION E_ORV 'нельзя'; END"));
    tx.commit();
    const QStringList before = blanks();
    dialog.ui()->bMove->click();
    EXPECT_EQ(errors->messages.size(), 1);
    // Freeing 0100 and assigning 0001 share one transaction, so the refusal leaves both blanks as
    // they were and reports one error.
    EXPECT_EQ(blanks(), before);
}

} // namespace
} // namespace orv::accounting::test
