#pragma once
// The commission item dialog: one item of the current accounting card (COMISSION, qComiss),
// its service chosen from the commission catalogue, which the same window edits as a tree
// (tComissCatalogEdit). A contract with a tariff sees only its part of the catalogue.

#include "accounting/RecordDialog.h"

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TfComiss;
}
namespace orv::data {
class FieldBinder;
class Query;
} // namespace orv::data

namespace orv::accounting::invoices {

struct CommissionLists {
    orv::data::Dataset* qComiss = nullptr;
    orv::data::Dataset* qUchCard = nullptr;
    orv::data::Dataset* qDogovor = nullptr;
    orv::data::Query* tComissCatalog = nullptr;     // the items' lookup source
    orv::data::Query* tComissCatalogEdit = nullptr; // the catalogue as this window edits it
};

class TfComiss : public RecordDialog {
    Q_OBJECT
public:
    // FormCreate: the catalogue restricted to the contract's tariff, opened, the tree built.
    TfComiss(const RecordContext& context, const CommissionLists& lists, QWidget* owner);
    ~TfComiss() override; // FormDestroy: the filters off, the edited catalogue closed

    void PrepareAdd();
    void PrepareEdit();

    // "Подсчитать сумму": quantity x tariff into the amount.
    void siSumClick();
    // "Подтвердить изменение" / "Отменить изменение" of the catalogue row.
    void siComissOkClick();
    void siComissCancelClick();
    // OK: refused while the catalogue row has unconfirmed changes.
    void bOkClick();

    // Catalogue tree commands (keys Insert and Delete, a drop).
    void insertChildNode();
    void deleteCurrentNode();
    // Moves the node under newParent (0: the top); refused into its own subtree.
    void moveNode(int id, int newParent);

    // The service box: chooses the catalogue node for the item.
    void chooseService(int id);
    int chosenService() const;

    Ui::TfComiss* ui() const { return m_ui.get(); }
    orv::data::FieldBinder* catalogBinder() const { return m_catalogBinder; }

    QString filterText() const { return m_filterText; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildTree();
    void rebuildServiceBox();
    void treeCurrentChanged(QTreeWidgetItem* item);
    void treeItemEdited(QTreeWidgetItem* item);
    QTreeWidgetItem* itemOf(int id) const;
    bool catalogEditing() const;
    bool isBelow(int id, int ancestor) const;

    std::unique_ptr<Ui::TfComiss> m_ui;
    CommissionLists m_lists;
    orv::data::FieldBinder* m_catalogBinder = nullptr;
    std::unique_ptr<orv::data::Query> m_valuta; // the currency list of the catalogue row
    QString m_filterText;
    bool m_building = false;
};

} // namespace orv::accounting::invoices
