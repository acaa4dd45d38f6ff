// Services of outside organisations: the service dialog with its organisation and service
// buttons, the card's services window with its colours, the toggling of links in one
// transaction, and the edit and delete of the pop-up menu.
#include "StorageFixture.h"

#include "accounting/RecordCommands.h"
#include "accounting/storage/LookupButtons.h"
#include "accounting/storage/StorageDialogs.h"
#include "accounting/storage/TfPayStOrg.h"
#include "accounting/storage/TfStorOrg.h"
#include "accounting/storage/TfUCUsl.h"
#include "accounting/storage/TfUsl.h"
#include "ui_TfPayStOrg.h"
#include "ui_TfStorOrg.h"
#include "ui_TfUCUsl.h"
#include "ui_TfUsl.h"

#include "platform/data/Query.h"
#include "platform/data/TableModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

#include <functional>

namespace orv::accounting::test {
namespace {

class ServicesDb : public StorageDb {
protected:
    void SetUp() override {
        StorageDb::SetUp();
        sklad = addStorOrg(QStringLiteral("Склад"));
        avto = addStorOrg(QStringLiteral("Автобаза"));
        usl = addUsl(QStringLiteral("Хранение"));
    }
    // The row of qUCUsl with the invoice number, or -1.
    int rowOf(const QString& number) {
        for (int r = 0; r < qUCUsl->recordCount(); ++r)
            if (qUCUsl->record(r).value(QStringLiteral("NUM_BF_STORG")).toString() == number) return r;
        return -1;
    }
    int sklad = 0, avto = 0, usl = 0;
    const QDate d{2024, 3, 5};
};

TEST_F(ServicesDb, NewServiceIsRecordedForTheCurrentCard) {
    RecordCommands commands(context, nullptr);
    registerStorageDialogs(commands, storage);
    onNextModal<TfPayStOrg>([this](TfPayStOrg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Добавление платежа сторонней организации"));
        dialog.ui()->cbID_STOR_ORGANIZ->setCurrentIndex(
            dialog.ui()->cbID_STOR_ORGANIZ->findText(QStringLiteral("Склад")));
        emit dialog.ui()->cbID_STOR_ORGANIZ->activated(dialog.ui()->cbID_STOR_ORGANIZ->currentIndex());
        typeText(dialog.ui()->edNUM_BF_STORG, QStringLiteral("СФ-1"));
        dialog.dataset()->fieldByName(QStringLiteral("DATE_BF_STORG")).setValue(d);
        typeText(dialog.ui()->edSUMMA_BF_STORG, QStringLiteral("1500,50"));
        dialog.bOKClick();
    });
    EXPECT_TRUE(commands.add(RecordList::StorOrg));
    EXPECT_TRUE(linked(QStringLiteral("СФ-1"), d, sklad, card1));
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUMMA_BF_STORG FROM OKAZALA_USLUGU WHERE NUM_BF_STORG = 'СФ-1'"))
                  .toDecimal(),
              orv::Decimal::parse(QStringLiteral("1500.50")));
    EXPECT_EQ(qStorOrg->currentRecord().value(QStringLiteral("NUM_BF_STORG")).toString(),
              QStringLiteral("СФ-1"));
}

// The buttons beside the boxes edit and delete the entry the box shows, not the list's
// current row; delete asks first.
TEST_F(ServicesDb, OrganisationButtonsActOnTheEntryShown) {
    TfPayStOrg dialog(storage, nullptr);
    dialog.PrepareAdd();
    QComboBox* box = dialog.ui()->cbID_STOR_ORGANIZ;
    box->setCurrentIndex(box->findText(QStringLiteral("Склад")));
    qStOrgNameLookup->locate(QStringLiteral("ID_STOR_ORGANIZ"), avto);
    onNextModal<TfStorOrg>([](TfStorOrg& d) {
        EXPECT_EQ(d.ui()->edName->text(), QStringLiteral("Склад"));
        d.ui()->edName->clear();
        typeText(d.ui()->edName, QStringLiteral("Склад СВХ"));
        d.bOkClick();
    });
    dialog.buttons()->siStorOrgEditClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_STOR_ORGANIZ FROM STOR_ORGANIZ WHERE ID_STOR_ORGANIZ = :K"),
                     {{"K", sklad}})
                  .toString(),
              QStringLiteral("Склад СВХ"));
    EXPECT_GE(box->findText(QStringLiteral("Склад СВХ")), 0);

    box->setCurrentIndex(box->findText(QStringLiteral("Автобаза")));
    answers.confirmAnswer = false;
    dialog.buttons()->siStorOrgDelClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOR_ORGANIZ")), 2);
    answers.confirmAnswer = true;
    dialog.buttons()->siStorOrgDelClick();
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM STOR_ORGANIZ WHERE ID_STOR_ORGANIZ = :K"), {{"K", avto}}),
        0);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM STOR_ORGANIZ WHERE ID_STOR_ORGANIZ = :K"), {{"K", sklad}}),
        1);
    EXPECT_EQ(answers.confirmCount, 2);
}

