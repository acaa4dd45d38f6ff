#pragma once
// One service of an outside organisation with its invoice number, date and sum, recorded for the
// current accounting card (a row of V_USL_STOR_ORG through DM.qStorOrg). The invoice number,
// date and organisation identify the service: the user types them and no key is taken. A
// database error on OK keeps the dialog open and puts the focus into the editor of the column
// the server names.

#include "accounting/RecordDialog.h"
#include "accounting/storage/StorageContext.h"

#include <memory>

namespace Ui {
class TfPayStOrg;
}

namespace orv::accounting {

class LookupButtons;

class TfPayStOrg : public RecordDialog {
    Q_OBJECT
public:
    TfPayStOrg(const StorageContext& context, QWidget* owner);
    ~TfPayStOrg() override;

    // Appends a service for the current card of qUchCard.
    void PrepareAdd();
    void PrepareEdit();

    LookupButtons* buttons() const { return m_buttons; }
    Ui::TfPayStOrg* ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::TfPayStOrg> m_ui;
    StorageContext m_storage;
    LookupButtons* m_buttons;
};

} // namespace orv::accounting
