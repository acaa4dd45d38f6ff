#pragma once
// A key a box does not take is not lost without a word: letters typed into a box that takes a
// number, or text typed beyond the length its column holds, are told by the box, once per box.

#include <QString>

class QLineEdit;

namespace orv::data {

// Watches `edit` (its validator and its length limit); installing twice changes nothing.
void tellRejectedInput(QLineEdit* edit);

// The words the box shows: for letters in a number box, and for a full box.
QString lettersRejectedText();
QString tooLongText(int maxLength);

} // namespace orv::data
