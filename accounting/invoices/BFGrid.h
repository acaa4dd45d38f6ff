#pragma once
// The lists of the invoice dialog: rows are marked by the user (click, Ctrl and Shift clicks,
// Shift with the arrows, the space key through the dialog), never by the current row moving,
// so what "Переместить" moves is only what the user marked.

#include <QTableView>

namespace orv::accounting::invoices {

class BFGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
};

} // namespace orv::accounting::invoices
