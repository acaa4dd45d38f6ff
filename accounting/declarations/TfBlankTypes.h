#pragma once
// A kind of blank (a form number, for example): its name, required; the key from GENERATE_ID
// ("BLANK_TYPES") on OK.

#include "accounting/RecordDialog.h"
#include "accounting/declarations/DeclarationContext.h"

#include <memory>

namespace Ui {
class TfBlankTypes;
}

namespace orv::accounting {

class TfBlankTypes : public RecordDialog {
    Q_OBJECT
public:
    // Works on context.tBlankTypes. A database error on OK keeps the dialog open and goes to
    // the application's handler without moving the focus.
    TfBlankTypes(const DeclarationContext& context, QWidget* owner);
    ~TfBlankTypes() override;

    void PrepareAdd();
    void PrepareEdit();

    Ui::TfBlankTypes* ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::TfBlankTypes> m_ui;
    int m_nameHook = 0;
};

} // namespace orv::accounting
