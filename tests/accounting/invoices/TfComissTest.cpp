#include "InvoiceFixture.h"

#include "accounting/invoices/InvoiceDialogs.h"
#include "accounting/invoices/TfComiss.h"
#include "platform/data/Query.h"
#include "ui_TfComiss.h"

#include <QTreeWidget>

using namespace orv::accounting::invoices;
using orv::accounting::invoices::test::InvoiceDb;
using orv::accounting::invoices::test::typeInto;

namespace {

class TfComissTest : public InvoiceDb {
protected:
    std::unique_ptr<TfComiss> open(bool add) {
        auto d = std::make_unique<TfComiss>(context, CommissionListsOf(*dm), nullptr);
        if (add)
            d->PrepareAdd();
        else
            d->PrepareEdit();
        return d;
    }
    QStringList treeTexts(TfComiss& d) {
        QStringList out;
        for (QTreeWidgetItemIterator it(d.ui()->DBTreeView1); *it; ++it)
            out << (*it)->text(0);
        return out;
    }
    QTreeWidgetItem* item(TfComiss& d, const QString& text) {
        for (QTreeWidgetItemIterator it(d.ui()->DBTreeView1); *it; ++it)
            if ((*it)->text(0) == text) return *it;
        return nullptr;
    }
};

} // namespace

TEST_F(TfComissTest, AddsAnItemOfTheCurrentCardWithTheAmountCountedFromTheTariff) {
    auto d = open(true);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Добавление статьи комиссионного вознаграждения"));
    d->chooseService(2);
    // The catalogue edits show the chosen service: its tariff is 10.
    EXPECT_EQ(d->ui()->DBEdit4->text(), QStringLiteral("10,00"));

    // Empty quantity, then an empty tariff: the messages, and the focus where the value is missing.
    d->siSumClick();
    EXPECT_EQ(answers.messages.value(0), QStringLiteral("Задайте количество услуг"));
    typeInto(d->ui()->DBEdit2, QStringLiteral("3"));
    typeInto(d->ui()->DBEdit4, QString());
    d->siSumClick();
    EXPECT_EQ(answers.messages.value(1), QStringLiteral("Задайте тариф выбранной услуги"));
    typeInto(d->ui()->DBEdit4, QStringLiteral("12,5"));
    d->siSumClick();
    EXPECT_EQ(d->ui()->DBEdit1->text(), QStringLiteral("37,5"));
    // A quantity that is no number leaves the amount as it is and says nothing.
    typeInto(d->ui()->DBEdit2, QStringLiteral("три"));
    d->siSumClick();
    EXPECT_EQ(d->ui()->DBEdit1->text(), QStringLiteral("37,5"));
    EXPECT_EQ(answers.messages.size(), 2);
    typeInto(d->ui()->DBEdit2, QStringLiteral("3"));

    // The tariff typed into the catalogue row is not confirmed: OK is refused.
    d->bOkClick();
    EXPECT_EQ(answers.messages.value(2),
              QStringLiteral(
                  "Присутствуют неподтвержденные изменения в каталоге услуг! Подтвердите или отмените их."));
    EXPECT_EQ(d->result(), 0);
    d->siComissCancelClick();
    d->bOkClick();
    ASSERT_TRUE(errors->messages.isEmpty()) << errors->messages.join('\n').toStdString();
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    const auto row =
        att().query(QStringLiteral("SELECT ID_COMISSION, ID_UCHCARD, ID, SUM_VAL, COL_USL FROM COMISSION"
                                   " WHERE ID_COMISSION >= 100"));
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.value(0, 1).toString(), QStringLiteral("K10-1"));
    EXPECT_EQ(row.value(0, 2).toInt(), 2);
    EXPECT_EQ(row.value(0, 3).toDecimal(), orv::Decimal(375, 1));
    EXPECT_EQ(row.value(0, 4).toString(), QStringLiteral("3"));
    // The tariff was not changed in the catalogue.
    EXPECT_EQ(scalar(QStringLiteral("SELECT TARIF FROM COMISS_CATALOG WHERE ID = 2")).toDecimal(),
              orv::Decimal(10, 0));
}