// With the box empty the delete buttons delete nothing, whatever row the shared list stands on,
// and ask nothing; edit then adds instead of renaming that row.
TEST_F(ServicesDb, EmptyBoxDeletesNothing) {
    const int usl2 = addUsl(QStringLiteral("Перевалка"));
    qStOrgUslLookup->reopen();
    TfPayStOrg dialog(storage, nullptr);
    dialog.PrepareAdd();
    struct Case {
        QComboBox* box;
        orv::data::Dataset* list;
        const char* key;
        int onRow;
        void (LookupButtons::*del)();
        const char* table;
    };
    const Case cases[] = {
        {dialog.ui()->cbID_STOR_ORGANIZ, qStOrgNameLookup, "ID_STOR_ORGANIZ", avto,
         &LookupButtons::siStorOrgDelClick, "STOR_ORGANIZ"},
        {dialog.ui()->cbID_POSSIB_USL, qStOrgUslLookup, "ID_POSSIB_USL", usl2, &LookupButtons::siUslDelClick,
         "POSSIB_USL"},
    };
    answers.confirmAnswer = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table)));
        c.box->setCurrentIndex(-1);
        c.list->locate(QLatin1String(c.key), c.onRow);
        (dialog.buttons()->*c.del)();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table))), before);
    }
    EXPECT_EQ(answers.confirmCount, 0);

    QComboBox* box = dialog.ui()->cbID_STOR_ORGANIZ;
    box->setCurrentIndex(-1);
    qStOrgNameLookup->locate(QStringLiteral("ID_STOR_ORGANIZ"), avto);
    onNextModal<TfStorOrg>([](TfStorOrg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Добавление сторонней организации"));
        EXPECT_TRUE(d.ui()->edName->text().isEmpty());
        d.reject();
    });
    dialog.buttons()->siStorOrgEditClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_STOR_ORGANIZ FROM STOR_ORGANIZ WHERE ID_STOR_ORGANIZ = :K"),
                     {{"K", avto}})
                  .toString(),
              QStringLiteral("Автобаза"));
}

// An outside organisation, a sender, a carrier or a kind of service without a name stops at OK
// with a message naming the field; nothing is saved until a name is typed.
TEST_F(ServicesDb, NamelessEntriesAreRefusedAtOk) {
    TfStorOrg orgDialog(storage, nullptr);
    TfStorOrg senderDialog(storage, nullptr);
    TfUsl uslDialog(storage.record, nullptr);
    const struct {
        const char* name;
        QDialog* dialog;
        std::function<void()> prepare;
        std::function<void()> ok;
        QLineEdit* edit;
        const char* message;
        const char* table;
    } cases[] = {
        {"organisation", &orgDialog, [&] { orgDialog.PrepareAddStorOrg(); }, [&] { orgDialog.bOkClick(); },
         orgDialog.ui()->edName, "Поле «Название сторонней организации» должно быть заполнено.",
         "STOR_ORGANIZ"},
        {"sender", &senderDialog, [&] { senderDialog.PrepareAddOtpr(); }, [&] { senderDialog.bOkClick(); },
         senderDialog.ui()->edName, "Поле «Название организации-отправителя» должно быть заполнено.",
         "OTPRAVIT"},
        {"service", &uslDialog, [&] { uslDialog.PrepareAdd(); }, [&] { uslDialog.bOKClick(); },
         uslDialog.ui()->edNAME_POSSIB_USL, "Поле «Название услуги» должно быть заполнено.", "POSSIB_USL"},
    };
    for (const auto& c : cases) {
        errors->messages.clear();
        const QString countSql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table));
        const int before = count(countSql);
        c.prepare();
        c.dialog->show();
        c.edit->setText(QStringLiteral("   "));
        emit c.edit->textEdited(c.edit->text());
        c.ok();
        EXPECT_EQ(errors->messages, QStringList{QString::fromUtf8(c.message)}) << c.name;
        EXPECT_NE(c.dialog->result(), QDialog::Accepted) << c.name;
        EXPECT_EQ(c.dialog->focusWidget(), c.edit) << c.name;
        EXPECT_EQ(count(countSql), before) << c.name;

        c.edit->setText(QStringLiteral("Nord"));
        emit c.edit->textEdited(c.edit->text());
        c.ok();
        EXPECT_EQ(c.dialog->result(), QDialog::Accepted) << c.name;
        EXPECT_EQ(count(countSql), before + 1) << c.name;
    }
}

