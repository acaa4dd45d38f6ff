/*
 * Runs startup inside a scope, so the application object is destroyed before the database engine
 * shuts down and the result is returned.
 */
#include "app/OrvApplication.h"
#include "app/Startup.h"
#include "platform/fb/Engine.h"
#include "platform/settings/SettingsIni.h"

int main(int argc, char** argv) {
    int result = 0;
    {
        OrvApplication app(argc, argv);
        orv::app::Startup startup(QCoreApplication::arguments(), orv::settingsIni());
        result = startup.exec();
    }
    orv::fb::shutdownEngine();
    return result;
}
