// The batch deletion window: the condition chosen, the question, the declaration list read
// again, and the main window's warning in front of it.
#include "DeclFixture.h"

#include "accounting/declarations/DeclarationCommands.h"
#include "accounting/declarations/TfGTDDel.h"
#include "ui_TfGTDDel.h"

#include "app/AppMessages.h"
#include "platform/data/NullableDateEdit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace orv::accounting::test {
namespace {

using TfGTDDelDb = DeclDb;

// G1 is current, so the default condition is Альфа. Its two declarations, G1 and G2, go and only
// G3 of Бета stays.
TEST_F(TfGTDDelDb, DefaultConditionIsTheCurrentOrganisation) {
    TfGTDDel dialog(context, nullptr);
    dialog.show();
    EXPECT_TRUE(dialog.ui()->rbOrganiz->isChecked());
    // The window names the organisation, the question how many of whose declarations go.
    EXPECT_EQ(dialog.ui()->lOrganiz->text(), "Альфа");
    dialog.ui()->bOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The question reaches the test through context.warnOkCancel and is accepted because
    // warningAnswer defaults to true.
    EXPECT_EQ(warnings,
              QStringList({"Вы уверены, что хотите удалить все ГТД, соответствующие \nвыбранному условию?"
                           "\n\nБудет удалено ГТД: 2 (организация «Альфа»)."}));
    EXPECT_EQ(gtds(), QStringList({kG3}));
    // The declaration list of the card was read again.
    EXPECT_TRUE(dm->qGetGTD->isEmpty());
}

// The period from 02.01.2024 to 01.02.2024 takes G3 (15.01) and G2 (01.02) but not G1 (01.01). In
// the second window, the part "1000101" of G1's number then takes G1 as well. bOKClick is called
// on hidden windows.
TEST_F(TfGTDDelDb, PeriodAndNumberConditionsTakeTheirBoxes) {
    {
        TfGTDDel dialog(context, nullptr);
        dialog.ui()->rbPeriod->setChecked(true);
        dialog.ui()->deBegDat->setDate(QDate(2024, 1, 2));
        dialog.ui()->deEndDat->setDate(QDate(2024, 2, 1));
        dialog.bOKClick();
        EXPECT_EQ(gtds(), QStringList({kG1}));
    }
    {
        TfGTDDel dialog(context, nullptr);
        dialog.ui()->rbNumber->setChecked(true);
        dialog.ui()->edNumber->setText(QStringLiteral("1000101"));
        dialog.bOKClick();
        EXPECT_EQ(gtds(), QStringList());
    }
}

// The period is typed as a clerk types it, taken when Tab leaves each field; an impossible or
// an emptied date stops the deletion with a message naming the field, before any question.
TEST_F(TfGTDDelDb, ThePeriodIsTypedAndABadDateStopsTheDeletion) {
    QStringList messages;
    // Plain messages are collected here instead of being shown. The sink returned is the previous
    // one and is put back at the end.
    const auto previous = orv::app::setPlainMessageSink([&](const QString& m) { messages << m; });
    TfGTDDel dialog(context, nullptr);
    dialog.show();
    // The window must be active for the focus changes and the key clicks to reach the date edits.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    Ui::TfGTDDel* ui = dialog.ui();
    ui->rbPeriod->setChecked(true);
    // Delete on the selected text empties the box, the text is typed as keys, and Tab leaves the
    // field, which is when the date is taken.
    const auto type = [](orv::data::NullableDateEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    };

    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    // Case one has an impossible begin date, and the message names "Период с". Case two leaves the
    // end box empty, and the message names "Период по". Each case must stop before the question,
    // keep the window open and keep all three declarations.
    const Case refused[] = {
        {"31.02.2024", "01.02.2024",
         "\"31.02.2024\" не является допустимой датой. Поле \"Период с\": введите дату как ДД.ММ.ГГГГ"},
        {"020124", "", "Поле «Период по» должно быть заполнено."},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.from);
        messages.clear();
        type(ui->deBegDat, QString::fromUtf8(c.from));
        type(ui->deEndDat, QString::fromUtf8(c.to));
        ui->bOK->click();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(warnings.isEmpty());
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(gtds(), QStringList({kG1, kG2, kG3}));
    }
    // After the last refused case the focus is in the end date, the field the message named.
    EXPECT_EQ(QApplication::focusWidget(), ui->deEndDat);

    // Without dots and in the short form.
    messages.clear();
    // "02012024" and "1.2.24" become 02.01.2024 and 01.02.2024. That is the same period as before,
    // so G2 and G3 go and G1 stays.
    type(ui->deBegDat, QStringLiteral("02012024"));
    type(ui->deEndDat, QStringLiteral("1.2.24"));
    EXPECT_EQ(ui->deBegDat->text(), "02.01.2024");
    EXPECT_EQ(ui->deEndDat->text(), "01.02.2024");
    ui->bOK->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(gtds(), QStringList({kG1}));
    orv::app::setPlainMessageSink(previous);
}

