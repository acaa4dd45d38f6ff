#pragma once
// A picker of a payment document that still has money left (a payment order or a transfer
// application). The write-off choice of a single load reaches the program's two pickers
// through it, without knowing their windows.

#include <QString>

namespace orv::dm {

class DocumentPicker {
public:
    virtual ~DocumentPicker() = default;

    // Makes the picker's list its active control.
    virtual void focusList() = 0;
    // Shows the picker modally; on OK the number and date (text "dd.MM.yyyy") of the chosen
    // document, each cut to `maxLength` characters, otherwise two empty texts. Returns whether OK.
    virtual bool pick(QString& number, QString& date, int maxLength) = 0;

protected:
    DocumentPicker() = default;
    DocumentPicker(const DocumentPicker&) = default;
    DocumentPicker& operator=(const DocumentPicker&) = default;
};

} // namespace orv::dm
