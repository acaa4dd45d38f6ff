/*
 * Implements the conversions that every loader shares. FormatBox7Date and MakeGTDNumber build a
 * declaration number from its parts. ParseBox7Date goes the other way: it takes the second
 * "/"-word with ExtractWord, widens its year to four digits, and checks the resulting "dd.mm.yyyy"
 * text through dateOfDottedText, which Box7Date also uses to return a QDate. The other routines
 * are independent and keep no state between calls.
 */
#include "import/framework/LoadRoutines.h"

#include "import/framework/LoadErrors.h"
#include "platform/core/OwnFile.h"

#include <QFile>

namespace orv::load {

namespace {
// Two decimal digits of `value` (0..99) at `out`.
void putTwoDigits(QChar* out, int value) {
    // Callers pass a day, a month or year % 100, so the value is always 0..99 and each place gets
    // one ASCII digit.
    out[0] = QLatin1Char(char('0' + value / 10));
    out[1] = QLatin1Char(char('0' + value % 10));
}

// "dd.MM.yyyy" whose eight digit places all hold ASCII digits is read directly (Qt's parser
// gives the same date for it); any other text goes through Qt's parser.
QDate dateOfDottedText(const QString& text) {
    // These are the character positions of the digits in "dd.MM.yyyy"; the dots at positions 2 and
    // 5 are skipped.
    static constexpr int kDigits[] = {0, 1, 3, 4, 6, 7, 8, 9};
    if (text.size() != 10 || text.at(2) != QLatin1Char('.') || text.at(5) != QLatin1Char('.'))
        return QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    int v[8];
    for (int i = 0; i < 8; ++i) {
        const char16_t ch = text.at(kDigits[i]).unicode();
        if (ch < u'0' || ch > u'9') return QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        v[i] = ch - u'0';
    }
    // Example: "05.03.1998" gives v = 0,5,0,3,1,9,9,8, which becomes QDate(1998, 3, 5). An
    // impossible day or month, such as "31.02.2001", gives an invalid QDate, as the parser would.
    return QDate(v[4] * 1000 + v[5] * 100 + v[6] * 10 + v[7], v[2] * 10 + v[3], v[0] * 10 + v[1]);
}
} // namespace

QString FormatBox7Date(const QDate& date) {
    // A date of a four-digit year is written directly; any other as Qt writes it.
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    // An invalid date gives Qt's empty text, so the number gets an empty middle part.
    if (!date.isValid() || year < 1000 || year > 9999) return date.toString(QStringLiteral("ddMMyy"));
    // The six characters are filled in place. Example: 22.04.2003 gives "220403".
    QString text(6, Qt::Uninitialized);
    QChar* out = text.data();
    putTwoDigits(out, day);
    putTwoDigits(out + 2, month);
    putTwoDigits(out + 4, year % 100);
    return text;
}

QString MakeGTDNumber(const QString& g071, const QDate& g072, const QString& g073) {
    return g071 + QLatin1Char('/') + FormatBox7Date(g072) + QLatin1Char('/') + g073;
}

QString ShownGTDNumber(const QString& g071, const QDate& g072, const QString& g073) {
    if (g072.isValid()) return MakeGTDNumber(g071, g072, g073);
    // Example: "10130010", no date and "0001234" give "10130010/0001234". An empty part is dropped
    // rather than leaving a doubled slash.
    QStringList known;
    for (const QString& part : {g071, g073})
        if (!part.isEmpty()) known << part;
    return known.join(QLatin1Char('/'));
}

QString ParseBox7Date(const QString& gtdNumber, const QDate& today) {
    const QDate now = today.isValid() ? today : QDate::currentDate();
    // Example: "10130010/220403/0001234" gives "220403". Leading or doubled slashes are skipped,
    // so they do not shift which word is taken.
    const QString part = ExtractWord(2, gtdNumber, QStringLiteral("/"));
    const QChar sep = QLatin1Char('.');
    QString text = part.mid(0, 2) + sep + part.mid(2, 2) + sep;
    if (part.size() == 5) {
        const QChar y = part.at(4);
        // Example: "22043" becomes "22.04.2003" on or after 01.01.2000, while "22047" becomes
        // "22.04.1997". Before 2000, every digit gives 199x.
        if (now >= QDate(2000, 1, 1) && y < QLatin1Char('5'))
            text += QStringLiteral("200") + y;
        else
            text += QStringLiteral("199") + y;
    } else if (part.size() == 6) {
        const QString yy = part.mid(4, 2);
        // The comparison is on text. Example: "03" gives 2003 and "97" gives 1997.
        text += (yy < QStringLiteral("90") ? QStringLiteral("20") : QStringLiteral("19")) + yy;
    } else {
        throw LoadError(QStringLiteral("Неправильный формат даты в графе 7"));
    }
    // Non-digit characters survive the year logic above, so only this check rejects them.
    if (!dateOfDottedText(text).isValid())
        throw LoadError(QStringLiteral("'%1' is not a valid date").arg(text));
    return text;
}

QDate Box7Date(const QString& gtdNumber, const QDate& today) {
    return dateOfDottedText(ParseBox7Date(gtdNumber, today));
}

QString ExtractWord(int index, const QString& text, const QString& delimiters) {
    int word = 0;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        while (i < n && delimiters.contains(text.at(i)))
            ++i;
        if (i >= n) break;
        int j = i;
        while (j < n && !delimiters.contains(text.at(j)))
            ++j;
        // An index of 0 or below never matches, so the result is empty. Example: index 2 of
        // "a,,b;c" with ",;" gives "b".
        if (++word == index) return text.mid(i, j - i);
        i = j;
    }
    return QString();
}

