// Start-up of the program over the generated database, from starting the process to its end
// once the main window is painted (orv_startup_probe --start: the database attached and checked,
// the data module created, its datasets opened, the main window shown and painted, then the
// attachment closed, the engine shut down and the process ended), against isql-fb started on the
// same database running what start-up sends the engine (the checks at connect, today's dollar
// rate, the procedures and datasets only prepared, and the datasets the data module opens,
// recorded from a module made in this process), each statement with its values written in, each
// select limited to the rows the program fetched (and one more where its last fetch found the end
// of the list), to its end (its attachment closed and the engine shut down as the process ends).
// bench/StartupTrace.sh compares the two sides' statements in the engine's audit trace. Both sides
// are new processes that load the embedded engine, with the same engine configuration (the one
// the program writes for itself: FIREBIRD, set up as the program sets it up before the child
// starts, so both read it) and the same answer to the engine's ICU search (the program's own,
// preloaded into isql-fb). A second line keeps the earlier baseline: isql-fb as installed,
// searching ICU itself, attaching and running one query. Both run on a copy of the database
// (start-up needs today's dollar rate, which the measure writes).

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"
#include "bench/OpenRecorder.h"
#include "bench/ProbeProcess.h"

#include "app/AppDatabase.h"
#include "app/StartupProgress.h"
#include "app/dm/DmStatements.h"
#include "app/dm/TDM.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/NamedSql.h"
#include "platform/fb/SchemaUpgrade.h"
#include "platform/settings/SettingsIni.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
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

class StillTimer : public orv::dm::CascadeTimer {
public:
    void start() override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void setInterval(int ms) override { m_interval = ms; }
    int interval() const override { return m_interval; }

private:
    bool m_active = false;
    int m_interval = 0;
};

struct NoProgress : orv::app::StartupProgress {
    void SetProgressMax(int) override {}
    void StepProgress() override {}
};

// A value written into a statement's text for isql.
QString literal(const orv::fb::Value& value) {
    const QVariant v = value.toVariant();
    if (v.isNull() || !v.isValid()) return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return v.toString();
    case QMetaType::QDate:
        return QStringLiteral("DATE '%1'").arg(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QDateTime:
        return QStringLiteral("TIMESTAMP '%1'")
            .arg(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    default: {
        QString t = v.toString();
        t.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    }
    }
}

// The statement with each "?" marker (outside quotes and comments) replaced by its value.
QString withValues(const Opened& o) {
    const orv::fb::NamedSql named = orv::fb::parseNamedSql(o.sql);
    QString out;
    int marker = 0;
    const QString& sql = named.sql;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? sql.size() - 1 : end;
            out += sql.mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char('?')) {
            const QString name = named.markers.value(marker++);
            orv::fb::Value v;
            for (const auto& p : o.params)
                if (p.name.compare(name, Qt::CaseInsensitive) == 0) v = p.value;
            out += literal(v);
        } else {
            out += c;
        }
    }
    return out;
}

// What start-up runs on an administrator's local attachment before the data module opens its
// datasets: the schema version, whether the office role lacks rights on any object (the role and
// the grant procedure looked up first), the version kept for the title; then the data module's
// check of today's dollar rate. Each with its values, as the program sends them, and all its rows
// read (rows -1).
std::vector<Opened> connectChecks() {
    const auto lookup = [](const char* table, const char* column, const char* name) {
        return Opened{QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :N")
                          .arg(QLatin1String(table), QLatin1String(column)),
                      {{QStringLiteral("N"), QString::fromLatin1(name)}},
                      -1};
    };
    const Opened version{QStringLiteral("SELECT DB_VERSION FROM ZZSYSINFO"), {}, -1};
    return {version,
            lookup("RDB$ROLES", "RDB$ROLE_NAME", "ORV_USER"),
            lookup("RDB$PROCEDURES", "RDB$PROCEDURE_NAME", "ORV_OFFICE_RIGHTS"),
            Opened{orv::fb::officeRightsMissingQuery(), {}, -1},
            version,
            Opened{orv::dm::DmStatements::instance().text(QStringLiteral("usdRateToday")),
                   {{QStringLiteral("TODAY"), QDate::currentDate()}},
                   -1}};
}

