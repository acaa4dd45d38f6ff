#pragma once
// Small routines over datasets that many windows share.

#include "platform/data/Dataset.h"
#include "platform/data/Query.h"

#include <QStringList>

namespace orv::data {

// True for a null field, an empty text, or an integer or numeric field equal to 0.
bool FieldIsEmpty(const Field& field);

// When the macro's text differs from `value`, sets it and reopens the query (closed and opened
// with its controls disabled); an equal value does nothing. A value outside the macro's
// registered texts is refused (DataError MacroRefused).
void SetMacroValue(Query& query, const QString& macroName, const QString& value);

// Closes the query and replaces its statement with the one given; does not open it.
void SetQuerySQL(Query& query, const QString& sql);

// Puts the current row into edit unless it is already being edited or inserted, clears every
// field whose name is not in `keep` (names compared without regard to case), and posts only
// when it started the edit itself.
void ClearFieldsExcept(Dataset& dataset, const QStringList& keep);

// Appends a row to `target` unless it is being edited or inserted, copies every field of
// `source`'s current row that `target` has under the same name, and posts `target`.
// Values are copied by type (exact decimals stay exact, timestamps keep their time).
void CopyRecordByName(const Dataset& source, Dataset& target);

} // namespace orv::data
