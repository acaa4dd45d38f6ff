#include "import/framework/LoadRoutines.h"

#include "import/framework/LoadErrors.h"

#include <QFile>

namespace orv::load {

QString FormatBox7Date(const QDate& date) {
    return date.toString(QStringLiteral("ddMMyy"));
}

QString MakeGTDNumber(const QString& g071, const QDate& g072, const QString& g073) {
    return g071 + QLatin1Char('/') + FormatBox7Date(g072) + QLatin1Char('/') + g073;
}

QString ParseBox7Date(const QString& gtdNumber, const QDate& today) {
    const QDate now = today.isValid() ? today : QDate::currentDate();
    const QString part = ExtractWord(2, gtdNumber, QStringLiteral("/"));
    const QChar sep = QLatin1Char('.');
    QString text = part.mid(0, 2) + sep + part.mid(2, 2) + sep;
    if (part.size() == 5) {
        const QChar y = part.at(4);
        if (now >= QDate(2000, 1, 1) && y < QLatin1Char('5'))
            text += QStringLiteral("200") + y;
        else
            text += QStringLiteral("199") + y;
    } else if (part.size() == 6) {
        const QString yy = part.mid(4, 2);
        text += (yy < QStringLiteral("90") ? QStringLiteral("20") : QStringLiteral("19")) + yy;
    } else {
        throw LoadError(QStringLiteral("Неправильный формат даты в графе 7"));
    }
    if (!QDate::fromString(text, QStringLiteral("dd.MM.yyyy")).isValid())
        throw LoadError(QStringLiteral("'%1' is not a valid date").arg(text));
    return text;
}

QDate Box7Date(const QString& gtdNumber, const QDate& today) {
    return QDate::fromString(ParseBox7Date(gtdNumber, today), QStringLiteral("dd.MM.yyyy"));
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
    if (text.size() <= width) return text;
    messages << QStringLiteral("ГТД № ") + number + QStringLiteral(": Поле \"") + label +
                    QStringLiteral("\" обрезано до ") + QString::number(width) + QStringLiteral(" символов");
    return text.left(width);
}

bool ClearDbfLanguageByte(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadWrite)) return false;
    if (f.size() < 30 || !f.seek(29)) return false;
    char byte = 0;
    if (f.read(&byte, 1) != 1) return false;
    if (byte == 0) return true;
    const char zero = 0;
    return f.seek(29) && f.write(&zero, 1) == 1;
}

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
    const qint64 num = elapsedSeconds * qint64(total - done);
    qint64 q = num / done;
    const qint64 r = num % done;
    // Round half to even on the exact quotient.
    if (2 * r > done || (2 * r == done && (q % 2) != 0)) ++q;
    return q;
}

} // namespace orv::load
