/*
 * Reads numbers from loosely written text. LeadingFloat takes the number-like head of the text and
 * turns its separator into '.'. StrToFloatLenient builds its own digits-and-point text instead.
 * Both pass the result to convert, which checks the shape and parses it with Decimal::tryParse.
 * Every error names the original text, not the cleaned one.
 */
#include "app/helpers/NumberParsing.h"

namespace orv {
namespace {

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isBlank(QChar c) {
    // Ordinary space, no-break space (U+00A0), narrow no-break space (U+202F) and tab.
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QLatin1Char('\t');
}

// "-123.45", "5.", ".5": an optional minus, digits with at most one '.', at least one digit.
Decimal convert(const QString& original, const QString& plain) {
    qsizetype i = 0;
    // Only a leading minus is allowed; any later one fails as a character that is neither a digit
    // nor a point.
    if (plain.startsWith(QLatin1Char('-'))) i = 1;
    bool digit = false, point = false;
    for (; i < plain.size(); ++i) {
        const QChar c = plain[i];
        if (isAsciiDigit(c))
            digit = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            throw NumberConversionError(original);
    }
    if (!digit) throw NumberConversionError(original);
    const auto value = Decimal::tryParse(plain);
    // Text of the right shape can still be refused by Decimal::tryParse, and that failure is
    // reported the same way.
    if (!value) throw NumberConversionError(original);
    return *value;
}

} // namespace

NumberConversionError::NumberConversionError(const QString& text)
    : std::runtime_error(("'" + text + "' is not a valid floating point value").toStdString()), m_text(text) {
}

QString LeadingNumberStr(const QString& s, QChar decimalSeparator) {
    const QString t = s.trimmed();
    auto inSet = [&](QChar c) { return isAsciiDigit(c) || c == QLatin1Char('-') || c == decimalSeparator; };
    if (t.isEmpty() || !inSet(t[0])) return QString();
    qsizetype end = 0;
    while (end < t.size() && inSet(t[end]))
        ++end;
    return t.left(end);
}

Decimal LeadingFloat(const QString& s, QChar decimalSeparator) {
    QString n = LeadingNumberStr(s, decimalSeparator);
    if (n.isEmpty()) return Decimal();
    if (decimalSeparator != QLatin1Char('.')) {
        if (n.contains(QLatin1Char('.'))) throw NumberConversionError(s);
        n.replace(decimalSeparator, QLatin1Char('.'));
    }
    return convert(s, n);
}

Decimal ParseFloat(const QString& s, QChar decimalSeparator) {
    return LeadingFloat(s, decimalSeparator);
}

Decimal StrToFloatLenient(const QString& s) {
    const QString t = s.trimmed();
    QString plain;
    qsizetype i = 0;
    // A leading '+' is dropped and a '-' kept; a sign anywhere else becomes a decimal point.
    if (!t.isEmpty() && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'))) {
        if (t[0] == QLatin1Char('-')) plain += QLatin1Char('-');
        i = 1;
    }
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (isAsciiDigit(c))
            plain += c;
        else if (isBlank(c))
            continue; // thousands separator
        else
            plain += QLatin1Char('.');
    }
    return convert(s, plain);
}

} // namespace orv
