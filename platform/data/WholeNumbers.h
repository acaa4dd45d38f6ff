#pragma once
// What is wrong with a number given to a whole-number field.

#include <QString>
#include <QVariant>

namespace orv::data {

class Field;

// For a whole-number field: what is wrong with a value that is a number but not one the column
// holds (a fraction, or outside the column's range), said of the field `caption`; empty when
// the value fits, when it is no number at all, or when the field is not a whole-number one.
QString wholeNumberProblem(const Field& field, const QVariant& v, const QString& caption);

} // namespace orv::data
