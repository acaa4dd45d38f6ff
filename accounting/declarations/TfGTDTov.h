#pragma once
// "Товар по ГТД": one goods line of the current declaration, its number typed by the user,
// with the payment amounts and, for four of them, the conditional ("Условно") part.

#include "accounting/RecordDialog.h"
#include "accounting/declarations/DeclarationContext.h"

#include <memory>

namespace Ui {
class TfGTDTov;
}
namespace orv::data {
class MemoryDataset;
}

namespace orv::accounting {

class TfGTDTov : public RecordDialog {
    Q_OBJECT
public:
    // Works on context.records.lists.qGTDTov; a new line belongs to the current declaration
    // of qGetGTD.
    TfGTDTov(const DeclarationContext& context, QWidget* owner);
    ~TfGTDTov() override;

    void PrepareAdd();
    void PrepareEdit();

    // OK: the OK button takes the focus (the editor being left writes its text), then posts.
    void bOKClick();

    // The transport kinds offered, each with its explanation.
    static const QList<QPair<QString, QString>>& transportKinds();

    Ui::TfGTDTov* ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::TfGTDTov> m_ui;
    std::unique_ptr<orv::data::MemoryDataset> m_transport;
};

} // namespace orv::accounting
