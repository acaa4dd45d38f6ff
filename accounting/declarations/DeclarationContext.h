#pragma once
// What the declaration, goods and blank windows work on: the record dialogs' context (the
// database, the settings, the user's questions, the lists of the data module) and the
// blank-kind table, which the record lists do not carry.

#include "accounting/RecordContext.h"

#include <QString>
#include <functional>

class QWidget;

namespace orv::dm {
class TDM;
}

namespace orv::accounting {

struct DeclarationContext {
    RecordContext records;
    orv::data::Dataset* tBlankTypes = nullptr; // BLANK_TYPES, key ID_BLANK, written live
    // A warning with OK and Cancel (the batch deletion's question); true for OK. Empty: a
    // message box over the asking window.
    std::function<bool(QWidget* parent, const QString& text)> warnOkCancel;
};

// The context over the data module's datasets and connection.
DeclarationContext DeclarationContextOf(orv::dm::TDM& dm, orv::SettingsIni& settings,
                                        UserQuestions& questions);

// The warning through the context's hook, or a message box.
bool WarnOkCancel(const DeclarationContext& context, QWidget* parent, const QString& text);

} // namespace orv::accounting