TEST_F(TfComissTest, AContractWithATariffSeesOnlyItsPartOfTheCatalogue) {
    exec(QStringLiteral("UPDATE DOGOVOR SET TARIF_ID = 2 WHERE ID_DOG = 10"));
    dm->qDogovor->reopenAndLocate(QStringLiteral("ID_DOG"), 10);
    {
        auto d = open(true);
        EXPECT_EQ(treeTexts(*d), (QStringList{"ГТД", "Доп. лист"}));
        EXPECT_EQ(d->filterText(), QStringLiteral("(ID=0) or (ID=2) or (id=3)"));
        EXPECT_TRUE(dm->tComissCatalog->filtered());
        d->reject();
    }
    // Closing the window takes the restriction off both catalogue lists.
    EXPECT_FALSE(dm->tComissCatalog->filtered());
    EXPECT_FALSE(dm->tComissCatalogEdit->isActive());
    exec(QStringLiteral("UPDATE DOGOVOR SET TARIF_ID = NULL WHERE ID_DOG = 10"));
    dm->qDogovor->reopenAndLocate(QStringLiteral("ID_DOG"), 10);
    auto d = open(true);
    EXPECT_EQ(treeTexts(*d), (QStringList{"Оформление", "ГТД", "Доп. лист", "Склад"}));
}

TEST_F(TfComissTest, TheCatalogueTreeAddsRenamesMovesAndDeletesNodes) {
    auto d = open(false); // item 1 of card K10-1 (node 2)
    EXPECT_EQ(d->chosenService(), 2);
    QTreeWidget* tree = d->ui()->DBTreeView1;
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("ГТД"));

    // A new child of the current node, named in the tree, confirmed.
    d->insertChildNode();
    ASSERT_TRUE(dm->tComissCatalogEdit->isEditing());
    const int newId = dm->tComissCatalogEdit->fieldByName(QStringLiteral("ID")).asInteger();
    EXPECT_GE(newId, 100);
    tree->currentItem()->setText(0, QStringLiteral("Экспресс"));
    typeInto(d->ui()->DBEdit3, QStringLiteral("шт"));
    d->siComissOkClick();
    EXPECT_FALSE(dm->tComissCatalogEdit->isEditing());
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT FROM COMISS_CATALOG WHERE TEXT = 'Экспресс'")).toInt(), 2);
    ASSERT_NE(item(*d, QStringLiteral("Экспресс")), nullptr);
    EXPECT_EQ(item(*d, QStringLiteral("Экспресс"))->parent()->text(0), QStringLiteral("ГТД"));

    // Moving a node under one of its own descendants is refused; to the top it goes.
    d->moveNode(1, 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT FROM COMISS_CATALOG WHERE ID = 1")).toInt(), 0);
    d->moveNode(3, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT FROM COMISS_CATALOG WHERE ID = 3")).toInt(), 0);
    EXPECT_EQ(item(*d, QStringLiteral("Доп. лист"))->parent(), nullptr);

    // A node with nodes below it is not deleted; a leaf is, after the question.
    tree->setCurrentItem(item(*d, QStringLiteral("ГТД")));
    d->deleteCurrentNode();
    EXPECT_EQ(answers.messages.value(0),
              QStringLiteral("Нельзя удалить услугу, в которую вложены другие услуги."));
    tree->setCurrentItem(item(*d, QStringLiteral("Экспресс")));
    answers.yesNoAnswer = false;
    d->deleteCurrentNode();
    EXPECT_FALSE(scalar(QStringLiteral("SELECT ID FROM COMISS_CATALOG WHERE TEXT = 'Экспресс'")).isNull());
    answers.yesNoAnswer = true;
    d->deleteCurrentNode();
    EXPECT_TRUE(scalar(QStringLiteral("SELECT ID FROM COMISS_CATALOG WHERE TEXT = 'Экспресс'")).isNull());
    EXPECT_EQ(item(*d, QStringLiteral("Экспресс")), nullptr);
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join('\n').toStdString();
}

TEST_F(TfComissTest, CancellingANewItemLeavesNothingBehind) {
    auto d = open(true);
    d->chooseService(4);
    answers.confirmAnswer = false;
    d->reject();
    EXPECT_TRUE(dm->qComiss->isEditing()); // the refusal keeps the window open
    answers.confirmAnswer = true;
    d->reject();
    EXPECT_FALSE(dm->qComiss->isEditing());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM COMISSION")).toInt(), 2);
}
