#pragma once
// How a typed text is read, the same on every machine whatever its locale: a plain number with
// a decimal point or comma ("12.5", "-3", "12,5") becomes a number, a date in the Russian short
// form ("15.01.2024", "15.01.24") a date; everything else stays a text (formulas, starting
// with "=", are for the caller).

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace orv::office {

std::optional<double> typedNumber(const QString& input);
std::optional<QDate> typedDate(const QString& input);
// The value a typed text gives a cell of the general format, for writing in blocks: a number
// (double), a date (QDate), an invalid QVariant for an empty text, else the text itself (a text
// starting with "=" stays a text, never a formula).
QVariant typedValue(const QString& input);

} // namespace orv::office
