/*
 * Text helpers for the invoice and the act: removing blanks, reading a number whatever its
 * separator, splitting an amount text into its whole part and kopecks, splitting a job title from
 * the name after it, replacing one occurrence and making a text usable as one file name.
 */
#include "accounting/invoices/InvoiceTexts.h"

#include "app/helpers/NumberParsing.h"
#include "app/helpers/StringHelpers.h"

#include <QRegularExpression>

namespace orv::accounting::invoices {

QString StripBlanks(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s)
        if (c.unicode() != 32 && c.unicode() != 160) out.append(c);
    return out;
}

Decimal StrToFloatAnySeparator(const QString& s) {
    QString t = s;
    // Blanks become separators too, so "1 234,50" turns into "1.234.50" and throws; such texts go
    // through StripBlanks first.
    for (QChar& c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) c = QLatin1Char('.');
    const auto d = Decimal::tryParse(t);
    // The digit check rejects a text made only of separators, such as "." from "-", whatever
    // tryParse makes of it.
    if (!d || !t.contains(QRegularExpression(QStringLiteral("[0-9]")))) throw orv::NumberConversionError(s);
    return *d;
}

namespace {

// A "." wins over an earlier ",": for "1,234.50" the separator is the ".", so the whole part is
// "1,234".
qsizetype amountSeparator(const QString& t) {
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    return dot >= 0 ? dot : t.indexOf(QLatin1Char(','));
}

// A capital letter of the Cyrillic alphabet (А..Я and Ё).
bool cyrillicCapital(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0410 && u <= 0x042F) || u == 0x0401;
}

// The scan starts at index 1 so that the title's own capital is not taken for the name: in
// "Директор Иванов И.И." the first capital after it is "И" of "Иванов", giving the title "Директор
// " and the name "Иванов И.И.".
qsizetype nameStart(const QString& t) {
    if (t.size() < 2) return -1;
    for (qsizetype i = 1; i < t.size(); ++i)
        if (cyrillicCapital(t.at(i))) return i;
    return -1;
}

} // namespace

QString AmountWholePart(const QString& t) {
    if (t.isEmpty()) return QStringLiteral("00");
    const qsizetype p = amountSeparator(t);
    return p < 0 ? t : t.left(p);
}

QString AmountKopecks(const QString& t) {
    const qsizetype p = amountSeparator(t);
    // The kopecks are not padded: "12.5" gives "5", "12" gives "00".
    return p < 0 ? QStringLiteral("00") : t.mid(p + 1, 2);
}

QString TitleBeforeName(const QString& t) {
    const qsizetype p = nameStart(t);
    return p < 0 ? QString() : t.left(p);
}

QString NameFromTitle(const QString& t) {
    const qsizetype p = nameStart(t);
    return p < 0 ? t : t.mid(p);
}

QString TextAfter(const QString& t, const QString& marker) {
    const qsizetype p = t.indexOf(marker);
    return p < 0 ? t : t.mid(p + marker.size());
}

QString ReplaceFirst(const QString& s, const QString& what, const QString& by) {
    const qsizetype p = s.indexOf(what);
    // An empty `what` is found at 0 by indexOf, so it is tested here and S comes back unchanged.
    if (p < 0 || what.isEmpty()) return s;
    QString out = s;
    out.replace(p, what.size(), by);
    return out;
}

QString SafeFileName(const QString& s, int maxBytes) {
    QString out;
    out.reserve(s.size());
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        QString c(s[i]);
        // A character beyond the basic plane is a surrogate pair: it is kept or cut whole.
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) c += s[++i];
        // Only the first unit is tested, so a surrogate pair never counts as a control character
        // and passes as it is.
        const char16_t u = c[0].unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029 ||
            c == QLatin1String("\\") || c == QLatin1String("/") || c == QLatin1String("*") ||
            c == QLatin1String("?") || c == QLatin1String(":") || (out.isEmpty() && c == QLatin1String("-")))
            c = QStringLiteral("_");
        // The bytes are counted before the character is added, so the one that would overflow is
        // dropped with all after it: with maxBytes 3, "аб" gives "а" (2 bytes), since "б" would
        // make 4.
        bytes += c.toUtf8().size();
        if (bytes > maxBytes) break;
        out += c;
    }
    return out;
}

QString InvoiceHeading(int zagolovok) {
    return zagolovok == 1 ? QStringLiteral("Счет №") : QStringLiteral("СЧЕТ-ФАКТУРА №");
}

} // namespace orv::accounting::invoices
