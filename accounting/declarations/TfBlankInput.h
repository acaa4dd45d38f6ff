#pragma once
// "Поступление бланков": receives a numbered range of blanks of one kind into stock, or writes
// such a range off on a date, through ADD_DROP_BLANKS in one transaction; it also adds, edits
// and deletes the kinds of blanks. The chosen kind is the current row of the kind table.

#include "accounting/declarations/DeclarationContext.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfBlankInput;
}
class QLineEdit;

namespace orv::accounting {

class TfBlankInput : public QDialog {
    Q_OBJECT
public:
    TfBlankInput(const DeclarationContext& context, QWidget* owner);
    ~TfBlankInput() override;

    // The kind buttons: add, edit (adds on an empty table), delete (nothing on an empty
    // table; asks ConfirmAction).
    void bAddTypeClick();
    void bEditTypeClick();
    void bDelTypeClick();
    // OK: nothing while either number is empty; otherwise the range is received or written
    // off and the dialog closes with OK. A database error keeps it open and is passed on.
    void bOKClick();
    // Closing without OK asks ConfirmAction once something was typed (a number, or the write-off
    // checked); a refusal keeps the dialog open.
    void reject() override;
    bool hasInput() const;

    Ui::TfBlankInput* ui() const { return m_ui.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillKinds();
    bool runKindDialog(bool add);
    void reopenKinds();

    DeclarationContext m_context;
    std::unique_ptr<Ui::TfBlankInput> m_ui;
};

} // namespace orv::accounting
