// The declaration dialog: the type list, the kind stored as TPO, the declarant taken from the
// reference, Enter moving on, and the declaration added through the record commands.
#include "DeclFixture.h"

#include "accounting/declarations/TfGTD.h"
#include "platform/data/MemoryDataset.h"
#include "ui_TfGTD.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace orv::accounting::test {
namespace {

using TfGTDDb = DeclDb;

// The texts of every item in list order. An empty box gives an empty list.
QStringList items(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// The first window is scoped so it is gone before the type reference is emptied. With ZZGTDTYPES
// holding rows, the list has 7 entries including "ТТ". With no rows, a new window falls back to
// the three built-in types.
TEST_F(TfGTDDb, TypeListComesFromTheReferenceOrStaysBuiltIn) {
    {
        TfGTD dialog(context, nullptr);
        EXPECT_EQ(items(dialog.ui()->cbGTD_TYPE).size(), 7);
        EXPECT_TRUE(items(dialog.ui()->cbGTD_TYPE).contains(QStringLiteral("ТТ")));
    }
    exec(QStringLiteral("DELETE FROM ZZGTDTYPES"));
    TfGTD dialog(context, nullptr);
    EXPECT_EQ(items(dialog.ui()->cbGTD_TYPE), QStringList({"ИМ40", "ЭК10", "ИМ74"}));
}

struct KindCase {
    const char* name;
    QVariant storedBefore; // TPO of the row being edited
    int shownIndex;        // kind box on showing
    int chosenIndex;       // what the user chooses
    QVariant storedAfter;  // TPO after OK
};
// Lets googletest print a failing case by its name instead of its raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class KindCases : public DeclDb, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindCases, KindBoxFollowsAndWritesTPO) {
    const KindCase& c = GetParam();
    // fromVariant of an empty QVariant writes a null TPO. qGTD is reopened so the window reads the
    // new value.
    exec(QStringLiteral("UPDATE GTD SET TPO = :T WHERE ID_GTD = :G"),
         {{"T", orv::fb::Value::fromVariant(c.storedBefore)}, {"G", kG1}});
    dm->qGTD->reopen();
    TfGTD dialog(context, nullptr);
    dialog.PrepareEdit();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Редактирование ГТД"));
    EXPECT_EQ(dialog.ui()->cbKind->currentIndex(), c.shownIndex);
    dialog.ui()->cbKind->setCurrentIndex(c.chosenIndex);
    dialog.bOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QVariant tpo = stored(kG1, "TPO");
    // Nullness is compared first because a null TPO and an empty text are different results.
    EXPECT_EQ(tpo.isNull(), c.storedAfter.isNull()) << tpo.toString().toStdString();
    if (!c.storedAfter.isNull()) {
        EXPECT_EQ(tpo.toString(), c.storedAfter.toString());
    }
}

// Index 0 stands for a null TPO, 1 for "1" and 2 for "2". A stored "1" is shown at index 1, and
// choosing 0 writes null rather than empty text. An unknown "7" is shown at 0 and saved as null.
// Test names come from each case's name.
INSTANTIATE_TEST_SUITE_P(
    Table, KindCases,
    ::testing::Values(KindCase{"TpoChosen", QVariant(), 0, 1, QStringLiteral("1")},
                      KindCase{"DkdChosen", QVariant(), 0, 2, QStringLiteral("2")},
                      KindCase{"GtdStoresNullNotEmptyText", QStringLiteral("1"), 1, 0, QVariant()},
                      KindCase{"DkdShown", QStringLiteral("2"), 2, 2, QStringLiteral("2")},
                      KindCase{"UnknownMarkShownAsGtd", QStringLiteral("7"), 0, 0, QVariant()}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// With the box checked, the mixed-case "иВАНОВ" finds Иванов as the single row of mdDecl. His
// document series, document number and attestation are filled in. The typed surname is stored as
// typed and the attestation date is copied, while the first name column stays null.
TEST_F(TfGTDDb, DeclarantFoundWhateverTheCaseOfTheSurname) {
    TfGTD dialog(context, nullptr);
    dialog.PrepareEdit();
    dialog.show();
    dialog.ui()->cbFromRef->setChecked(true);
    QLineEdit* surname = dialog.ui()->cbDECL_FIO->lineEdit();
    eraseText(surname);
    typeText(surname, QStringLiteral("иВАНОВ"));
    EXPECT_EQ(dialog.mdDecl()->recordCount(), 1);
    EXPECT_EQ(dialog.ui()->edDECL_DUL_SER->text(), QStringLiteral("45 01"));
    EXPECT_EQ(dialog.ui()->edDECL_DUL_NUM->text(), QStringLiteral("123456"));
    EXPECT_EQ(dialog.ui()->edDECL_ATT_NUM->text(), QStringLiteral("АТ-1"));
    dialog.bOKClick();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(stored(kG1, "DECL_FIO").toString(), QStringLiteral("иВАНОВ"));
    EXPECT_EQ(stored(kG1, "DECL_ATT_DAT").toDate(), QDate(2020, 5, 1));
    // First name and patronymic are not copied.
    EXPECT_TRUE(stored(kG1, "DECL_I").isNull());
}

TEST_F(TfGTDDb, CheckBoxClickCopiesAtOnceAndAnUnknownSurnameCopiesNothing) {
    exec(QStringLiteral("UPDATE GTD SET DECL_FIO = 'Петров', DECL_DUL_SER = 'старая' WHERE ID_GTD = :G"),
         {{"G", kG1}});
    dm->qGTD->reopen();
    TfGTD dialog(context, nullptr);
    dialog.PrepareEdit();
    dialog.show();
    EXPECT_EQ(dialog.ui()->cbDECL_FIO->currentText(), QStringLiteral("Петров"));
    // Showing the row copies nothing; the click copies whether it checks or clears the box.
    EXPECT_EQ(dialog.ui()->edDECL_DUL_SER->text(), QStringLiteral("старая"));
    // Showing the row left "старая", and the click copies Петров's particulars over it. After the
    // series is erased, the next click clears the box and still copies them again.
    dialog.ui()->cbFromRef->click();
    EXPECT_EQ(dialog.ui()->edDECL_DUL_SER->text(), QStringLiteral("46 02"));
    eraseText(dialog.ui()->edDECL_DUL_SER);
    dialog.ui()->cbFromRef->click();
    EXPECT_FALSE(dialog.ui()->cbFromRef->isChecked());
    EXPECT_EQ(dialog.ui()->edDECL_DUL_SER->text(), QStringLiteral("46 02"));

    // While a surname nobody has is typed with the box checked, the particulars stay.
    dialog.ui()->cbFromRef->setChecked(true);
    // The text now in the surname box matches no declarant, so mdDecl is empty. The series and the
    // attestation date keep the values from the last copy.
    typeText(dialog.ui()->cbDECL_FIO->lineEdit(), QStringLiteral("а"));
    EXPECT_EQ(dialog.mdDecl()->recordCount(), 0);
    EXPECT_EQ(dialog.ui()->edDECL_DUL_SER->text(), QStringLiteral("46 02"));
    EXPECT_EQ(dialog.ui()->deDECL_ATT_DAT->nullableDate(), QDate(2021, 6, 2));
}

TEST_F(TfGTDDb, EnterMovesToTheNextEditorWithoutClosing) {
    TfGTD dialog(context, nullptr);
    dialog.PrepareEdit();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.ui()->edID_GTD->setFocus();
    // Return on the number box moves the focus and leaves the window open. Enter on the next
    // editor does the same.
    QTest::keyClick(dialog.ui()->edID_GTD, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.ui()->edID_GTD->hasFocus());
    EXPECT_NE(QApplication::focusWidget(), nullptr);
    QWidget* next = QApplication::focusWidget();
    QTest::keyClick(next, Qt::Key_Enter);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(QApplication::focusWidget(), next);
}

// The default from FieldsDefaults "GTD.GTD_TYPE" is shown in the new row. The row is stored on the
// current card K1 with TPO "1" from kind index 1 and the type text edited to "ЭК10", with no error
// recorded.
TEST_F(TfGTDDb, AddedThroughTheRecordCommandsOnTheCurrentCardWithDefaults) {
    settings->writeString(QStringLiteral("FieldsDefaults"), QStringLiteral("GTD.GTD_TYPE"),
                          QStringLiteral("ИМ40"));
    const QString number = QStringLiteral("10001010/050324/0000009");
    onNextModal<TfGTD>([number](TfGTD& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Добавление ГТД"));
        EXPECT_EQ(d.ui()->cbGTD_TYPE->currentText(), QStringLiteral("ИМ40"));
        typeText(d.ui()->edID_GTD, number);
        d.ui()->cbKind->setCurrentIndex(1);
        d.ui()->cbGTD_TYPE->setEditText(QStringLiteral("ЭК10"));
        d.bOKClick();
        if (d.isVisible()) d.done(QDialog::Rejected);
    });
    ASSERT_TRUE(commands->add(RecordList::GTD));
    EXPECT_EQ(stored(number, "ID_UCHCARD").toString(), QStringLiteral("K1"));
    EXPECT_EQ(stored(number, "TPO").toString(), QStringLiteral("1"));
    EXPECT_EQ(stored(number, "GTD_TYPE").toString(), QStringLiteral("ЭК10"));
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join(QLatin1Char('\n')).toStdString();
}

// A new row with no number is refused with one error, and the focus moves from the date to the
// number box.
TEST_F(TfGTDDb, MissingNumberPutsTheFocusIntoTheNumberBox) {
    TfGTD dialog(context, nullptr);
    dialog.PrepareAdd();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.ui()->deGTD_DATE->setFocus();
    dialog.bOKClick();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(errors->messages.size(), 1);
    EXPECT_TRUE(dialog.ui()->edID_GTD->hasFocus());
}

// Saving G1 unchanged keeps the declarant and TPO null instead of storing empty texts.
TEST_F(TfGTDDb, OpeningAndSavingLeavesAnAbsentDeclarantAbsent) {
    TfGTD dialog(context, nullptr);
    dialog.PrepareEdit();
    dialog.show();
    dialog.bOKClick();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(stored(kG1, "DECL_FIO").isNull());
    EXPECT_TRUE(stored(kG1, "TPO").isNull());
}

// G2's number already exists, so the post fails with one error and qGTD stays in editing. Reject
// then asks for confirmation through answers.confirmAnswer: false keeps the unsaved row, true
// cancels it, and no declaration is added.
TEST_F(TfGTDDb, RefusedPostKeepsTheDialogOpenAndReportsTheError) {
    TfGTD dialog(context, nullptr);
    dialog.PrepareAdd();
    dialog.show();
    typeText(dialog.ui()->edID_GTD, kG2); // already there
    dialog.bOKClick();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(errors->messages.size(), 1);
    EXPECT_TRUE(dm->qGTD->isEditing());
    // Cancelling the unsaved row asks first; a refusal keeps it.
    answers.confirmAnswer = false;
    dialog.reject();
    EXPECT_TRUE(dm->qGTD->isEditing());
    answers.confirmAnswer = true;
    dialog.reject();
    EXPECT_FALSE(dm->qGTD->isEditing());
    EXPECT_EQ(gtds(), QStringList({kG1, kG2, kG3}));
}

} // namespace
} // namespace orv::accounting::test
