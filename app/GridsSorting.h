#pragma once
// Sorting a browsing grid by a click on a column title: the grid's query is reopened with its
// ORDERFIELD macro set to the column's field, ascending first, descending on the next click.

#include <QString>

class QTableView;

namespace orv::data {
class Field;
class Query;
} // namespace orv::data

namespace orv::app {

// ORDERFIELD after a click on the title of `field`: the field when the current text differs
// from it (compared without regard to case), the field + " DESC" when it equals it.
QString nextOrderField(const QString& current, const QString& field);

enum class SortMarker { None, Down, Up };
// "down" when ORDERFIELD is the field, "up" when it is the field + " DESC"; only while the
// dataset is open.
SortMarker sortMarker(const QString& orderField, const QString& field, bool datasetOpen);

// Whether a title can sort: a data field that is not a blob.
bool titleSortable(const orv::data::Field* field);

// Puts the title sorting on a grid whose model is a table model over a query with ORDERFIELD:
// every sortable field becomes an allowed sort text, a title click sorts, and the marker
// follows the query. Grids of other windows (pickers, browsers) use it too.
void installTitleSorting(QTableView* grid);
// A click on the title of column `column` of the grid (the sort rule above).
void GridsTitleBtnClick(QTableView* grid, int column);
// Shows the marker of the grid's sort column.
void GridsGetBtnParams(QTableView* grid);

} // namespace orv::app
