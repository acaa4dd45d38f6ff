// The contract dialog: the certified-contract flag written with the contract, the contract
// number from the licence, the tariff list of the catalogue's top level.
#include "AccountingFixture.h"

#include "accounting/TfDogovor.h"
#include "ui_TfDogovor.h"

#include "platform/fb/Error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <ostream>

namespace orv::accounting::test {
namespace {

class TfDogovorDb : public AccountingDb {
protected:
    void SetUp() override {
        AccountingDb::SetUp();
        org = addOrganiz(QStringLiteral("Каппа"), QStringLiteral("10"));
        qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), org);
    }
    QVariant brDog(int id) {
        return scalar(QStringLiteral("SELECT BR_DOG FROM DOGOVOR WHERE ID_DOG = :I"), {{"I", id}})
            .toVariant();
    }
    int org = 0;
};

struct BrDogCase {
    const char* name;
    QVariant stored; // BR_DOG before the edit
    bool shownChecked;
    bool click;     // the user clicks the check box
    QVariant saved; // BR_DOG after OK
};
// Shown by the test runner (and in the test names ctest lists) by the case name.
void PrintTo(const BrDogCase& c, std::ostream* os) {
    *os << c.name;
}

class BrDogCases : public TfDogovorDb, public ::testing::WithParamInterface<BrDogCase> {};

