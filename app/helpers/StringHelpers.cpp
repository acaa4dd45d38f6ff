/*
 * String helpers: 1-based deletion, text on either side of a separator, splitting, path and
 * padding fixes. The rest is Russian wording: moving a legal-form abbreviation to the front, the
 * genitive of a title's first word, and month names in three cases.
 */
#include "app/helpers/StringHelpers.h"

namespace orv {

QString StrDeleted(const QString& s, int index, int count) {
    // The index is 1-based. An out-of-range index or a non-positive count returns the text
    // unchanged, and a count running past the end removes only what is there: ("abcdef", 2, 3)
    // gives "aef".
    if (index < 1 || index > s.size() || count <= 0) return s;
    QString out = s;
    out.remove(index - 1, count);
    return out;
}

QString StrAfter(const QString& separator, const QString& s) {
    const qsizetype p = s.indexOf(separator);
    // An empty separator or one that is not found gives empty text, not the whole string.
    if (separator.isEmpty() || p < 0) return QString();
    return s.mid(p + separator.size());
}

QString StrBefore(const QString& separator, const QString& s) {
    const qsizetype p = s.indexOf(separator);
    if (separator.isEmpty() || p < 0) return QString();
    return s.left(p);
}

void SplitStr(const QString& s, const QString& separator, QStringList& list) {
    list.clear();
    if (s.isEmpty()) return;
    if (separator.isEmpty()) {
        list << s;
        return;
    }
    QStringList pieces = s.split(separator);
    // Only one trailing empty piece is dropped: "a;b;" gives a, b, while "a;;" gives a and an
    // empty piece. Empty pieces inside the text are kept.
    if (pieces.last().isEmpty()) pieces.removeLast();
    list = pieces;
}

QString AddBackslash(const QString& path) {
    // Empty text stays empty, and a path already ending in either slash is returned as it is.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))) return path;
    return path + QLatin1Char('/');
}

QString PadLeft(const QString& s, int length, QChar fill) {
    if (length <= 0) return QString();
    if (s.size() < length) return QString(length - s.size(), fill) + s;
    // Longer text keeps its rightmost characters: "12345" padded to 3 gives "345".
    return s.right(length);
}

bool StrInArray(const QString& s, const QStringList& list) {
    return list.contains(s, Qt::CaseSensitive);
}

QString LegalFormFirst(const QString& name) {
    QString result = name;
    const QString trimmed = name.trimmed();
    for (const char* form : {"ООО", "ЗАО", "ОАО"}) {
        const QString abbreviation = QString::fromUtf8(form);
        const qsizetype p = trimmed.indexOf(abbreviation);
        // Every form is searched for in the original trimmed name, so when two forms appear, the
        // later one in the list decides the result. For example, "Ромашка ООО" gives "ООО
        // "Ромашка"".
        if (p <= 0) continue; // absent, or already in front
        QString rest = (trimmed.left(p) + trimmed.mid(p + abbreviation.size())).trimmed();
        if (!rest.startsWith(QLatin1Char('"'))) rest.prepend(QLatin1Char('"'));
        // A size of 1 means the rest was empty and got only the opening quote, so the closing
        // quote is still added.
        if (!rest.endsWith(QLatin1Char('"')) || rest.size() == 1) rest.append(QLatin1Char('"'));
        result = abbreviation + QLatin1Char(' ') + rest;
    }
    return result;
}

QString FirstWordGenitive(const QString& title) {
    const qsizetype blank = title.indexOf(QLatin1Char(' '));
    const QString word = blank < 0 ? title : title.left(blank);
    const QString rest = blank < 0 ? QString() : title.mid(blank);
    // A title that is empty or starts with a space is returned unchanged.
    if (word.isEmpty()) return title;
    const QChar last = word.back().toLower();
    static const QString consonants = QStringLiteral("бвгдзклмнпрстфхцчшщ");
    // For example, "Кассир смены" gives "Кассира смены", and "Старший кассир" gives "Старшего
    // кассир". Only the first word changes.
    if (last == QChar(0x0430)) // "а"
        return word.chopped(1) + QStringLiteral("ой") + rest;
    if (consonants.contains(last)) return word + QStringLiteral("а") + rest;
    if (word.size() >= 4 && word.right(2).toLower() == QStringLiteral("ий")) {
        // After a hissing consonant the ending is spelled "его": Старший, Ведущий.
        static const QString hissing = QStringLiteral("жшчщ");
        const bool soft = hissing.contains(word.at(word.size() - 3).toLower());
        return word.chopped(2) + (soft ? QStringLiteral("его") : QStringLiteral("ого")) + rest;
    }
    return title;
}

namespace {

QString monthName(const QDate& date, const char* const (&names)[12]) {
    if (!date.isValid()) return QString();
    // A valid date's month is 1..12, which maps directly onto these twelve names.
    return QString::fromUtf8(names[date.month() - 1]);
}

const char* const kNominative[12] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                     "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
const char* const kGenitive[12] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                   "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
const char* const kPrepositional[12] = {"январе", "феврале", "марте",    "апреле",  "мае",    "июне",
                                        "июле",   "августе", "сентябре", "октябре", "ноябре", "декабре"};

} // namespace

QString MonthNameNominative(const QDate& date) {
    return monthName(date, kNominative);
}
QString MonthNameGenitive(const QDate& date) {
    return monthName(date, kGenitive);
}
QString MonthNamePrepositional(const QDate& date) {
    return monthName(date, kPrepositional);
}

} // namespace orv
