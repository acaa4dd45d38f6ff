// orv_startup_probe: the program's own start-up in a process of its own, for the start-up and
// first-start measures of orv_bench (a real start pays for loading the engine, which a measure
// inside a running process would have paid once before).
//
//   orv_startup_probe --start    start-up as shell/main.cpp runs it, up to the main window
//                                painted; prints "painted" and ends without closing anything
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
#include "platform/settings/SettingsIni.h"
#include "shell/Startup.h"
#include "shell/TfSheets.h"
#include "shell/program/Program.h"

#include <QEvent>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <exception>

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

} // namespace

int main(int argc, char** argv) {
    OrvApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    orv::app::AppDatabase::prepareSharedEmbeddedAccess(
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    try {
        if (args.size() >= 3 && args.at(1) == QLatin1String("--create")) {
            orv::fb::ensureDatabase(args.at(2),
                                    args.size() >= 4 ? args.at(3) : orv::app::ProgramPaths::dbScriptsDir());
            std::printf("created peak_kb=%ld\n", orv::bench::peakMemoryKb());
            std::fflush(stdout);
            std::_Exit(0);
        }
        orv::program::Program program(orv::settingsIni());
        orv::app::Startup startup(QStringList{args.first()}, orv::settingsIni(), program.modules());
        startup.run();
        TfSheets* sheets = startup.sheets();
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
    // The measure ends at the paint; tearing the windows and the engine down is not part of it.
    std::_Exit(0);
}
