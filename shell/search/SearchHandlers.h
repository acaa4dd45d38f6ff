#pragma once
// The main window's handler names of the finds ("mnOrganizFindClick", ...), each with what it
// runs, so the window binds its menu items, pop-up items and actions to them by name.

#include <QList>
#include <QString>
#include <functional>

namespace orv::search {

class SearchCommands;

struct SearchHandler {
    QString name;
    void (SearchCommands::*run)();
};

// Every find of the main window, by handler name.
const QList<SearchHandler>& searchHandlers();

// Gives each handler to `setCommand` (the main window's setCommand) as a command running on
// `commands`, which must outlive the window's use of them.
void BindSearchCommands(
    SearchCommands& commands,
    const std::function<void(const QString& handler, std::function<void()> command)>& setCommand);

} // namespace orv::search
