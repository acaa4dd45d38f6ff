#pragma once
// How the data module's datasets show in grids: the column title of each field, its display
// format (money "#,0.00", dates "dd.MM.yyyy") and whether a grid shows it at all. Surrogate
// keys a clerk never reads are hidden; document numbers (declaration, card) stay visible.
// Sorting, the layout memory and the dBASE export go by field names, which stay as they are.

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class QObject;

namespace orv::data {
class Dataset;
}

namespace orv::dm {

struct FieldLabel {
    QString field;
    QString title;
    QString format; // empty: the field's own display
    bool visible = true;
    // The text a code shows as ("Брокер" for a payer 0); null: the value or the format.
    std::function<QString(const QVariant&)> codeText;
};

// The table of a dataset of the module, by its object name ("qOrganiz"); empty for a dataset
// without one.
QList<FieldLabel> FieldLabelsOf(const QString& datasetName);

// The title of a column in any of the module's tables (the first table by name that has it),
// names compared without regard to case; empty when no table names it.
QString ColumnTitleOf(const QString& column);

// The title of a key column of a table that no grid of the module shows but a clerk types keys
// into (the rates, the reference tables, the blanks); empty for any other.
QString KeyColumnTitleOf(const QString& table, const QString& column);

// Gives the fields of `ds` named in `labels` their title, format and visibility; fields the
// table does not name and names the dataset lacks are left alone.
void ApplyFieldLabels(orv::data::Dataset& ds, const QList<FieldLabel>& labels);

// For every dataset among the module's direct children that has a table: applies it now (to
// the fields declared before opening) and again after each open (to the columns the open
// brings), so that grids bound to the dataset get the titles when they rebuild.
void AttachFieldLabels(QObject& module);

} // namespace orv::dm
