// Start-up of the program over the generated database, from starting the process to the main
// window painted (orv_startup_probe --start: the data module created, its datasets opened, the
// main window shown), against isql-fb started on the same database to attach and run its first
// query. Both sides are new processes that load the embedded engine, with the same engine
// configuration: the one the program writes for itself (FIREBIRD, set up as the program sets it
// up before the child starts, so both read it).

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"
#include "bench/ProbeProcess.h"

#include "app/AppDatabase.h"
#include "platform/fb/Attachment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <stdexcept>

namespace orv::bench {

namespace {

// Settings of a clerk's workstation: the generated database named by the alias file, the
// version already seen (no history window on activation).
QProcessEnvironment programEnvironment(const QString& folder, const QString& database) {
    const QString config = folder + QStringLiteral("/config");
    const QString data = folder + QStringLiteral("/data");
    QDir().mkpath(config);
    QDir().mkpath(data);
    writeTextFile(config + QStringLiteral("/ORV.alias"),
                  QStringLiteral("[ORV]\nDatabase=%1\nUser=SYSDBA\n").arg(database));
    writeTextFile(config + QStringLiteral("/ORV.ini"), QStringLiteral("[Settings]\nWhatsNew=0\n"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORV_CONFIG_DIR"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    return env;
}

void startupLarge(const Context& ctx) {
    const QString folder = ctx.workFolder + QStringLiteral("/startup");
    QDir().mkpath(folder);
    {
        // Today's dollar rate, so that start-up does not stop at the rate window.
        orv::fb::Attachment db = orv::fb::Attachment::openLocal(ctx.database);
        db.exec(QStringLiteral("UPDATE OR INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) "
                               "VALUES (CURRENT_DATE, '840', 90, 1) MATCHING (DATE_KURS, ID_VAL)"));
    }
    orv::app::AppDatabase::prepareSharedEmbeddedAccess(folder + QStringLiteral("/runtime"));
    const QProcessEnvironment env = programEnvironment(folder, ctx.database);
    const QString select = folder + QStringLiteral("/select.sql");
    writeTextFile(select, QStringLiteral("SELECT 1 FROM RDB$DATABASE;\n"));
    const QStringList isqlArgs{QStringLiteral("-q"),
                               QStringLiteral("-ch"),
                               QStringLiteral("UTF8"),
                               QStringLiteral("-user"),
                               QStringLiteral("SYSDBA"),
                               QStringLiteral("-i"),
                               select,
                               ctx.database};
    // isql-fb once more with the program's answer to the engine's ICU search preloaded.
    QProcessEnvironment preloaded = env;
    preloaded.insert(
        QStringLiteral("LD_PRELOAD"),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("liborv_icu_preload.so")));
    for (int rep = 0; rep < ctx.repeat; ++rep) {
        double program = -1, baseline = -1, peak = 0, withoutSearch = -1;
        for (int run = 0; run < 3; ++run) {
            const double b = timedProcess(QStringLiteral("isql-fb"), isqlArgs, env, QByteArray());
            baseline = baseline < 0 ? b : std::min(baseline, b);
            const double w = timedProcess(QStringLiteral("isql-fb"), isqlArgs, preloaded, QByteArray());
            withoutSearch = withoutSearch < 0 ? w : std::min(withoutSearch, w);
            double runPeak = 0;
            const double p = timedProcess(probeProgram(), {QStringLiteral("--start")}, env,
                                          QByteArrayLiteral("painted"), &runPeak);
            program = program < 0 ? p : std::min(program, p);
            peak = std::max(peak, runPeak);
        }
        printBenchLine(QStringLiteral("startup_large"), 1, program, baseline, peak);
        std::printf("    isql-fb without the engine's ICU search (the program's answer preloaded): %.1f ms, "
                    "ratio %.2f\n",
                    withoutSearch, program / withoutSearch);
        std::fflush(stdout);
    }
}

// The milliseconds from "Выход" to the end of the process: from the probe's "painted" line (the
// command comes right after it) to the process ended.
double timedExit(const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(probeProgram(), {QStringLiteral("--exit")});
    if (!p.waitForStarted(-1)) throw std::runtime_error("cannot start the start-up probe");
    QElapsedTimer t;
    QByteArray out;
    while (!t.isValid() && p.waitForReadyRead(-1)) {
        while (p.canReadLine()) {
            const QByteArray line = p.readLine();
            out += line;
            if (line.startsWith("painted")) t.start();
        }
    }
    p.waitForFinished(-1);
    out += p.readAll();
    if (!t.isValid() || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
        !out.contains("exited"))
        throw std::runtime_error(
            qPrintable(QStringLiteral("exit probe failed: %1").arg(QString::fromUtf8(out))));
    return double(t.nsecsElapsed()) / 1e6;
}

// "Выход" of the main window over the generated database to the end of the process, against
// isql-fb started on the same database to attach, run its first query and end (the whole of
// a process that loads and shuts down the same engine).
void exitLarge(const Context& ctx) {
    const QString folder = ctx.workFolder + QStringLiteral("/exit");
    QDir().mkpath(folder);
    {
        orv::fb::Attachment db = orv::fb::Attachment::openLocal(ctx.database);
        db.exec(QStringLiteral("UPDATE OR INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) "
                               "VALUES (CURRENT_DATE, '840', 90, 1) MATCHING (DATE_KURS, ID_VAL)"));
    }
    orv::app::AppDatabase::prepareSharedEmbeddedAccess(folder + QStringLiteral("/runtime"));
    const QProcessEnvironment env = programEnvironment(folder, ctx.database);
    // No "are you sure" on the way out: the measure is the program's own end.
    writeTextFile(folder + QStringLiteral("/config/ORV.ini"),
                  QStringLiteral("[Settings]\nWhatsNew=0\nDoQueries=0\n"));
    const QString select = folder + QStringLiteral("/select.sql");
    writeTextFile(select, QStringLiteral("SELECT 1 FROM RDB$DATABASE;\n"));
    const QStringList isqlArgs{QStringLiteral("-q"),
                               QStringLiteral("-ch"),
                               QStringLiteral("UTF8"),
                               QStringLiteral("-user"),
                               QStringLiteral("SYSDBA"),
                               QStringLiteral("-i"),
                               select,
                               ctx.database};
    for (int rep = 0; rep < ctx.repeat; ++rep) {
        double program = -1, baseline = -1;
        for (int run = 0; run < 3; ++run) {
            const double b = timedProcess(QStringLiteral("isql-fb"), isqlArgs, env, QByteArray());
            baseline = baseline < 0 ? b : std::min(baseline, b);
            const double p = timedExit(env);
            program = program < 0 ? p : std::min(program, p);
        }
        printBenchLine(QStringLiteral("exit_large"), 1, program, baseline, 0);
    }
}

} // namespace

void addStartupBenchmarks(std::vector<Benchmark>& out) {
    out.push_back({QStringLiteral("startup_large"), QStringLiteral("db"), startupLarge});
    out.push_back({QStringLiteral("exit_large"), QStringLiteral("db"), exitLarge});
}

} // namespace orv::bench
