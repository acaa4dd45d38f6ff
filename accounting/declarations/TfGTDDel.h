#pragma once
// "Пакетное удаление ГТД": deletes every declaration that meets the chosen condition (of the
// current organisation, dated within a period, or numbered with a given beginning) in one
// transaction, after the user's confirmation.

#include "accounting/declarations/BlankOperations.h"
#include "accounting/declarations/DeclarationContext.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfGTDDel;
}
class QButtonGroup;

namespace orv::accounting {

class TfGTDDel : public QDialog {
    Q_OBJECT
public:
    TfGTDDel(const DeclarationContext& context, QWidget* owner);
    ~TfGTDDel() override;

    // The question asked on OK.
    static QString confirmationText();
    // The question with how many declarations of which organisations go (as GTDDeleteCounts
    // gives them).
    static QString confirmationText(const QList<QPair<QString, int>>& counts);
    // The current organisation's name; empty when there is none.
    QString organizName() const;

    // OK: tells the clerk when no declaration meets the condition (the dialog stays open);
    // otherwise asks, naming how many declarations of whom go; Cancel closes without deleting. Otherwise the
    // declarations go, the declaration list is reopened and the dialog closes with OK. An error rolls the
    // deletion back, keeps the dialog open and is passed on.
    void bOKClick();
    // What the dialog's boxes ask for.
    GTDDeleteArgs args() const;

    Ui::TfGTDDel* ui() const { return m_ui.get(); }

private:
    DeclarationContext m_context;
    std::unique_ptr<Ui::TfGTDDel> m_ui;
    QButtonGroup* m_group = nullptr;
};

} // namespace orv::accounting
