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

    // Asked on OK when a new organisation, or one whose ИНН was cleared, has none.
    static QString noInnQuestion();

protected:
    void afterCancel() override;
    // ИНН: 10 digits for an organisation, 12 for a sole trader; none only after a question.
    // Checked for a new organisation and when the ИНН was changed, so an organisation stored
    // earlier with another ИНН can still be edited otherwise.
    bool checkInput() override;

private:
    std::unique_ptr<Ui::TfOrganiz> m_ui;
    QString m_innAtStart;
    bool m_adding = false;
};

} // namespace orv::accounting
