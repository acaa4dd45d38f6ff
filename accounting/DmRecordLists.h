#pragma once
// The record dialogs and commands over the data module's shared datasets.

#include "accounting/RecordContext.h"

namespace orv::dm {
class TDM;
}

namespace orv::accounting {

// The lists and lookups of the data module, by their names.
RecordLists RecordListsOf(orv::dm::TDM& dm);
// Everything the record commands need, with the data module's connection and lists.
RecordContext RecordContextOf(orv::dm::TDM& dm, orv::SettingsIni& settings, UserQuestions& questions);

} // namespace orv::accounting
