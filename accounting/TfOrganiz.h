#pragma once
// The organisation dialog: one row of the organisation list (V_ORGANIZ) added or changed.

#include "accounting/RecordDialog.h"

#include <memory>

namespace Ui {
class TfOrganiz;
}

namespace orv::accounting {

class TfOrganiz : public RecordDialog {
    Q_OBJECT
public:
    // Works on context.lists.qOrganiz.
    TfOrganiz(const RecordContext& context, QWidget* owner);
    ~TfOrganiz() override;

    void PrepareAdd();
    void PrepareEdit();

    Ui::TfOrganiz* ui() const { return m_ui.get(); }

protected:
    void afterCancel() override;

private:
    std::unique_ptr<Ui::TfOrganiz> m_ui;
};

} // namespace orv::accounting
