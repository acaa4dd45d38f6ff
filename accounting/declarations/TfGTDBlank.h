#pragma once
// "Используемые бланки": moves blanks between the free stock (of the kind chosen above the
// list) and the current declaration. Both lists allow several rows to be marked; "Переместить"
// frees the marked used blanks and gives the marked free ones to the declaration, in one
// transaction. Every move is committed at once: OK and Cancel only close.

#include "accounting/declarations/BlankOperations.h"
#include "accounting/declarations/DeclarationContext.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfGTDBlank;
}
class QTableView;
namespace orv::data {
class TableModel;
}

namespace orv::accounting {

class TfGTDBlank : public QDialog {
    Q_OBJECT
public:
    // Free blanks: context.records.lists.qGTDBlanksCand (following the kind table); used ones:
    // qGTDBlanksSost (following qGTD, the declaration they go to).
    TfGTDBlank(const DeclarationContext& context, QWidget* owner);
    ~TfGTDBlank() override;

    // "Переместить".
    void bMoveClick();
    // The marked rows, in the order they were marked.
    QList<BlankKey> selectedCand() const;
    QList<BlankKey> selectedSost() const;

    Ui::TfGTDBlank* ui() const { return m_ui.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpGrid(QTableView* view, orv::data::TableModel* model);
    QList<BlankKey> selected(const QTableView* view, const orv::data::Dataset* ds) const;
    void fillKinds();

    DeclarationContext m_context;
    std::unique_ptr<Ui::TfGTDBlank> m_ui;
    orv::data::TableModel* m_candModel = nullptr;
    orv::data::TableModel* m_sostModel = nullptr;
};

} // namespace orv::accounting
