#pragma once
// Lenient reading of numbers from the texts of outside tables.

#include "platform/core/Decimal.h"

#include <QString>
#include <stdexcept>

namespace orv {

// The number conversion error: the text is still not a number after its clean-up.
class NumberConversionError : public std::runtime_error {
public:
    explicit NumberConversionError(const QString& text);
    QString text() const { return m_text; }

private:
    QString m_text;
};

// When the trimmed text begins with a digit, a minus sign or the decimal separator: the trimmed
// text cut before its first character that is none of those; else the empty text.
QString LeadingNumberStr(const QString& s, QChar decimalSeparator);

// The number of LeadingNumberStr(s), 0 when that text is empty. A lone minus sign, a minus sign
// between digits or two separators throw NumberConversionError.
Decimal LeadingFloat(const QString& s, QChar decimalSeparator);
Decimal ParseFloat(const QString& s, QChar decimalSeparator);

// The trimmed text with a leading sign kept, blanks between digits read as thousands separators
// and every other character that is not a digit read as the decimal separator: "12,5", "12.5",
// "-5", "1 234". Throws NumberConversionError for an empty text, a text without digits and a text
// with two decimal separators.
Decimal StrToFloatLenient(const QString& s);

} // namespace orv
