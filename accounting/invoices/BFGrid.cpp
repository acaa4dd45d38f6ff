#include "accounting/invoices/BFGrid.h"

#include <QKeyEvent>

namespace orv::accounting::invoices {

QItemSelectionModel::SelectionFlags BFGrid::selectionCommand(const QModelIndex& index,
                                                             const QEvent* event) const {
    // The current row follows the dataset (a reopen, a locate) without marking anything.
    if (!event) return QItemSelectionModel::NoUpdate;
    if (event->type() == QEvent::KeyPress &&
        !(static_cast<const QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier))
        return QItemSelectionModel::NoUpdate;
    return QTableView::selectionCommand(index, event);
}

} // namespace orv::accounting::invoices
