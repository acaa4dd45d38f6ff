#pragma once
// "История движения груза": the transport stages of the current card (UCHCARD_TRANS) and, below
// them, the card's services of outside organisations (all of them, or only those of the current
// stage's organisation). Stages are added, edited and deleted from the pop-up menu of their
// grid; "Оформить услугу" makes a service out of the current stage.

#include "accounting/storage/StorageContext.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfUchCardTransGrid;
}
namespace orv::data {
class Query;
class TableModel;
} // namespace orv::data

namespace orv::accounting {

class TfUchCardTransGrid : public QDialog {
    Q_OBJECT
public:
    // Both lists follow the card of context.qUchCardScroll.
    TfUchCardTransGrid(const StorageContext& context, QWidget* owner);
    ~TfUchCardTransGrid() override;

    // Opens both lists (a list the user may not read stays closed).
    void FormCreate();
    void FormDestroy();
    void pmUchCardTransAddClick();
    void pmUchCardTransEditClick();
    void pmUchCardTransDelClick();
    // "Оформить услугу".
    void pmUchCardTransUslClick();
    void qUchCardTransAfterScroll();
    void BitCheckBoxUslUKClick();
    void BitCheckBoxUslOrgClick();

    // The stages (live) and the services shown.
    orv::data::Query* qUchCardTrans() const { return m_trans; }
    orv::data::Query* qUchUsl() const { return m_usl; }
    const StorageContext& context() const { return m_context; }
    Ui::TfUchCardTransGrid* ui() const { return m_ui.get(); }

private:
    void servicesChoiceChanged();
    void afterStageDialog(bool ok);

    std::unique_ptr<Ui::TfUchCardTransGrid> m_ui;
    StorageContext m_context;
    orv::data::Query* m_trans;
    orv::data::Query* m_usl;
    orv::data::TableModel* m_transModel;
    orv::data::TableModel* m_uslModel;
};

// Opens the window with `owner`, modally; true when it closed with OK.
bool ShowUchCardTransGrid(const StorageContext& context, QWidget* owner);

} // namespace orv::accounting
