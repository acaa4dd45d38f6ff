#pragma once
// The manifest file: a fixed-column text file in the workstation's ANSI code page (cp1251).
// Every line whose first character is "C" or "c" (Latin) describes one consignment that becomes
// an accounting card; other lines are passed over.
//
// A line ends at a carriage return; a line feed right after it belongs to the line end, one
// anywhere else is an ordinary character. A Ctrl-Z (0x1A) ends the file. Columns count from 1
// and fields are taken as they stand (blanks included); a field past the end of a short line is
// whatever part of it the line holds.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

namespace orv::manifest {

// The fields of one card line, texts as the file holds them.
struct ManifestLine {
    QString cardNumber; // columns 10-18
    QString receiver;   // columns 374-403
    QString places;     // columns 782-785
    QString weight;     // columns 794-798
    QString amount;     // columns 1076-1086
    QString currency;   // columns 1087-1089
};

// A reading error of the file (conversion of places or weight): stops the reading.
class ManifestError : public std::runtime_error {
public:
    explicit ManifestError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The file's lines as text, split by the rules above (decoded from cp1251).
QStringList SplitManifestLines(const QByteArray& bytes);

// Whether the line is a card line: first character "C" or "c", and long enough to hold at
// least the first column of the card number (10 characters or more).
bool IsCardLine(const QString& line);

// The fields of a card line.
ManifestLine ParseCardLine(const QString& line);

// The 11-character amount as a decimal text with a decimal comma: a "." (else a ",") is the
// separator; with neither, the last two characters are hundredths. The value is given without
// trailing zeros ("123,45", "12,5", "7"); anything that does not read as a number gives "0".
QString NormalizeInvoiceAmount(const QString& amount);

// A whole number of the file: leading blanks and a sign allowed; an empty text gives null; any
// other text (trailing blanks, only blanks, letters, out of range) raises ManifestError
// "'<text>' is not a valid integer value for field '<label>'".
QVariant WholeNumber(const QString& text, const QString& fieldLabel);

} // namespace orv::manifest
