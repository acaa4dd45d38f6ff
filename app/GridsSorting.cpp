/*
 * Lets a grid's column titles sort its data through the query's ORDERFIELD macro. This only works
 * when the grid's model is a TableModel whose dataset is a Query with that macro. A title click
 * sets the macro to the field, or to the field plus " DESC" when it was already sorted ascending
 * by that field. GridsGetBtnParams then reads the macro back to show the header's sort indicator.
 */
#include "app/GridsSorting.h"

#include "app/AppException.h"
#include "platform/data/DatasetRoutines.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"

#include <QHeaderView>
#include <QTableView>

namespace orv::app {

namespace {
const QString kOrderField = QStringLiteral("ORDERFIELD");
const QString kDesc = QStringLiteral(" DESC");

orv::data::TableModel* tableModel(QTableView* grid) {
    return grid ? qobject_cast<orv::data::TableModel*>(grid->model()) : nullptr;
}

orv::data::Query* sortQuery(orv::data::TableModel* model) {
    if (!model) return nullptr;
    auto* q = qobject_cast<orv::data::Query*>(model->dataset());
    return q && q->hasMacro(kOrderField) ? q : nullptr;
}
} // namespace

QString nextOrderField(const QString& current, const QString& field) {
    // Click NAME while "NAME": gives "NAME DESC"; while "NAME DESC" or another field: gives
    // "NAME".
    return current.trimmed().compare(field, Qt::CaseInsensitive) == 0 ? field + kDesc : field;
}

SortMarker sortMarker(const QString& orderField, const QString& field, bool datasetOpen) {
    if (!datasetOpen || field.isEmpty()) return SortMarker::None;
    const QString text = orderField.trimmed();
    // Down means ascending; GridsGetBtnParams shows it as Qt::AscendingOrder.
    if (text.compare(field, Qt::CaseInsensitive) == 0) return SortMarker::Down;
    if (text.compare(field + kDesc, Qt::CaseInsensitive) == 0) return SortMarker::Up;
    return SortMarker::None;
}

bool titleSortable(const orv::data::Field* field) {
    return field && field->kind() == orv::data::FieldKind::Data &&
           field->type() != orv::data::FieldType::Blob && field->type() != orv::data::FieldType::Memo;
}

void GridsTitleBtnClick(QTableView* grid, int column) {
    orv::data::TableModel* model = tableModel(grid);
    orv::data::Query* q = sortQuery(model);
    if (!q) return;
    const orv::data::Field* field = model->fieldAt(column);
    if (!titleSortable(field)) return;
    const QString text = nextOrderField(q->macro(kOrderField), field->name());
    // A field the macro does not accept yet is added to its allowed sort fields before the value
    // is set.
    if (!q->macroAllows(kOrderField, text)) q->allowSortFields(kOrderField, {field->name()});
    orv::data::SetMacroValue(*q, kOrderField, text);
}

void GridsGetBtnParams(QTableView* grid) {
    orv::data::TableModel* model = tableModel(grid);
    if (!model) return;
    QHeaderView* header = grid->horizontalHeader();
    orv::data::Query* q = sortQuery(model);
    if (q) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const orv::data::Field* f = model->fieldAt(c);
            const SortMarker m = sortMarker(q->macro(kOrderField), f ? f->name() : QString(), q->isActive());
            // Only the first column whose field matches the macro gets the indicator.
            if (m != SortMarker::None) {
                header->setSortIndicatorShown(true);
                header->setSortIndicator(c, m == SortMarker::Down ? Qt::AscendingOrder : Qt::DescendingOrder);
                return;
            }
        }
    }
    // Reached as well when there is no sortable query, so no stale indicator stays.
    header->setSortIndicatorShown(false);
}

void installTitleSorting(QTableView* grid) {
    // The property marks installed grids so a second call does not connect the handlers twice.
    if (!grid || grid->property("orvTitleSorting").toBool()) return;
    grid->setProperty("orvTitleSorting", true);
    // The view's own sorting stays off; the order lives only in the macro.
    grid->setSortingEnabled(false);
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    QObject::connect(header, &QHeaderView::sectionClicked, grid, guarded(grid, [grid](int logical) {
                         GridsTitleBtnClick(grid, logical);
                         GridsGetBtnParams(grid);
                     }));
    auto refresh = [grid] { GridsGetBtnParams(grid); };
    // The refresh handlers are connected only if the grid already has a TableModel at install
    // time.
    if (orv::data::TableModel* model = tableModel(grid)) {
        QObject::connect(model, &QAbstractItemModel::modelReset, grid, refresh);
        QObject::connect(model, &QAbstractItemModel::headerDataChanged, grid, refresh);
    }
    GridsGetBtnParams(grid);
}

} // namespace orv::app
