#pragma once
// How the main window reaches the declaration windows:
// - the record commands of the declaration list and of its goods open TfGTD and TfGTDTov
//   (registerDeclarationDialogs);
// - "Система" > "Бланки" (mnSystemBlanksClick), "ГТД" > "Бланки" (mnGTDBlankClick) and
//   "ГТД" > "Пакетное удаление" (mnGTDPacketDelClick) open their windows modally over the
//   main window, each freed when it closes (declarationHandlers).

#include "accounting/declarations/DeclarationContext.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace orv::accounting {

class RecordCommands;

// Sets the openers of RecordList::GTD and RecordList::GTDTov. `context` is copied.
void registerDeclarationDialogs(RecordCommands& commands, const DeclarationContext& context);
// The same over the data module.
void registerDeclarationDialogs(RecordCommands& commands, orv::dm::TDM& dm, orv::SettingsIni& settings,
                                UserQuestions& questions);

// "Поступление бланков"; on OK the kind table is reopened on its current row. True on OK.
bool ShowBlankInput(const DeclarationContext& context, QWidget* owner);
// "Используемые бланки" over the current declaration.
void ShowGTDBlank(const DeclarationContext& context, QWidget* owner);
// "Пакетное удаление ГТД" (the caller has given its own warning first). True on OK.
bool ShowGTDDel(const DeclarationContext& context, QWidget* owner);

struct DeclarationHandler {
    QString name;
    std::function<void()> run;
};

// mnSystemBlanksClick, mnGTDBlankClick and mnGTDPacketDelClick over `owner`. The batch
// deletion runs only when `heavyDeletionWarning` (the main window's warning before a heavy
// deletion) returns true; an empty one asks nothing.
QList<DeclarationHandler> declarationHandlers(const DeclarationContext& context, QWidget* owner,
                                              std::function<bool()> heavyDeletionWarning);

} // namespace orv::accounting