QString FirstWord(const QString& text) {
    return ExtractWord(1, text, QStringLiteral(" ,;"));
}

bool StrInList(const QString& text, const QStringList& list) {
    return list.contains(text, Qt::CaseSensitive);
}

QString CutToWidth(const QString& text, int width, const QString& label, const QString& number,
                   QStringList& messages) {
    // Width is counted in QString characters (UTF-16 units).
    if (text.size() <= width) return text;
    messages << QStringLiteral("ГТД № ") + number + QStringLiteral(": Поле \"") + label +
                    QStringLiteral("\" обрезано до ") + QString::number(width) + QStringLiteral(" символов");
    return text.left(width);
}

QStringList UlmexTextFields() {
    return {QStringLiteral("G071"), QStringLiteral("G073"), QStringLiteral("G33")};
}

bool ClearDbfLanguageByte(const QString& fileName) {
    QFile f;
    if (!orv::openOwnFileInPlace(f, fileName, nullptr)) return false;
    // A file shorter than 30 bytes has no byte at offset 29, and the result is false.
    if (f.size() < 30 || !f.seek(29)) return false;
    char byte = 0;
    if (f.read(&byte, 1) != 1) return false;
    // When the byte is already zero, nothing is written and the file stays unmodified.
    if (byte == 0) return true;
    const char zero = 0;
    return f.seek(29) && f.write(&zero, 1) == 1;
}

// Example: 3725 gives "1:02:05" and 65 gives "01:05". A negative value shows as "00:00".
QString LoadTimeText(qint64 seconds) {
    if (seconds < 0) seconds = 0;
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds / 60) % 60;
    const qint64 s = seconds % 60;
    const QString ms =
        QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return h > 0 ? QString::number(h) + QLatin1Char(':') + ms : ms;
}

qint64 RemainingSeconds(qint64 elapsedSeconds, int total, int done) {
    if (done <= 0) return -1;
    if (done >= total) return 0;
    // Example: elapsed 10, total 7, done 4 gives num 30, q 7, r 2. Since 2r equals done and q is
    // odd, the result is 8 (7.5 rounded to even).
    const qint64 num = elapsedSeconds * qint64(total - done);
    qint64 q = num / done;
    const qint64 r = num % done;
    // Round half to even on the exact quotient.
    if (2 * r > done || (2 * r == done && (q % 2) != 0)) ++q;
    return q;
}

} // namespace orv::load
