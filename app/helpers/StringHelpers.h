#pragma once
// Text helpers shared by the windows, loaders and documents.

#include <QDate>
#include <QString>
#include <QStringList>

namespace orv {

// A text from a UTF-8 literal of the source ("ГТД", "ID_GTD").
inline QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A copy of s with `count` characters removed from the 1-based position `index`; an index
// outside the text removes nothing, a count past the end removes to the end.
QString StrDeleted(const QString& s, int index, int count);
// The text after / before the first occurrence of separator; empty when it does not occur.
QString StrAfter(const QString& separator, const QString& s);
QString StrBefore(const QString& separator, const QString& s);
// Clears the list and adds the pieces of s between separators; the last piece only when it is not
// empty ("a;b;" gives two pieces, "a;;b" three); an empty s adds nothing.
void SplitStr(const QString& s, const QString& separator, QStringList& list);
// The folder path with a trailing "/" ("\" also counts as one); empty stays empty.
QString AddBackslash(const QString& path);
// s padded on the left with `fill` to `length`; a longer s gives its last `length` characters.
QString PadLeft(const QString& s, int length, QChar fill);
// Exact, case-sensitive membership.
bool StrInArray(const QString& s, const QStringList& list);

// "Ромашка ООО" gives `ООО "Ромашка"`: the legal-form abbreviation moved to the front.
QString LegalFormFirst(const QString& name);
// The first word of a job title in the genitive: "Директор" gives "Директора", "Старший
// бухгалтер" gives "Старшего бухгалтер", "Строгий контролёр" gives "Строгого контролёр".
QString FirstWordGenitive(const QString& title);

// "январь" .. "декабрь", "января" .. "декабря", "январе" .. "декабре"; empty for an invalid date.
QString MonthNameNominative(const QDate& date);
QString MonthNameGenitive(const QDate& date);
QString MonthNamePrepositional(const QDate& date);

} // namespace orv
