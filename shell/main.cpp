#include "app/AppDatabase.h"
#include "app/OrvApplication.h"
#include "app/PrivateFiles.h"
#include "app/ProgramPaths.h"
#include "platform/fb/Engine.h"
#include "platform/office/OfficeProcesses.h"
#include "platform/settings/SettingsIni.h"
#include "shell/Startup.h"
#include "shell/program/Program.h"

#include <QStandardPaths>

int main(int argc, char** argv) {
    // Every file and folder the program and the programs it starts make is the user's alone.
    orv::app::makeNewFilesPrivate();
    int result = 0;
    {
        OrvApplication app(argc, argv);
        // Before the client library reads its configuration: two copies of the program share
        // the embedded database. Without a runtime folder of the session (su, ssh, cron) the
        // engine's folder lies in the user's data folder.
        QCoreApplication::setOrganizationName(QStringLiteral("Velmaro"));
        QCoreApplication::setApplicationName(QStringLiteral("ORV"));
        orv::app::AppDatabase::prepareSharedEmbeddedAccess(
            QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
            orv::app::ProgramPaths::userDataDir());
        // Ended by a signal (SIGTERM at logout, Ctrl+C) or a crash, the program takes its hidden
        // LibreOffice with it; what an earlier run could not clear up goes now.
        orv::fb::exitAfterSignalShutdown([] { orv::office::OfficeProcesses::endAll(); });
        orv::office::OfficeProcesses::installCrashHandlers();
        orv::office::OfficeProcesses::removeStaleProfiles();
        // The program's modules outlive the start-up block, which releases them on its way out.
        orv::program::Program program(orv::settingsIni());
        orv::app::Startup startup(QCoreApplication::arguments(), orv::settingsIni(), program.modules());
        result = startup.exec();
    }
    orv::fb::shutdownEngine();
    return result;
}
