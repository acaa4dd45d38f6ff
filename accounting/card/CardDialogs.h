#pragma once
// The card dialogs for the main window: the openers of its three card lists (cards, their goods,
// their documents) for the record commands, and the card archive of its service menu.

#include "accounting/card/CardContext.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QWidget;

namespace orv {
class SettingsIni;
}
namespace orv::accounting {
class RecordCommands;
class UserQuestions;
} // namespace orv::accounting

namespace orv::card {

// The card context over the data module: its connection and lists, the store, the questions and
// the hooks.
CardContext CardContextOf(orv::dm::TDM& dm, orv::SettingsIni& settings,
                          orv::accounting::UserQuestions& questions, CardWindowContext hooks = {});

// Sets the dialog openers of RecordList::UchCard (TfUchCard), RecordList::TovUchCard
// (TfTovUchCard) and RecordList::DocUchCard (TfDocUchCard) on the commands. Goods and documents
// need a current card: without one the user is told so and nothing opens.
void registerCardDialogs(orv::accounting::RecordCommands& commands, const CardContext& context);

// "Система" > "Архив УК": the archive window with `owner` as its owner, modally; true on OK.
bool openCardArchive(const CardContext& context, QWidget* owner);

// The main window's handlers of this folder by name ("mnSystemArchiveUCClick"), each with the
// command it runs with `owner` as the owner of its window.
QList<QPair<QString, std::function<void()>>> cardHandlers(const CardContext& context, QWidget* owner);

} // namespace orv::card
