#include "app/AppDatabase.h"
#include "app/OrvApplication.h"
#include "shell/Startup.h"
#include "shell/program/Program.h"
#include "platform/fb/Engine.h"
#include "platform/settings/SettingsIni.h"

#include <ibase.h>

#include <QStandardPaths>

#include <cstdlib>

namespace {

// SIGTERM and SIGINT (the session ending, kill, Ctrl+C) make the Firebird client library shut
// its engine down, closing every connection, while the program would go on without them. Once
// that shutdown has finished the process ends; the database was closed in order by the engine.
int onEngineShutdown(const int reason, const int mask, void*) {
    if (mask == fb_shut_finish && reason == fb_shutrsn_signal) {
        std::_Exit(0);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int result = 0;
    {
        OrvApplication app(argc, argv);
        // Before the client library reads its configuration: two copies of the program share
        // the embedded database.
        orv::app::AppDatabase::prepareSharedEmbeddedAccess(
            QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
        ISC_STATUS status[20] = {};
        fb_shutdown_callback(status, onEngineShutdown, fb_shut_finish, nullptr);
        // The program's modules outlive the start-up block, which releases them on its way out.
        orv::program::Program program(orv::settingsIni());
        orv::app::Startup startup(QCoreApplication::arguments(), orv::settingsIni(), program.modules());
        result = startup.exec();
    }
    orv::fb::shutdownEngine();
    return result;
}
