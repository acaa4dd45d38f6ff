#pragma once
// The small text routines of the printed invoice and of the acceptance act: reading the totals'
// display texts back, splitting an amount text into roubles and kopecks, the customer's job
// title and name, and the act's file name.

#include "platform/core/Decimal.h"

#include <QDate>
#include <QString>

namespace orv::accounting::invoices {

// S without blanks (character 32) and no-break spaces (character 160).
QString StripBlanks(const QString& s);
// Every character of S that is not a digit 0-9 becomes the decimal separator, then the text is
// read as a number. Throws orv::NumberConversionError when that is no number (two separators,
// no digits, an empty text).
Decimal StrToFloatAnySeparator(const QString& s);

// The text before the first "." (or, when there is none, before the first ","); T itself when
// neither occurs; "00" for an empty T.
QString AmountWholePart(const QString& t);
// The two characters after the first "." (or ","); "00" when neither occurs.
QString AmountKopecks(const QString& t);
// Scanning from the second character, the first Cyrillic capital letter ends the job title:
// the text before it; empty when there is none or T is shorter than 2.
QString TitleBeforeName(const QString& t);
// From that capital letter to the end; T itself when there is none.
QString NameFromTitle(const QString& t);
// The text after the first Marker; T when Marker does not occur.
QString TextAfter(const QString& t, const QString& marker);
// S with only the first occurrence of `what` replaced.
QString ReplaceFirst(const QString& s, const QString& what, const QString& by);
// The longest name of one file the file systems take, in bytes of its UTF-8 form.
constexpr int MaxFileNameBytes = 255;
// S as one plain file name: every "\", "/", "*", "?", ":" and control character (line breaks
// among them) replaced by "_", and a leading "-" too, so the name never leaves its folder nor
// reads as an option; then cut, at a character's end, to at most `maxBytes` bytes of UTF-8.
QString SafeFileName(const QString& s, int maxBytes = MaxFileNameBytes);

// The heading label of both blanks: "Счет №" for BF\Zagolovok 1, otherwise "СЧЕТ-ФАКТУРА №".
QString InvoiceHeading(int zagolovok);

} // namespace orv::accounting::invoices