TEST_P(BrDogCases, FlagIsOneOrNull) {
    const BrDogCase& c = GetParam();
    const int id = addDogovor(org, QStringLiteral("Б-1"));
    exec(QStringLiteral("UPDATE DOGOVOR SET BR_DOG = :B WHERE ID_DOG = :I"),
         {{"B", orv::fb::Value::fromVariant(c.stored)}, {"I", id}});
    qDogovor->reopenAndLocate(QStringLiteral("ID_DOG"), id);

    TfDogovor dialog(context, nullptr);
    dialog.PrepareEdit();
    dialog.show();
    EXPECT_EQ(dialog.ui()->cbBR_DOG->isChecked(), c.shownChecked);
    if (c.click) QTest::mouseClick(dialog.ui()->cbBR_DOG, Qt::LeftButton, {}, QPoint(5, 5));
    dialog.bOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QVariant saved = brDog(id);
    EXPECT_EQ(saved.isNull(), c.saved.isNull());
    if (!c.saved.isNull()) {
        EXPECT_EQ(saved.toInt(), c.saved.toInt());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrDogCases,
    ::testing::Values(BrDogCase{"CheckingStoresOne", QVariant(), false, true, 1},
                      BrDogCase{"UncheckingStoresNullNotZero", 1, true, true, QVariant()},
                      BrDogCase{"UntouchedCheckedStaysOne", 1, true, false, 1},
                      BrDogCase{"StrayZeroBecomesNull", 0, false, false, QVariant()}),
    [](const ::testing::TestParamInfo<BrDogCase>& info) { return std::string(info.param.name); });

// A contract made by hand is in force, so the contract list shows it; a contract that has no
// state cannot be saved, and the message names the box.
TEST_F(TfDogovorDb, NewContractIsInForceAndTheStateIsRequired) {
    TfDogovor dialog(context, nullptr);
    dialog.PrepareAdd(org, QStringLiteral("Каппа"));
    dialog.show();
    EXPECT_EQ(dialog.ui()->cbSTATE->currentText(), QStringLiteral("Действующий"));
    typeText(dialog.ui()->edNUM_DOG, QStringLiteral("К-1"));

    // A contract that has none (a user's own defaults may leave it empty).
    dialog.ui()->cbSTATE->setCurrentIndex(-1);
    qDogovor->fieldByName(QStringLiteral("STATE")).clear();
    QTest::mouseClick(dialog.ui()->bOK, Qt::LeftButton);
    EXPECT_EQ(errors->messages,
              QStringList{QStringLiteral("Поле «Состояние договора» должно быть заполнено.")});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.focusWidget(), dialog.ui()->cbSTATE);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOGOVOR")).toInt(), 0);

    // Chosen from the keyboard: "Оформляется", then "Действующий".
    QTest::keyClick(dialog.ui()->cbSTATE, Qt::Key_Down);
    QTest::keyClick(dialog.ui()->cbSTATE, Qt::Key_Down);
    QTest::mouseClick(dialog.ui()->bOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATE FROM DOGOVOR")).toString(), QStringLiteral("02"));
}

// Esc on a new contract asks about losing input only when the user typed some: the organisation
// and the defaults it was prepared with are no input of his.
TEST_F(TfDogovorDb, EscAsksOnlyWhenSomethingWasTyped) {
    const struct {
        const char* what;
        QString typed; // into the contract number
        int erased;    // characters taken back with Backspace
        int questions;
    } cases[] = {
        {"opened and left", QString(), 0, 0},
        {"a number typed", QStringLiteral("К-1"), 0, 1},
        {"a number typed and taken back", QStringLiteral("К"), 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers.confirmCount = 0;
        TfDogovor dialog(context, nullptr);
        dialog.PrepareAdd(org, QStringLiteral("Каппа"));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.ui()->edNUM_DOG->setFocus();
        if (!c.typed.isEmpty()) typeText(dialog.ui()->edNUM_DOG, c.typed);
        for (int i = 0; i < c.erased; ++i)
            QTest::keyClick(dialog.ui()->edNUM_DOG, Qt::Key_Backspace);
        QTest::keyClick(dialog.ui()->edNUM_DOG, Qt::Key_Escape);
        EXPECT_EQ(answers.confirmCount, c.questions);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(qDogovor->isEditing());
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOGOVOR")).toInt(), 0);
    }
}

// A state the user keeps among the field defaults replaces the program's.
TEST_F(TfDogovorDb, UsersDefaultStateReplacesTheProgramsOne) {
    settings->writeString(QStringLiteral("FieldsDefaults"), QStringLiteral("DOGOVOR.STATE"),
                          QStringLiteral("01"));
    TfDogovor dialog(context, nullptr);
    dialog.PrepareAdd(org, QStringLiteral("Каппа"));
    dialog.show();
    EXPECT_EQ(qDogovor->fieldByName(QStringLiteral("STATE")).asString(), QStringLiteral("01"));
    EXPECT_EQ(dialog.ui()->cbSTATE->currentText(), QStringLiteral("Оформляется"));
}

// The flag travels with the contract's own post: a new contract that the server refuses leaves
// no flag anywhere and the dialog open; accepted, it is stored with the row at once.
TEST_F(TfDogovorDb, FlagIsWrittenInTheSamePostAsTheContract) {
    // The server requires the employee: a contract without one is refused.
    requireColumn(QStringLiteral("DOGOVOR"), QStringLiteral("SOTRUDNIK"));
    TfDogovor dialog(context, nullptr);
    dialog.PrepareAdd(org, QStringLiteral("Каппа"));
    dialog.show();
    QTest::mouseClick(dialog.ui()->cbBR_DOG, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClicks(dialog.ui()->edNUM_DOG, QStringLiteral("ok-1"));
    dialog.bOKClick();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(errors->messages.size(), 1);
    EXPECT_EQ(dialog.focusWidget(), dialog.ui()->edSOTRUDNIK);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOGOVOR")).toInt(), 0);

    QTest::keyClicks(dialog.ui()->edSOTRUDNIK, QStringLiteral("Petrov"));
    dialog.bOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const int id = qDogovor->currentRecord().value(QStringLiteral("ID_DOG")).toInt();
    EXPECT_EQ(brDog(id).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NUM_DOG FROM DOGOVOR WHERE ID_DOG = :I"), {{"I", id}}).toString(),
              QStringLiteral("ok-1"));
}

TEST_F(TfDogovorDb, GeneratedNumberReplacesTheTypedOneAndIsStoredOnOk) {
    const int id = addDogovor(org, QStringLiteral("old"));
    qDogovor->reopenAndLocate(QStringLiteral("ID_DOG"), id);
    settings->writeString(QStringLiteral("Settings"), QStringLiteral("License"), QStringLiteral("0777"));
    TfDogovor dialog(context, nullptr);
    dialog.PrepareEdit();
    dialog.show();
    QTest::keyClicks(dialog.ui()->edNUM_DOG, QStringLiteral("typed"));
    QTest::mouseClick(dialog.ui()->btnGenDogNumber, Qt::LeftButton);
    const QString number = dialog.ui()->edNUM_DOG->text();
    EXPECT_TRUE(number.startsWith(QStringLiteral("0777/"))) << number.toStdString();
    dialog.bOKClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT NUM_DOG FROM DOGOVOR WHERE ID_DOG = :I"), {{"I", id}}).toString(),
              number);
}

TEST_F(TfDogovorDb, NumberWithoutLicenceIsRefusedAndTheTypedNumberStays) {
    TfDogovor dialog(context, nullptr);
    dialog.PrepareAdd(org, QStringLiteral("Каппа"));
    dialog.show();
    QTest::keyClicks(dialog.ui()->edNUM_DOG, QStringLiteral("typed"));
    QTest::mouseClick(dialog.ui()->btnGenDogNumber, Qt::LeftButton);
    ASSERT_EQ(errors->messages.size(), 1);
    EXPECT_TRUE(errors->messages.first().contains(QStringLiteral("лицензии")))
        << errors->messages.first().toStdString();
    EXPECT_EQ(dialog.ui()->edNUM_DOG->text(), QStringLiteral("typed"));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(TfDogovorDb, TariffIsChosenAmongTheTopLevelWhileTheDialogExists) {
    exec(QStringLiteral("INSERT INTO COMISS_CATALOG (ID, PARENT, TEXT) VALUES (1, 0, 'Оформление')"));
    exec(QStringLiteral("INSERT INTO COMISS_CATALOG (ID, PARENT, TEXT) VALUES (2, 1, 'Лист')"));
    exec(QStringLiteral("INSERT INTO COMISS_CATALOG (ID, PARENT, TEXT) VALUES (3, 0, 'Хранение')"));
    tComissCatalog->reopen();
    const int id = addDogovor(org, QStringLiteral("T-1"));
    qDogovor->reopenAndLocate(QStringLiteral("ID_DOG"), id);
    {
        TfDogovor dialog(context, nullptr);
        dialog.PrepareEdit();
        dialog.show();
        QComboBox* tariff = dialog.ui()->RxDBLookupComboTarif;
        ASSERT_EQ(tariff->count(), 2);
        EXPECT_EQ(tariff->itemText(1), QStringLiteral("Хранение"));
        EXPECT_EQ(tComissCatalog->recordCount(), 2);
        tariff->setCurrentIndex(1);
        emit tariff->activated(1);
        // Written into the row at once.
        EXPECT_EQ(qDogovor->fieldByName(QStringLiteral("TARIF_ID")).value().toInt(), 3);
        dialog.bOKClick();
    }
    EXPECT_EQ(tComissCatalog->recordCount(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TARIF_ID FROM DOGOVOR WHERE ID_DOG = :I"), {{"I", id}}).toInt(),
              3);
}

TEST_F(TfDogovorDb, ContractFileOpensThroughTheOfficeHook) {
    QStringList opened;
    context.openContractDocument = [&opened](const QString& path) { opened << path; };
    const int id = addDogovor(org, QStringLiteral("F-1"));
    exec(QStringLiteral("UPDATE DOGOVOR SET TEXT_DOG_FILE = '/srv/dogovor.doc' WHERE ID_DOG = :I"),
         {{"I", id}});
    qDogovor->reopenAndLocate(QStringLiteral("ID_DOG"), id);
    TfDogovor dialog(context, nullptr);
    dialog.PrepareEdit();
    dialog.show();
    QTest::mouseClick(dialog.ui()->RxSpeedButton1, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("/srv/dogovor.doc")});
}

// Without a file there is nothing to base a document on: the office is not started.
TEST(ContractDocument, MissingFileIsAnError) {
    EXPECT_THROW(OpenContractDocumentInOffice(QStringLiteral("/nonexistent/dogovor.doc")), std::exception);
    EXPECT_THROW(OpenContractDocumentInOffice(QString()), std::exception);
}

} // namespace
} // namespace orv::accounting::test
