#pragma once
// Column widths of a grid: each column as wide as its shown rows, the displayed form of its
// field (a whole date, a declaration number, an ИНН, an amount) and its title, and the last
// column taking up what is left of the grid's width.
class QFontMetrics;
class QHeaderView;
class QTableView;

namespace orv::data {

class Field;

// The width a column needs for a value of its field's displayed form; long texts (names,
// addresses) up to 24 characters; 0 without a field.
int formatColumnWidth(const QFontMetrics& fm, const Field* field);

// The width a header section needs for its whole title in bold (the header bolds the title of
// the current row's columns) beside the sort mark.
int headerColumnWidth(const QHeaderView* header, int section);

// Sizes every column to its rows, its field's displayed form and its title, within 40 to 320
// pixels, and lets the last column fill the rest of the grid.
void fitColumns(QTableView* grid);

// Widens the grid's window so that every column shows whole at its needed width, as far as the
// screen allows; a window that would then reach past the screen's right edge moves left.
void widenToColumns(QTableView* grid);

} // namespace orv::data
