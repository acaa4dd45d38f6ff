#pragma once
// One transport stage of a card, edited in the stage list of the history window that opens it.
// A new stage has no key until OK takes one from "UCHCARD_TRANS" (when its key is 0 or empty).
// The currency list is read while the dialog shows.

#include "accounting/RecordDialog.h"
#include "accounting/storage/StorageContext.h"

#include <memory>

namespace Ui {
class TfUchCardTrans;
}
namespace orv::data {
class Query;
}

namespace orv::accounting {

class LookupButtons;
class TfUchCardTransGrid;

class TfUchCardTrans : public RecordDialog {
    Q_OBJECT
public:
    // Works on the stage list of `grid`, which must outlive the dialog.
    TfUchCardTrans(TfUchCardTransGrid& grid, QWidget* owner);
    ~TfUchCardTrans() override;

    // Appends a stage of the current card of qUchCard.
    void PrepareAdd();
    void PrepareEdit();

    orv::data::Query* tValName() const { return m_tValName; }
    LookupButtons* buttons() const { return m_buttons; }
    Ui::TfUchCardTrans* ui() const { return m_ui.get(); }

protected:
    void takeKey() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<Ui::TfUchCardTrans> m_ui;
    StorageContext m_storage;
    orv::data::Query* m_tValName;
    LookupButtons* m_buttons;
};

} // namespace orv::accounting
