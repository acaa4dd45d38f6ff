#pragma once

#include "app/AppDatabase.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace orv {
class SettingsIni;
}
class TfSheets;
class TfmTitle;
class TFormProgress;
class Tfulmexload;
class TfDateChos;

namespace orv::app {

class StartupProgress;
class ConnectionKeeper;

// What the start-up block creates beside its own windows. Each step runs in the block's
// order; a step without a module does nothing but its trace.
struct StartupModules {
    std::function<void()> createDM_F;                     // the newer-layout outside tables' data module
    std::function<void(TfSheets&)> applyLightMode;        // Settings\392: the light mode of the main window
    std::function<void(TfSheets&)> mainWindowCreated;     // the main window, right after its creation
    std::function<void(TfSheets&)> createCustomizeDialog; // the main window's toolbar customising dialog
    // The central data module: connects to the database and opens its datasets, stepping
    // the splash bar. An error goes to the application's handler as the data module's.
    std::function<void(AppDatabase&, StartupProgress&)> createDM;
    std::function<void()> createPPGrid;
    std::function<void()> createZPGrid;
    // Frees what the modules made, once the main window has gone and while the database
    // connection is still open.
    std::function<void()> releaseModules;
    // Where a server database's password comes from (none: no password is sent).
    DatabasePasswords databasePasswords;
    // An unreachable server, at start or later: "Повторить" (true) or "Выход". Empty: the
    // message box with those buttons.
    std::function<bool(const QString&)> askRetry;
    // After the connection was made again: the data module reopens its datasets.
    std::function<void()> reopenAfterReconnect;
};

// The process's start-up: the splash, the main window, the data modules and the shared
// dialogs, created in a fixed order, then the event loop.
class Startup {
public:
    // `arguments`: the command line, program name first. `settings`: the program's store.
    Startup(QStringList arguments, orv::SettingsIni& settings, StartupModules modules = {});
    ~Startup();

    // Runs the block up to the event loop.
    void run();
    // run(), then the event loop until the main window closes.
    int exec();

    TfSheets* sheets() const;
    // The database could not be opened: the reason was shown and the start-up ended without
    // the main window.
    bool abandoned() const { return abandoned_; }
    TfmTitle* title() const;
    AppDatabase& database() { return *database_; }

private:
    // Connects the main database, asking to try again while the server is unreachable. False
    // when start-up must end (the reason was shown and logged).
    bool connectDatabase();
    void keepConnection();
    // A lost connection's "Выход": before the main window shows, the start-up ends without it
    // (its windows close, exec() returns 1); after, the program ends as the menu's "Выход".
    void quitAfterLostConnection();
    // The start-up ends without the main window.
    void abandon();

    QStringList arguments_;
    orv::SettingsIni& settings_;
    // What could not be made the user's alone at start (a folder leading to another's), said
    // once the application runs.
    QStringList privacyNotices_;
    StartupModules modules_;
    std::unique_ptr<AppDatabase> database_;
    std::unique_ptr<TfSheets> sheets_;
    std::unique_ptr<TFormProgress> progress_;
    std::unique_ptr<Tfulmexload> ulmexload_;
    std::unique_ptr<TfDateChos> dateChos_;
    std::unique_ptr<ConnectionKeeper> keeper_;
    bool abandoned_ = false;
    bool mainWindowShown_ = false;
    bool quitBeforeMainWindow_ = false;
};

// The data module's creation while the data module is not built: connect the database.
void connectDatabaseOnly(AppDatabase& database, StartupProgress& progress);

} // namespace orv::app
