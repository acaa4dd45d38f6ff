/*
 * Reads a manifest file. The bytes are cut at Ctrl-Z and split into cp1251-decoded lines, card
 * lines are picked out and cut into fixed 1-based columns, and amount and whole-number texts are
 * converted under the file's own rules.
 */
#include "import/manifest/ManifestFile.h"

#include "platform/core/Decimal.h"
#include "platform/dbf/CodePage.h"

#include <limits>

namespace orv::manifest {

QStringList SplitManifestLines(const QByteArray& bytes) {
    QByteArray data = bytes;
    const qsizetype eof = data.indexOf('\x1A');
    if (eof >= 0) data.truncate(eof);

    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = data.size();
    while (start < n) {
        qsizetype cr = data.indexOf('\r', start);
        if (cr < 0) {
            lines << orv::decodeText(orv::CodePage::Cp1251, data.constData() + start, n - start);
            break;
        }
        lines << orv::decodeText(orv::CodePage::Cp1251, data.constData() + start, cr - start);
        start = cr + 1;
        // Only a line feed right after a carriage return is skipped, and a trailing CR leaves no
        // empty last line. "A\r\nB\rC" gives A, B and C, "A\r" gives A alone, and "A\nB" stays one
        // line.
        if (start < n && data.at(start) == '\n') ++start;
    }
    return lines;
}

bool IsCardLine(const QString& line) {
    if (line.isEmpty()) return false;
    const QChar first = line.at(0);
    if (first != QLatin1Char('C') && first != QLatin1Char('c')) return false;
    return line.size() >= 10;
}

namespace {

// Columns from..from+length-1 (1-based); what the line holds of them.
QString columns(const QString& line, int from, int length) {
    // A line shorter than the start column gives an empty text; otherwise mid returns whatever
    // part of the field fits.
    if (line.size() < from) return QString();
    return line.mid(from - 1, length);
}

} // namespace

ManifestLine ParseCardLine(const QString& line) {
    ManifestLine l;
    l.cardNumber = columns(line, 10, 9);
    l.receiver = columns(line, 374, 30);
    l.places = columns(line, 782, 4);
    l.weight = columns(line, 794, 5);
    l.amount = columns(line, 1076, 11);
    l.currency = columns(line, 1087, 3);
    return l;
}

QString NormalizeInvoiceAmount(const QString& amount) {
    QString text = amount;
    const QChar sep = QLatin1Char(',');
    // With no separator, a comma goes before the last two characters. "12345" becomes "123,45",
    // "5" becomes ",5" (inserted at 0), and an empty text becomes a lone ",".
    if (text.contains(QLatin1Char('.'))) {
        text.replace(QLatin1Char('.'), sep);
    } else if (!text.contains(QLatin1Char(','))) {
        // The last two digits are hundredths; a single digit d reads as 0.d.
        text.insert(std::max<qsizetype>(0, text.size() - 2), sep);
    }
    // Blanks around the number are allowed, nothing else: a second separator, letters, blanks
    // inside the number or a lone separator give no number.
    const QString trimmed = text.trimmed();
    // A blank left inside the number rejects it: "12 345" becomes "12 3,45" and gives "0".
    for (const QChar c : trimmed)
        if (c.isSpace()) return QStringLiteral("0");
    const std::optional<orv::Decimal> value = orv::Decimal::tryParse(trimmed);
    if (!value) return QStringLiteral("0");
    return value->toPlainString(sep);
}

QVariant WholeNumber(const QString& text, const QString& fieldLabel) {
    if (text.isEmpty()) return QVariant();
    auto fail = [&]() -> QVariant {
        throw ManifestError(
            QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(text, fieldLabel));
    };
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // A text holding only blanks, or blanks and a sign, fails here.
    if (i >= text.size()) return fail();
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < '0' || c.unicode() > '9') return fail();
        value = value * 10 + (c.unicode() - '0');
        // The limit is one past INT_MAX so that "-2147483648" can be read. "2147483648" passes
        // here and is then refused by the range check after the sign is applied.
        if (value > qint64(std::numeric_limits<int>::max()) + 1) return fail();
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return fail();
    return QVariant(int(value));
}

} // namespace orv::manifest
