#pragma once
// The name of one kind of service (operation) that outside organisations render (POSSIB_USL).
// New kinds take their keys from "STOR_ORG_USL"; a database error on OK keeps the dialog open
// without moving the focus.

#include "accounting/RecordDialog.h"

#include <memory>

namespace Ui {
class TfUsl;
}

namespace orv::accounting {

class TfUsl : public RecordDialog {
    Q_OBJECT
public:
    // Works on context.lists.qStOrgUslLookup.
    TfUsl(const RecordContext& context, QWidget* owner);
    ~TfUsl() override;

    void PrepareAdd();
    void PrepareEdit();

    Ui::TfUsl* ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::TfUsl> m_ui;
};

} // namespace orv::accounting
