#pragma once
// The record dialogs and commands over the data module's shared datasets.

#include "accounting/RecordContext.h"

#include <QString>
#include <functional>

class QWidget;

namespace orv::dm {
class TDM;
}

namespace orv::accounting {

// The lists and lookups of the data module, by their names.
RecordLists RecordListsOf(orv::dm::TDM& dm);
// Everything the record commands need, with the data module's connection and lists.
RecordContext RecordContextOf(orv::dm::TDM& dm, orv::SettingsIni& settings, UserQuestions& questions);

// The organisation and contract dialogs prepared for adding, shown modally over `owner`, their
// questions as message boxes reading `settings`. True on OK; the new organisation (contract) is
// then the current row of qOrganiz (qDogovor). The windows of other subsystems that create
// missing records get them from the program's wiring.
struct RecordAdders {
    std::function<bool(QWidget* owner)> addOrganiz;
    std::function<bool(QWidget* owner, int idOrganiz, const QString& nameOrganiz)> addDogovor;
};
RecordAdders RecordAddersOf(orv::dm::TDM& dm, orv::SettingsIni& settings);

} // namespace orv::accounting
