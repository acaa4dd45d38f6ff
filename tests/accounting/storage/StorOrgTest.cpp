// The name dialogs of outside organisations, senders and carriers (one key sequence for the
// three tables) and of kinds of service.
#include "StorageFixture.h"

#include "accounting/storage/TfStorOrg.h"
#include "accounting/storage/TfUsl.h"
#include "ui_TfStorOrg.h"
#include "ui_TfUsl.h"

#include "platform/data/Query.h"

#include <QLabel>
#include <QLineEdit>

namespace orv::accounting::test {
namespace {

class StorOrgDb : public StorageDb {};

struct NameCase {
    StorOrgTable table;
    const char* caption;
    const char* label;
    const char* check; // the saved row by key :K
};

// A sender, then a carrier, then an outside organisation: each takes the next key of "DIF_ORG",
// so none shares a key with a row of the other tables; the dialog's LastStorOrgKey is the key saved.
TEST_F(StorOrgDb, AllThreeTablesShareOneKeySequence) {
    const NameCase cases[] = {
        {StorOrgTable::Otpravit, "Добавление организации-отправителя", "Название организации-отправителя",
         "SELECT NAME_OTPR FROM OTPRAVIT WHERE GRUZ_FROM = :K"},
        {StorOrgTable::Perevoz, "Добавление организации-перевозчика", "Название организации-перевозчика",
         "SELECT NAME_PEREVOZ FROM PEREVOZ WHERE ID_PEREVOZ = :K"},
        {StorOrgTable::StorOrg, "Добавление сторонней организации", "Название сторонней организации",
         "SELECT NAME_STOR_ORGANIZ FROM STOR_ORGANIZ WHERE ID_STOR_ORGANIZ = :K"},
    };
    QList<int> keys;
    for (const NameCase& c : cases) {
        TfStorOrg dialog(storage, nullptr);
        dialog.prepare(c.table, true);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dialog.ui()->lName->text(), QString::fromUtf8(c.label));
        typeText(dialog.ui()->edName, QStringLiteral("Имя ") + QString::fromUtf8(c.label));
        dialog.bOkClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_GT(dialog.LastStorOrgKey(), 0);
        EXPECT_EQ(scalar(QString::fromUtf8(c.check), {{"K", dialog.LastStorOrgKey()}}).toString(),
                  QStringLiteral("Имя ") + QString::fromUtf8(c.label));
        keys << dialog.LastStorOrgKey();
    }
    EXPECT_EQ(keys.at(1), keys.at(0) + 1);
    EXPECT_EQ(keys.at(2), keys.at(1) + 1);
}

TEST_F(StorOrgDb, EditingRenamesTheCurrentRow) {
    const int id = addStorOrg(QStringLiteral("Склад-1"));
    qStOrgNameLookup->locate(QStringLiteral("ID_STOR_ORGANIZ"), id);
    TfStorOrg dialog(storage, nullptr);
    dialog.PrepareEditStorOrg();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Редактирование сторонней организации"));
    EXPECT_EQ(dialog.ui()->edName->text(), QStringLiteral("Склад-1"));
    dialog.ui()->edName->clear();
    typeText(dialog.ui()->edName, QStringLiteral("Склад-2"));
    dialog.bOkClick();
    EXPECT_EQ(dialog.LastStorOrgKey(), id);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_STOR_ORGANIZ FROM STOR_ORGANIZ WHERE ID_STOR_ORGANIZ = :K"),
                     {{"K", id}})
                  .toString(),
              QStringLiteral("Склад-2"));
}

// A post the server refuses keeps the dialog open with the row still being edited; the
// last-saved key stays -1 and the error reaches the application's handler.
TEST_F(StorOrgDb, RefusedPostKeepsTheDialogOpen) {
    requireColumn(QStringLiteral("PEREVOZ"), QStringLiteral("NAME_PEREVOZ"));
    TfStorOrg dialog(storage, nullptr);
    dialog.PrepareAddPerevoz();
    dialog.show();
    dialog.bOkClick();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.LastStorOrgKey(), -1);
    EXPECT_EQ(errors->messages.size(), 1);
    EXPECT_TRUE(tPerevoz->isEditing());
    typeText(dialog.ui()->edName, QStringLiteral("Перевозчик"));
    dialog.bOkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(count(QStringLiteral(
                        "SELECT COUNT(*) FROM PEREVOZ WHERE ID_PEREVOZ = :K AND NAME_PEREVOZ = 'Перевозчик'"),
                    {{"K", dialog.LastStorOrgKey()}}),
              1);
}

// Closing with a typed name asks first; a refusal keeps the dialog and the row, agreement
// drops the new row.
TEST_F(StorOrgDb, ClosingWithChangesAsksFirst) {
    TfStorOrg dialog(storage, nullptr);
    dialog.PrepareAddOtpr();
    typeText(dialog.ui()->edName, QStringLiteral("Отправитель"));
    answers.confirmAnswer = false;
    EXPECT_FALSE(dialog.FormClose());
    EXPECT_TRUE(tOtpravit->isEditing());
    answers.confirmAnswer = true;
    EXPECT_TRUE(dialog.FormClose());
    EXPECT_FALSE(tOtpravit->isEditing());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OTPRAVIT")), 0);
}

TEST_F(StorOrgDb, ServiceKindTakesKeyOfItsOwnSequence) {
    const int before = count(QStringLiteral("SELECT GEN_ID(GEN_STOR_ORG_USL, 0) FROM RDB$DATABASE"));
    TfUsl dialog(context, nullptr);
    dialog.PrepareAdd();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Добавление услуги"));
    typeText(dialog.ui()->edNAME_POSSIB_USL, QStringLiteral("Хранение"));
    dialog.bOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT ID_POSSIB_USL FROM POSSIB_USL WHERE NAME_POSSIB_USL = 'Хранение'"))
            .toInt(),
        before + 1);
}

} // namespace
} // namespace orv::accounting::test
