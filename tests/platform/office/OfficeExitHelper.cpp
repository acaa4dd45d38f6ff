// A program that starts its hidden LibreOffice the way the program does and then waits, for the
// tests of the ways out: ended by SIGTERM it must take the office and its profile along; with the
// argument "crash" it aborts once the office runs; with "database" it has a database open first,
// as the program has (the database client then handles the signal).
//
// It prints the office's process id and profile folder on one line once the office answers.

#include "platform/fb/Engine.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/OfficeProcesses.h"
#include "support/db/TestDatabase.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/resource.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    orv::fb::exitAfterSignalShutdown([] { orv::office::OfficeProcesses::endAll(); });
    orv::office::OfficeProcesses::installCrashHandlers();
    const bool database = argc > 1 && std::strcmp(argv[1], "database") == 0;
    std::unique_ptr<orv::test::TestDatabase> db;
    if (database) db = std::make_unique<orv::test::TestDatabase>();
    auto office = orv::office::OfficeInstance::acquire(orv::office::OfficeInstance::Mode::Hidden);
    std::printf("%ld %s\n", office->processId(), office->profileFolder().toLocal8Bit().constData());
    std::fflush(stdout);
    if (argc > 1 && std::strcmp(argv[1], "crash") == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::abort();
    }
    return QCoreApplication::exec();
}
