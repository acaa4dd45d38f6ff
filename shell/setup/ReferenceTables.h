#pragma once
// The small reference tables that the settings dialog lets the user edit, in the order of its
// list, and how the grid titles their columns.

#include <QList>
#include <QString>
#include <QStringList>

namespace orv::setup {

struct SpravTable {
    QString caption;   // the text in the list
    QString table;     // the table; empty for the card codes, which the data module holds
    QString keyFields; // the fields that identify a row
};

// Choice 4, "Тип груза": the data module's card-code list.
inline constexpr int kCardCodesChoice = 4;

const QList<SpravTable>& spravTables();

struct SpravColumn {
    QString field;
    QString title;  // empty: the field's own label
    int width = -1; // -1: the grid's default
};

// The grid's columns for a choice over a dataset whose fields are `fields` in order: one column
// per field, then titled, moved and removed as the choice wants. Columns the dataset lacks are
// left out.
QList<SpravColumn> spravColumns(int choice, const QStringList& fields);

} // namespace orv::setup