// Typing into the period or the number chooses that condition; the question counts the
// declarations of every organisation the condition reaches; a condition that meets none is
// told and deletes nothing.
TEST_F(TfGTDDelDb, TypingChoosesTheConditionAndTheQuestionSaysWhatGoes) {
    QStringList messages;
    const auto previous = orv::app::setPlainMessageSink([&](const QString& m) { messages << m; });
    TfGTDDel dialog(context, nullptr);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    Ui::TfGTDDel* ui = dialog.ui();
    const auto retype = [](QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    };

    // Typing into the number box alone checks rbNumber. "9999" meets no declaration, so a message
    // is shown and no question is asked.
    retype(ui->edNumber, QStringLiteral("9999"));
    EXPECT_TRUE(ui->rbNumber->isChecked());
    ui->bOK->click();
    EXPECT_EQ(messages, QStringList{"Нет ГТД, соответствующих выбранному условию."});
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_TRUE(dialog.isVisible());

    retype(ui->deBegDat, QStringLiteral("01012024"));
    EXPECT_TRUE(ui->rbPeriod->isChecked());
    retype(ui->deEndDat, QStringLiteral("31012024"));
    // The period 01.01.2024 to 31.01.2024 reaches G1 of Альфа and G3 of Бета. The question
    // therefore totals 2 and lists one per organisation. Answering false keeps all three.
    warningAnswer = false;
    ui->bOK->click();
    EXPECT_EQ(warnings,
              QStringList({"Вы уверены, что хотите удалить все ГТД, соответствующие \nвыбранному условию?"
                           "\n\nБудет удалено ГТД: 2, из них:\n  «Альфа»: 1\n  «Бета»: 1"}));
    EXPECT_EQ(gtds(), QStringList({kG1, kG2, kG3}));
    orv::app::setPlainMessageSink(previous);
}

// The number condition with its box left empty still asks the question, and refusing it rejects
// and closes the window.
TEST_F(TfGTDDelDb, RefusedQuestionClosesWithoutDeleting) {
    warningAnswer = false;
    TfGTDDel dialog(context, nullptr);
    dialog.show();
    dialog.ui()->rbNumber->setChecked(true);
    dialog.ui()->bOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(gtds(), QStringList({kG1, kG2, kG3}));
}

// The trigger raises E_ORV only when G3 is being deleted. All three declarations stay and exactly
// one error is recorded, so the rows already deleted are not kept either.
TEST_F(TfGTDDelDb, FailedDeletionKeepsEverythingAndTheDialogOpen) {
    auto tx = att().begin();
    att().executeImmediate(
        tx, QStringLiteral("CREATE TRIGGER T_KEEP_G3 FOR GTD BEFORE DELETE AS BEGIN "
                           "IF (OLD.ID_GTD = '10002020/150124/0000003') THEN EXCEPTION E_ORV 'нельзя'; END"));
    // Committed before the window opens, so the deletion runs with the trigger in place.
    tx.commit();
    TfGTDDel dialog(context, nullptr);
    dialog.show();
    dialog.ui()->rbNumber->setChecked(true);
    dialog.ui()->bOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(errors->messages.size(), 1);
    EXPECT_EQ(gtds(), QStringList({kG1, kG2, kG3}));
}

TEST_F(TfGTDDelDb, MenuCommandRunsOnlyAfterTheHeavyDeletionWarning) {
    bool warn = false;
    int warned = 0;
    // The third argument is the heavy deletion warning. It counts its calls in warned and returns
    // warn, which decides whether the window opens.
    const QList<DeclarationHandler> handlers = declarationHandlers(context, nullptr, [&] {
        ++warned;
        return warn;
    });
    // Finds a handler by name. An unknown name records a failure and returns a handler that does
    // nothing, so the test goes on.
    const auto handler = [&](const char* name) {
        for (const DeclarationHandler& h : handlers)
            if (h.name == QLatin1String(name)) return h.run;
        ADD_FAILURE() << name;
        return std::function<void()>([] {});
    };
    // With the warning refused, the handler stops before any window and all three declarations
    // stay.
    handler("mnGTDPacketDelClick")();
    EXPECT_EQ(warned, 1);
    EXPECT_EQ(gtds().size(), 3);

    warn = true;
    // Runs on the next TfGTDDel shown modally and deletes G2 by its full number. The window is
    // rejected if it is still open, so the modal call returns.
    onNextModal<TfGTDDel>([](TfGTDDel& d) {
        d.ui()->rbNumber->setChecked(true);
        d.ui()->edNumber->setText(kG2);
        d.bOKClick();
        if (d.isVisible()) d.done(QDialog::Rejected);
    });
    handler("mnGTDPacketDelClick")();
    EXPECT_EQ(gtds(), QStringList({kG1, kG3}));
}

} // namespace
} // namespace orv::accounting::test
