#pragma once
// Equality of two values of a field, both already in the field's type (what Field::convert
// gives) and neither null: Field::sameValue after its conversions, and a search that converts
// the value it looks for once rather than at every row.

#include "platform/data/Field.h"

#include <QVariant>

namespace orv::data {

bool sameConvertedValues(FieldType type, const QVariant& a, const QVariant& b, bool ignoreCase);

} // namespace orv::data