// The list: linked services red, invoiced ones green even when linked; an invoiced service of
// another card is not offered; a service not yet invoiced that only another card has is.
TEST_F(ServicesDb, ListOffersAndColoursTheServices) {
    addService(QStringLiteral("L"), d, sklad, card1);
    addService(QStringLiteral("I"), d, sklad, card1, true);
    addService(QStringLiteral("O"), d, avto, card2, true);
    addService(QStringLiteral("F"), d, avto, card2);
    addService(QStringLiteral("N"), d, avto, QString());
    qUCUsl->reopen();
    TfUCUsl window(storage, nullptr);
    EXPECT_EQ(rowOf(QStringLiteral("O")), -1);
    const auto colour = [&](const QString& n) {
        return window.model()->data(window.model()->index(rowOf(n), 0), Qt::ForegroundRole).value<QColor>();
    };
    EXPECT_EQ(colour(QStringLiteral("L")), QColor(Qt::red));
    EXPECT_EQ(colour(QStringLiteral("I")), QColor(Qt::darkGreen));
    EXPECT_FALSE(colour(QStringLiteral("F")).isValid());
    EXPECT_EQ(qUCUsl->record(rowOf(QStringLiteral("F"))).value(QStringLiteral("COLUMN7")).toInt(), 0);
    EXPECT_FALSE(colour(QStringLiteral("N")).isValid());
    EXPECT_EQ(window.model()->headerData(2, Qt::Horizontal).toString(),
              QStringLiteral("Название сторонней орг-ии"));
}

// Marking a linked and an unlinked service and pressing OK unlinks the first and links the
// second; Space marks and unmarks the current row.
TEST_F(ServicesDb, OkTogglesTheMarkedLinks) {
    addService(QStringLiteral("L"), d, sklad, card1);
    addService(QStringLiteral("F"), d, avto, card2);
    qUCUsl->reopen();
    TfUCUsl window(storage, nullptr);
    window.show();
    // The highlight moves as the arrow keys move it, without touching the marks.
    const auto moveTo = [&](const QString& n) {
        window.ui()->grUCUsl->selectionModel()->setCurrentIndex(window.model()->index(rowOf(n), 0),
                                                                QItemSelectionModel::NoUpdate);
        ASSERT_EQ(qUCUsl->recNo(), rowOf(n));
    };
    moveTo(QStringLiteral("F"));
    QTest::keyClick(window.ui()->grUCUsl, Qt::Key_Space);
    moveTo(QStringLiteral("L"));
    QTest::keyClick(window.ui()->grUCUsl, Qt::Key_Space);
    EXPECT_TRUE(window.model()
                    ->data(window.model()->index(rowOf(QStringLiteral("F")), 1), Qt::BackgroundRole)
                    .value<QColor>()
                    .isValid());
    ASSERT_EQ(window.marked().size(), 2);
    EXPECT_EQ(window.marked().at(0).number, QStringLiteral("F"));
    window.grUCUslKeyPress();
    window.grUCUslKeyPress();
    window.bOkClick();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(linked(QStringLiteral("L"), d, sklad, card1));
    EXPECT_TRUE(linked(QStringLiteral("F"), d, avto, card1));
    EXPECT_TRUE(linked(QStringLiteral("F"), d, avto, card2));
}

// Every link of one OK is made or none: a refused change rolls the others back; the error is
// reported and the window closes with OK all the same.
TEST_F(ServicesDb, LinksChangeAllOrNothing) {
    addService(QStringLiteral("L"), d, sklad, card1);
    addService(QStringLiteral("F"), d, avto, card2);
    addService(QStringLiteral("X"), d, avto, QString());
    exec(QStringLiteral("CREATE EXCEPTION E_LINK 'Связь запрещена'"));
    auto tx = att().begin();
    att().executeImmediate(
        tx, QStringLiteral("CREATE TRIGGER UCHCARD_USL_NO_X FOR UCHCARD_USL BEFORE INSERT AS BEGIN "
                           "IF (NEW.NUM_BF_STORG = 'X') THEN EXCEPTION E_LINK; END"));
    tx.commit();
    qUCUsl->reopen();
    TfUCUsl window(storage, nullptr);
    window.siSelectAllClick();
    EXPECT_EQ(window.marked().size(), 3);
    window.bOkClick();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    ASSERT_EQ(errors->messages.size(), 1);
    EXPECT_TRUE(errors->messages.first().contains(QStringLiteral("Связь запрещена")));
    EXPECT_TRUE(linked(QStringLiteral("L"), d, sklad, card1));
    EXPECT_FALSE(linked(QStringLiteral("F"), d, avto, card1));
    window.siUnselectAllClick();
    EXPECT_TRUE(window.marked().isEmpty());
}

