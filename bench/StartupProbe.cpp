// orv_startup_probe: the program's own start-up in a process of its own, for the start-up and
// first-start measures of orv_bench (a real start pays for loading the engine, which a measure
// inside a running process would have paid once before).
//
//   orv_startup_probe --start    start-up as shell/main.cpp runs it, up to the main window
//                                painted; prints "painted", closes its attachment and shuts
//                                the engine down, as the program ends, and ends without
//                                tearing the windows down
//   orv_startup_probe --exit     the same start-up, then "Выход" of the main window's menu and
//                                the end of the process as shell/main.cpp ends it; prints
//                                "painted" before the exit and "exited ms=<n>" (from the command
//                                to the engine shut down) after it
//   orv_startup_probe --create <file> [<db scripts folder>]
//                                the embedded default database made from db/ as the first
//                                start makes it (ensureDatabase), then ends
//
// The settings, the alias file and the data folder come from the environment the caller sets
// (ORV_CONFIG_DIR, XDG_DATA_HOME).

#include "bench/BenchSupport.h"

#include "app/AppDatabase.h"
#include "app/OrvApplication.h"
#include "app/ProgramPaths.h"
#include "platform/fb/DatabaseBuilder.h"
#include "platform/fb/Engine.h"
#include "platform/settings/SettingsIni.h"
#include "shell/Startup.h"
#include "shell/TfSheets.h"
#include "shell/program/Program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

// Sees the first paint of the main window or of a widget in it (the whole window is painted in
// that same pass).
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* window) : m_window(window) {}
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            (watched == m_window || m_window->isAncestorOf(static_cast<QWidget*>(watched))))
            painted = true;
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
};

// Start-up as shell/main.cpp runs it; once the main window is painted, "Выход" of its menu,
// then the process ends as main() ends it (the program's modules, the engine).
int exitProbe(QApplication& app, const QString& program) {
    QElapsedTimer clock;
    {
        orv::program::Program modules(orv::settingsIni());
        orv::app::Startup startup(QStringList{program}, orv::settingsIni(), modules.modules());
        std::unique_ptr<PaintWatch> watch;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TfSheets* sheets = startup.sheets();
            if (!sheets || QApplication::activeModalWidget()) return;
            if (!watch) {
                watch = std::make_unique<PaintWatch>(sheets);
                app.installEventFilter(watch.get());
                return;
            }
            if (!watch->painted) return;
            poll.stop();
            app.removeEventFilter(watch.get());
            std::printf("painted\n");
            std::fflush(stdout);
            clock.start();
            sheets->runCommand(QStringLiteral("mnSystemExitClick"));
        });
        poll.start(20);
        startup.exec();
    }
    orv::fb::shutdownEngine();
    std::printf("exited ms=%lld\n", static_cast<long long>(clock.isValid() ? clock.elapsed() : -1));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    OrvApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    orv::app::AppDatabase::prepareSharedEmbeddedAccess(
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    orv::app::Startup* startupOf = nullptr;
    try {
        if (args.size() >= 3 && args.at(1) == QLatin1String("--create")) {
            orv::fb::ensureDatabase(args.at(2),
                                    args.size() >= 4 ? args.at(3) : orv::app::ProgramPaths::dbScriptsDir());
            std::printf("created peak_kb=%ld\n", orv::bench::peakMemoryKb());
            std::fflush(stdout);
            std::_Exit(0);
        }
        if (args.size() >= 2 && args.at(1) == QLatin1String("--exit")) return exitProbe(app, args.first());
        // Kept to the end of the process: the windows are not torn down (see below).
        auto* program = new orv::program::Program(orv::settingsIni());
        auto* startup =
            new orv::app::Startup(QStringList{args.first()}, orv::settingsIni(), program->modules());
        startupOf = startup;
        startup->run();
        TfSheets* sheets = startup->sheets();
        if (!sheets) {
            std::printf("no main window\n");
            std::_Exit(1);
        }
        PaintWatch watch(sheets);
        app.installEventFilter(&watch);
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        std::printf("painted peak_kb=%ld\n", orv::bench::peakMemoryKb());
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        std::fflush(stdout);
        std::_Exit(1);
    }
    // The measure ends with the process as the program's ends: the attachment closed (its
    // statements and transactions ended), then the engine shut down. Tearing the windows down is
    // not part of it.
    try {
        startupOf->database().attachment().detach();
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        std::fflush(stdout);
        std::_Exit(1);
    }
    orv::fb::shutdownEngine();
    std::_Exit(0);
}
