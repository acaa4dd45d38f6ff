#pragma once
// Conversions and small routines that every loader shares: the date part of a declaration
// number, words of a text, the language byte of a dBASE header.

#include <QDate>
#include <QString>
#include <QStringList>

namespace orv::load {

// The date as "ddmmyy", the form it takes inside a declaration number.
QString FormatBox7Date(const QDate& date);

// The declaration number from its three parts: office code, "/", date as ddmmyy, "/", serial.
QString MakeGTDNumber(const QString& g071, const QDate& g072, const QString& g073);
// The number as messages name a declaration: MakeGTDNumber's; without a date, the parts known,
// office code "/" serial, with no empty date part between them.
QString ShownGTDNumber(const QString& g071, const QDate& g072, const QString& g073);

// The date of a declaration number as text "dd.mm.yyyy": the second "/"-word read as ddmmy
// (5 characters: a year digit below 5 is 200x from 01.01.2000 on, otherwise 199x) or ddmmyy
// (6 characters: below 90 is 20yy, otherwise 19yy). Another length throws LoadError
// "Неправильный формат даты в графе 7"; a text that is no date throws LoadError too.
// `today` decides the five-digit pivot (the current date when not given).
QString ParseBox7Date(const QString& gtdNumber, const QDate& today = QDate());
// The same as a date, for binding to statements.
QDate Box7Date(const QString& gtdNumber, const QDate& today = QDate());

// The `index`-th (1-based) word of the text between any of the delimiters; leading and
// repeated delimiters are skipped; empty when there are fewer words.
QString ExtractWord(int index, const QString& text, const QString& delimiters);
// The first word, delimiters blank, comma and semicolon.
QString FirstWord(const QString& text);
// Exact, case-sensitive search among the list's strings.
bool StrInList(const QString& text, const QStringList& list);

// A text cut to the width of its column: a longer one is cut and `messages` is told
// "ГТД № " + number + ": Поле "label" обрезано до width символов"; a shorter one is returned
// as it is.
QString CutToWidth(const QString& text, int width, const QString& label, const QString& number,
                   QStringList& messages);

// Clears the language-driver byte (offset 29) of a dBASE file's header in place when it is not
// 0; a file that cannot be opened, or whose byte is already 0, is left untouched, and so is
// anything but the user's own plain file of one name (a link, a pipe, another account's file).
// True when the byte is 0 afterwards.
bool ClearDbfLanguageByte(const QString& fileName);

// The fields of the ULMEX exchange tables (both layouts) that are texts whatever their digits:
// the office code and the serial of the declaration number, the commodity code.
QStringList UlmexTextFields();

// Progress texts: a time is "h:mm:ss" once an hour has passed, otherwise "mm:ss".
QString LoadTimeText(qint64 seconds);
// The remaining time elapsed × (total − done) ÷ done, rounded to whole seconds (halves to
// even); -1 while nothing is done.
qint64 RemainingSeconds(qint64 elapsedSeconds, int total, int done);

} // namespace orv::load
