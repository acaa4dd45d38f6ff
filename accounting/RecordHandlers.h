#pragma once
// The main window's handler names of the record commands ("mnOrganizAddClick", "N33Click",
// ...), each with what it runs, so the window binds its menu items, pop-up menus and toolbar
// buttons to the commands by name.

#include <QList>
#include <QString>
#include <functional>

namespace orv::accounting {

class RecordCommands;

struct RecordHandler {
    QString name;
    std::function<void(RecordCommands&)> run;
};

// Every record command of the main window, by handler name.
const QList<RecordHandler>& recordHandlers();

// Gives each handler to `setCommand` (the main window's setCommand) as a command running on
// `commands`, which must outlive the window's use of them.
void BindRecordCommands(
    RecordCommands& commands,
    const std::function<void(const QString& handler, std::function<void()> command)>& setCommand);

} // namespace orv::accounting
