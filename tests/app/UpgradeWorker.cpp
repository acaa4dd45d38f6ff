// One start of the program against a local database, in a process of its own, for the tests
// that end a start at any moment or run two at once:
//
//   app_upgrade_worker DATABASE SCRIPTS LOGFOLDER RUNTIME
//
// connects as the program's start does (the embedded engine shared with other processes, set up
// in RUNTIME; the debug log in LOGFOLDER) and shows (prints) the notice of an upgrade, if any;
// exits 0.
// A refusal is printed and exits 1.

#include "app/AppDatabase.h"
#include "app/LogProtocol.h"
#include "platform/fb/Engine.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) return 2;
    orv::app::setLogFolder(args.at(3));
    orv::app::AppDatabase::prepareSharedEmbeddedAccess(args.at(4));
    int status = 0;
    {
        orv::app::DatabaseLocation location;
        location.params = orv::fb::ConnectParams::local(args.at(1));
        orv::app::AppDatabase database(location, args.at(2));
        try {
            database.connect();
            std::printf("%s\n", database.upgradeNotice().toUtf8().constData());
            std::fflush(stdout);
            database.upgradeNoticeShown();
        } catch (const std::exception& e) {
            std::printf("%s\n", e.what());
            status = 1;
        }
    }
    orv::fb::shutdownEngine();
    return status;
}
