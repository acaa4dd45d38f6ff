#pragma once
// Default field values of new contracts, accounting cards and declarations, kept in the
// settings section FieldsDefaults as values named "<TABLE>.<FIELD>" whose text is the default.

#include <QString>
#include <QStringList>

namespace orv {
class SettingsIni;
}
namespace orv::data {
class Dataset;
}

namespace orv::accounting {

// Applies the lines ("name=text", in the store's order) to the row being inserted or edited.
// Each line is cut into words at "." and "=" (a run of them is one separator): the table word,
// the field name, the value. Lines whose table word equals `tableWord` exactly (case included)
// set that field from the text; a line that fails (no such field, a text the field cannot take)
// is skipped. A later line for the same field wins. Returns the number of fields set.
int ApplyFieldsDefaults(orv::data::Dataset& dataset, const QStringList& lines, const QString& tableWord);
// The program's own field defaults (DOGOVOR.STATE "02": a contract made by hand is in force)
// that the store does not hold, as lines; a value the user keeps in the store replaces the
// program's.
QStringList ProgramFieldsDefaults(const orv::SettingsIni& settings);
// The same with the program's defaults and then the whole section read from the store.
int ApplyFieldsDefaults(orv::data::Dataset& dataset, const orv::SettingsIni& settings,
                        const QString& tableWord);

} // namespace orv::accounting