// Statements the engine only prepares (isql shows their plans and runs nothing), with the "?"
// markers the program sends.
QString preparedOnly(const QStringList& statements) {
    QString out = QStringLiteral("SET PLANONLY ON;\n");
    for (const QString& sql : statements)
        out += orv::fb::parseNamedSql(sql).sql + QStringLiteral(";\n");
    return out + QStringLiteral("SET PLANONLY OFF;\n");
}

// A select limited to the rows the program fetched: one more for a list whose last fetch found
// its end (isql's fetch after the last row finds it too), every row for rows -1.
QString limited(const Opened& o) {
    const qsizetype count = o.rows < 0 ? 0 : o.ended ? o.rows + 1 : o.rows;
    return QStringLiteral("SET ROWCOUNT %1;\n%2;\n").arg(count).arg(withValues(o));
}

// What start-up runs on the database up to the first screen, as an isql script: the checks at
// connect, today's dollar rate, the data module's four procedures prepared, then its datasets in
// the order it opens them (recorded from a module made in this process), qDoBF and qBFReport
// prepared where the module prepares them, after qUCUsl.
QString firstScreenScript(const Context& ctx, const QString& database) {
    orv::fb::Attachment db = orv::fb::Attachment::openLocal(database);
    orv::SettingsIni settings(ctx.workFolder + QStringLiteral("/startup-record.ini"));
    orv::dm::TDM::Context hooks;
    hooks.bindDataSources = [](orv::dm::TDM&) {};
    hooks.rateMissingForToday = [] {};
    hooks.repaintSplash = [] {};
    hooks.trace = [](const QString&) {};
    hooks.today = [] { return QDate::currentDate(); };
    hooks.timers = [](const QString&) { return std::unique_ptr<orv::dm::CascadeTimer>(new StillTimer); };
    orv::dm::TDM dm(db, settings, std::move(hooks));
    OpenRecorder recorder(dm);
    const std::vector<Opened> opens = recorder.record([&] {
        NoProgress progress;
        dm.DMCreate(progress);
    });
    QString script;
    for (const Opened& o : connectChecks())
        script += limited(o);
    const orv::dm::DmStatements& texts = orv::dm::DmStatements::instance();
    script +=
        preparedOnly({texts.text(QStringLiteral("spGenerateID")), texts.text(QStringLiteral("spAddBlanks")),
                      texts.text(QStringLiteral("spPeni")), texts.text(QStringLiteral("spRecalcVB"))});
    QStringList preparedDatasets;
    for (const char* name : {"qDoBF", "qBFReport"}) {
        const auto* q = dm.findChild<orv::data::Query*>(QString::fromLatin1(name));
        if (!q) throw std::runtime_error(std::string("no dataset ") + name);
        preparedDatasets << q->expandedSql();
    }
    bool preparedDone = false;
    for (std::size_t i = 0; i < opens.size(); ++i) {
        script += limited(opens[i]);
        const bool lastOfUCUsl = opens[i].name == QLatin1String("qUCUsl") &&
                                 (i + 1 == opens.size() || opens[i + 1].name != QLatin1String("qUCUsl"));
        if (lastOfUCUsl && !preparedDone) {
            script += preparedOnly(preparedDatasets);
            preparedDone = true;
        }
    }
    if (!preparedDone) throw std::runtime_error("the data module did not open qUCUsl");
    return script;
}

