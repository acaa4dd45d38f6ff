/*
 * Turns report values into display text. formatValue picks a formatter by the value's type.
 * formatNumber splits the format at unquoted semicolons and picks the zero, negative or first
 * section. applySection finds the run of digit placeholders, rounds the absolute value to the
 * section's decimals and pads or trims its digits. It then groups thousands and wraps the number
 * in the section's literal text. formatDateTime walks the format left to right and expands each
 * run of a letter into a date or time part.
 */
#include "platform/report/DisplayFormat.h"

#include <QStringList>

namespace orv::report::DisplayFormat {

namespace {

// Splits a numeric format into its sections, leaving separators inside quotes alone.
QStringList sections(const QString& format) {
    // A semicolon inside single or double quotes stays in the section, and an unclosed quote keeps
    // the rest of the format in the current section. For example, "0.00;(0.00)" gives two
    // sections, and an empty format gives one empty section.
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            cur += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// Puts a separator before each digit that has a multiple of three digits left after it, so
// "1234567" becomes "1 234 567" with no-break spaces.
QString groupThousands(const QString& digits) {
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ThousandSeparator;
        out += digits[i];
    }
    return out;
}

// Formats the absolute value of `v` by one section (without sign handling).
QString applySection(const Decimal& absValue, const QString& section) {
    // Locate the digit placeholders: text before, the number pattern, text after.
    int first = -1, last = -1;
    // Only 0, #, . and , outside quotes count as placeholders. Everything before the first one and
    // after the last one is treated as literal text around the number.
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        if (c == u'0' || c == u'#' || c == u'.' || c == u',') {
            if (first < 0) first = i;
            last = i;
        }
    }
    // Drops the quote marks and keeps what they enclose. An unclosed quote runs to the end of the
    // text.
    auto literal = [](const QString& s) {
        QString out;
        QChar q;
        for (QChar c : s) {
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    out += c;
                continue;
            }
            if (c == u'"' || c == u'\'') {
                q = c;
                continue;
            }
            out += c;
        }
        return out;
    };
    // A section with no placeholders prints only its literal text, whatever the value.
    if (first < 0) return literal(section);
    const QString pattern = section.mid(first, last - first + 1);
    const int dot = int(pattern.indexOf(u'.'));
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    const bool thousands = intPart.contains(u',');
    // Example: "#,0.0#" has the integer part "#,0" (grouped, at least 1 digit) and the fraction
    // "0#" (at least 1, at most 2 decimals).
    const int minInt = int(intPart.count(u'0'));
    const int minFrac = int(fracPart.count(u'0'));
    const int maxFrac = minFrac + int(fracPart.count(u'#'));

    // Rounds to the maximum decimals, then trims trailing zeros down to the minimum. With
    // "#,0.0#", 1234.567 prints "1 234,57" and 1234.5 prints "1 234,5".
    const Decimal r = absValue.rescaled(std::max(maxFrac, 0));
    QString digits = r.toString(QLatin1Char('.'));
    QString whole = digits, frac;
    if (const int p = int(digits.indexOf(u'.')); p >= 0) {
        whole = digits.left(p);
        frac = digits.mid(p + 1);
    }
    // With no required integer digit, as in "#.00", 0.5 prints ",50" rather than "0,50".
    if (whole == u"0" && minInt == 0) whole.clear();
    while (whole.size() < minInt)
        whole.prepend(u'0');
    while (frac.size() > minFrac && frac.endsWith(u'0'))
        frac.chop(1);
    if (thousands) whole = groupThousands(whole);
    QString number = whole;
    if (!frac.isEmpty()) number += DecimalSeparator + frac;
    return literal(section.left(first)) + number + literal(section.mid(last + 1));
}

} // namespace

QString formatNumber(const Decimal& value, const QString& format) {
    const QStringList parts = sections(format);
    // The zero test comes first and looks at the unrounded value, so 0.001 with "0.00;;-" uses the
    // first section. Empty zero or negative sections fall back to the first section. The negative
    // section gets the absolute value, so its own text must carry any sign.
    if (value.isZero() && parts.size() >= 3 && !parts[2].isEmpty()) return applySection(value, parts[2]);
    if (value.isNegative() && parts.size() >= 2 && !parts[1].isEmpty())
        return applySection(value.abs(), parts[1]);
    const QString text = applySection(value.abs(), parts[0]);
    // A negative value that rounds to zero prints without its sign.
    bool nonZeroDigit = false;
    // Example: -0.004 with "0.00" formats as "0,00" and stays unsigned.
    for (QChar c : text)
        if (c.isDigit() && c != u'0') nonZeroDigit = true;
    return value.isNegative() && nonZeroDigit ? u'-' + text : text;
}

QString formatDateTime(const QDateTime& value, const QString& format) {
    QString out;
    const QDate d = value.date();
    const QTime t = value.time();
    int i = 0;
    // Counts how many letters from position i match c, ignoring case. It reads i by reference, so
    // it always starts at the current position.
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < format.size() && format[i + n].toLower() == c)
            ++n;
        return n;
    };
    while (i < format.size()) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        // Quoted text is copied without its quotes, and an unclosed quote copies the rest of the
        // format.
        if (c == u'"' || c == u'\'') {
            const int end = int(format.indexOf(c, i + 1));
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? int(format.size()) : end + 1;
            continue;
        }
        int n = 0;
        if (lc == u'd') {
            n = run(u'd');
            out += n >= 2 ? QString::asprintf("%02d", d.day()) : QString::number(d.day());
        } else if (lc == u'm') {
            n = run(u'm');
            out += n >= 2 ? QString::asprintf("%02d", d.month()) : QString::number(d.month());
        } else if (lc == u'y') {
            n = run(u'y');
            // One or two y's print the year modulo 100 with two digits (a year ending in 07 gives
            // "07"), and three or more print four digits.
            out += n >= 3 ? QString::asprintf("%04d", d.year()) : QString::asprintf("%02d", d.year() % 100);
        } else if (lc == u'h') {
            n = run(u'h');
            out += n >= 2 ? QString::asprintf("%02d", t.hour()) : QString::number(t.hour());
        } else if (lc == u'n') {
            n = run(u'n');
            out += n >= 2 ? QString::asprintf("%02d", t.minute()) : QString::number(t.minute());
        } else if (lc == u's') {
            n = run(u's');
            out += n >= 2 ? QString::asprintf("%02d", t.second()) : QString::number(t.second());
        } else if (c == u'/') {
            n = 1;
            out += DateSeparator;
        } else {
            n = 1;
            out += c;
        }
        i += n;
    }
    return out;
}

// Dates and date-times take the format before numbers do. A number without a decimal form, or any
// other kind of value, falls back to plain text and ignores the format.
QString formatValue(const ReportValue& value, const QString& format) {
    if (value.isNull()) return {};
    if (format.isEmpty()) return value.plainText();
    if (value.isDate() || value.isDateTime()) return formatDateTime(value.toDateTime(), format);
    if (value.isNumber())
        if (auto d = value.toDecimal()) return formatNumber(*d, format);
    return value.plainText();
}

} // namespace orv::report::DisplayFormat
