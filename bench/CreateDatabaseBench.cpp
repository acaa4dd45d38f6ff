// A new database from db/ as the program makes its embedded default one at its first start
// (forced writes switched on once the schema is in), against the same scripts run by isql-fb
// into a new file with forced writes off. Each side is timed as one process that loads the
// engine, as a first start does (orv_startup_probe --create; isql-fb once), from its start to its
// end (the program's "created" line still required, for its peak), both with the engine
// configuration the program writes for itself and the program's answer to the engine's ICU
// search (preloaded into isql-fb).

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"
#include "bench/ProbeProcess.h"

#include "platform/fb/DatabaseBuilder.h"
#include "platform/fb/ScriptRunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <stdexcept>

namespace orv::bench {

namespace {

void run(const QString& program, const QStringList& args,
         const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted())
        throw std::runtime_error(qPrintable(QStringLiteral("cannot start %1").arg(program)));
    if (!p.waitForFinished(kProcessLimitMs) && p.state() == QProcess::Running)
        overdue(p, program, p.readAll());
    const QByteArray out = p.readAll();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || out.contains("Statement failed"))
        throw std::runtime_error(
            qPrintable(QStringLiteral("%1 failed: %2").arg(program, QString::fromUtf8(out.left(2000)))));
}

void writeText(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        throw std::runtime_error(qPrintable(QStringLiteral("cannot write %1").arg(path)));
}

// isql-fb: the empty database made by one run and its forced writes switched off with gfix
// (isql cannot create without forced writes, and a script run with them on waits for the disk at
// every page: several times the whole run), both untimed; then the scripts of db/ in order by a
// second run, the one timed. The baseline is one process as the program's side is; it does less
// than the program's (which makes its file in its own process), never more.
double isqlBaseline(const QString& folder) {
    const QString db = folder + QStringLiteral("/isql.fdb");
    QFile::remove(db);
    const QString create = folder + QStringLiteral("/create.sql");
    writeText(
        create,
        QStringLiteral("SET SQL DIALECT 3;\nCREATE DATABASE '%1' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8 "
                       "COLLATION UNICODE;\n")
            .arg(db));
    QString inputs;
    for (const QString& f : orv::fb::sqlFilesOf(sqlFolder()))
        inputs += QStringLiteral("INPUT '%1';\n").arg(f);
    inputs += QStringLiteral("COMMIT;\n");
    const QString all = folder + QStringLiteral("/all.sql");
    writeText(all, inputs);

    const QProcessEnvironment env = withProgramsIcuAnswer(QProcessEnvironment::systemEnvironment());
    run(QStringLiteral("isql-fb"),
        {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
         QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-i"), create},
        env);
    run(QStringLiteral("gfix"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-write"),
                                 QStringLiteral("async"), db});
    QElapsedTimer t;
    t.start();
    run(QStringLiteral("isql-fb"),
        {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
         QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-i"), all, db},
        env);
    const qint64 ns = t.nsecsElapsed();
    QFile::remove(db);
    return double(ns) / 1e6;
}

int statementCount() {
    int n = 0;
    for (const QString& path : orv::fb::sqlFilesOf(sqlFolder())) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            n += int(orv::fb::splitScript(QString::fromUtf8(f.readAll())).size());
    }
    return n;
}

// Each side runs three times, in turn; the best time of each is compared (the machine is
// shared, so single runs wander).
void createDatabase(const Context& ctx) {
    const QString folder = ctx.workFolder + QStringLiteral("/create");
    QDir().mkpath(folder);
    const int statements = statementCount();
    for (int rep = 0; rep < ctx.repeat; ++rep) {
        double baseline = -1;
        Timing best;
        double peak = 0;
        for (int run = 0; run < 3; ++run) {
            const double b = isqlBaseline(folder);
            baseline = baseline < 0 ? b : std::min(baseline, b);
            const QString db = folder + QStringLiteral("/orv.fdb");
            QFile::remove(db);
            double programPeak = 0;
            const double programMs =
                timedProcess(probeProgram(), {QStringLiteral("--create"), db, sqlFolder()},
                             QProcessEnvironment::systemEnvironment(), QByteArrayLiteral("created"),
                             &programPeak, TimedTo::End);
            if (!QFile::exists(db)) throw std::runtime_error("the program made no database");
            QFile::remove(db);
            best.ms = run == 0 ? programMs : std::min(best.ms, programMs);
            peak = std::max(peak, programPeak);
        }
        printBenchLine(QStringLiteral("create_database"), statements, best.ms, baseline, peak);
    }
}

} // namespace

void addCreateDatabaseBenchmarks(std::vector<Benchmark>& out) {
    out.push_back({QStringLiteral("create_database"), QString(), createDatabase});
}

} // namespace orv::bench