void startupLarge(const Context& ctx) {
    const QString folder = ctx.workFolder + QStringLiteral("/startup");
    QDir().mkpath(folder);
    const QString database = databaseCopy(ctx, folder + QStringLiteral("/db"));
    {
        // Today's dollar rate, so that start-up does not stop at the rate window.
        orv::fb::Attachment db = orv::fb::Attachment::openLocal(database);
        db.exec(QStringLiteral("UPDATE OR INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) "
                               "VALUES (CURRENT_DATE, '840', 90, 1) MATCHING (DATE_KURS, ID_VAL)"));
    }
    // Recorded before the engine is set up for the processes that share the database.
    const QString firstScreen = folder + QStringLiteral("/first-screen.sql");
    writeTextFile(firstScreen, firstScreenScript(ctx, database));
    QDir().mkpath(folder + QStringLiteral("/runtime"));
    orv::app::AppDatabase::prepareSharedEmbeddedAccess(folder + QStringLiteral("/runtime"));
    const QProcessEnvironment env = programEnvironment(folder, database);
    const QString select = folder + QStringLiteral("/select.sql");
    writeTextFile(select, QStringLiteral("SELECT 1 FROM RDB$DATABASE;\n"));
    const auto isqlArgs = [&](const QString& script) {
        return QStringList{QStringLiteral("-q"),
                           QStringLiteral("-b"),
                           QStringLiteral("-ch"),
                           QStringLiteral("UTF8"),
                           QStringLiteral("-user"),
                           QStringLiteral("SYSDBA"),
                           QStringLiteral("-i"),
                           script,
                           database};
    };
    const QProcessEnvironment preloaded = withProgramsIcuAnswer(env);
    for (int rep = 0; rep < ctx.repeat; ++rep) {
        double program = -1, baseline = -1, peak = 0, installed = -1;
        for (int run = 0; run < 3; ++run) {
            double runPeak = 0;
            const double p = timedProcess(probeProgram(), {QStringLiteral("--start")}, env,
                                          QByteArrayLiteral("painted"), &runPeak, TimedTo::End);
            program = program < 0 ? p : std::min(program, p);
            peak = std::max(peak, runPeak);
            const double b =
                timedProcess(QStringLiteral("isql-fb"), isqlArgs(firstScreen), preloaded, QByteArray());
            baseline = baseline < 0 ? b : std::min(baseline, b);
            const double i = timedProcess(QStringLiteral("isql-fb"), isqlArgs(select), env, QByteArray());
            installed = installed < 0 ? i : std::min(installed, i);
        }
        printBenchLine(QStringLiteral("startup_large"), 1, program, baseline, peak);
        printBenchLine(QStringLiteral("startup_large_vs_installed_isql"), 1, program, installed, peak);
        std::fflush(stdout);
    }
}

// The milliseconds from "Выход" to the end of the process: from the probe's "painted" line (the
// command comes right after it) to the process ended.
double timedExit(const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer all;
    all.start();
    p.start(probeProgram(), {QStringLiteral("--exit")});
    if (!p.waitForStarted(kProcessLimitMs)) throw std::runtime_error("cannot start the start-up probe");
    QElapsedTimer t;
    QByteArray out;
    const auto left = [&all] { return int(std::max<qint64>(1, kProcessLimitMs - all.elapsed())); };
    while (!t.isValid() && p.waitForReadyRead(left())) {
        while (p.canReadLine()) {
            const QByteArray line = p.readLine();
            out += line;
            if (line.startsWith("painted")) t.start();
        }
    }
    if (!p.waitForFinished(left()) && p.state() == QProcess::Running)
        overdue(p, probeProgram(), out + p.readAll());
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
    const QString database = databaseCopy(ctx, folder + QStringLiteral("/db"));
    {
        orv::fb::Attachment db = orv::fb::Attachment::openLocal(database);
        db.exec(QStringLiteral("UPDATE OR INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) "
                               "VALUES (CURRENT_DATE, '840', 90, 1) MATCHING (DATE_KURS, ID_VAL)"));
    }
    QDir().mkpath(folder + QStringLiteral("/runtime"));
    orv::app::AppDatabase::prepareSharedEmbeddedAccess(folder + QStringLiteral("/runtime"));
    const QProcessEnvironment env = programEnvironment(folder, database);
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
                               database};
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