// Edit and delete act on the selected service only when it is one of the card's; a service
// the card may take but does not have is neither edited nor deleted.
TEST_F(ServicesDb, PopupEditAndDeleteOnlyTheCardsServices) {
    addService(QStringLiteral("L"), d, sklad, card1);
    addService(QStringLiteral("F"), d, avto, card2);
    addService(QStringLiteral("S"), d, avto, card1);
    link(QStringLiteral("S"), d, avto, card2);
    qUCUsl->reopen();
    qStorOrg->reopen();
    TfUCUsl window(storage, nullptr);

    qUCUsl->moveTo(rowOf(QStringLiteral("F")));
    window.pmPayStOrgDelClick();
    window.pmPayStOrgEditClick();
    EXPECT_EQ(answers.messages.size(), 2);
    EXPECT_EQ(answers.confirmCount, 0);
    EXPECT_TRUE(linked(QStringLiteral("F"), d, avto, card2));

    qUCUsl->moveTo(rowOf(QStringLiteral("L")));
    onNextModal<TfPayStOrg>([](TfPayStOrg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Редактирование платежа сторонней организации"));
        EXPECT_EQ(dialog.ui()->edNUM_BF_STORG->text(), QStringLiteral("L"));
        dialog.ui()->edSUMMA_BF_STORG->clear();
        typeText(dialog.ui()->edSUMMA_BF_STORG, QStringLiteral("77"));
        dialog.bOKClick();
    });
    window.pmPayStOrgEditClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUMMA_BF_STORG FROM OKAZALA_USLUGU WHERE NUM_BF_STORG = 'L'"))
                  .toDecimal(),
              orv::Decimal::parse(QStringLiteral("77.00")));
    EXPECT_EQ(qUCUsl->currentRecord().value(QStringLiteral("NUM_BF_STORG")).toString(), QStringLiteral("L"));

    // Deleting a service the card shares with another card removes only this card's link.
    qUCUsl->moveTo(rowOf(QStringLiteral("S")));
    window.pmPayStOrgDelClick();
    EXPECT_EQ(answers.confirmCount, 1);
    EXPECT_FALSE(linked(QStringLiteral("S"), d, avto, card1));
    EXPECT_TRUE(linked(QStringLiteral("S"), d, avto, card2));
    qUCUsl->moveTo(rowOf(QStringLiteral("L")));
    window.pmPayStOrgDelClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OKAZALA_USLUGU WHERE NUM_BF_STORG = 'L'")), 0);
    EXPECT_TRUE(errors->messages.isEmpty());
}

// A service added from the window's pop-up menu is recorded for the card and becomes the
// window's current row.
TEST_F(ServicesDb, PopupAddLocatesTheNewService) {
    addService(QStringLiteral("A"), d, sklad, card1);
    addService(QStringLiteral("B"), d, sklad, card1);
    qUCUsl->reopen();
    TfUCUsl window(storage, nullptr);
    onNextModal<TfPayStOrg>([this](TfPayStOrg& dialog) {
        QComboBox* box = dialog.ui()->cbID_STOR_ORGANIZ;
        box->setCurrentIndex(box->findText(QStringLiteral("Автобаза")));
        emit box->activated(box->currentIndex());
        typeText(dialog.ui()->edNUM_BF_STORG, QStringLiteral("Н-5"));
        dialog.dataset()->fieldByName(QStringLiteral("DATE_BF_STORG")).setValue(QDate(2024, 3, 9));
        dialog.bOKClick();
    });
    window.pmPayStOrgAddClick();
    EXPECT_TRUE(linked(QStringLiteral("Н-5"), QDate(2024, 3, 9), avto, card1));
    EXPECT_EQ(qUCUsl->recordCount(), 3);
    EXPECT_EQ(qUCUsl->currentRecord().value(QStringLiteral("NUM_BF_STORG")).toString(),
              QStringLiteral("Н-5"));
    EXPECT_EQ(qUCUsl->currentRecord().value(QStringLiteral("COLUMN7")).toInt(), 1);
}

} // namespace
} // namespace orv::accounting::test
