/*
 * Helpers the benchmarks share, built on Linux process facilities. prepareEngine and sqlFolder
 * give the embedded engine its folders and the scripts' location. databaseCopy and rowsText let a
 * measure write to a private database and compare results as text. Memory figures come from
 * /proc/self/status, and the peak can be restarted through /proc/self/clear_refs. Measure, timed,
 * writeInChild and the print functions produce the timings and the output lines. Options parses
 * the command line, and the quick flag is a process-wide switch.
 */
#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "platform/fb/ResultSet.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace orv::bench {

void prepareEngine(const QString& workFolder) {
    const QString lockDir = workFolder + QStringLiteral("/fb-lock");
    const QString tmpDir = workFolder + QStringLiteral("/fb-tmp");
    // mkpath also succeeds when the folder already exists, so a reused work folder is fine.
    QDir().mkpath(lockDir);
    QDir().mkpath(tmpDir);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lockDir));
    qputenv("FIREBIRD_TMP", QFile::encodeName(tmpDir));
}

QString sqlFolder() {
    const QString env = qEnvironmentVariable("ORV_SOURCE_DIR");
    // An empty ORV_SOURCE_DIR counts as unset, so the compiled-in path is used.
    return (env.isEmpty() ? QStringLiteral(ORV_BENCH_SOURCE_DIR) : env) + QStringLiteral("/db");
}

QString rowsText(const orv::fb::ResultSet& rows) {
    QString out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        for (int c = 0; c < rows.columnCount(); ++c)
            out += rows.value(r, c).toString() + QLatin1Char('|');
        out += QLatin1Char('\n');
    }
    return out;
}

QString databaseCopy(const Context& ctx, const QString& folder) {
    QDir().mkpath(folder);
    const QString copy = folder + QStringLiteral("/orv.fdb");
    // The old copy is removed first, since QFile::copy does not overwrite an existing file.
    QFile::remove(copy);
    if (!QFile::copy(ctx.database, copy)) throw std::runtime_error("cannot copy the database");
    // Makes the copy readable and writable by its owner, whatever mode the copy left on it.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

namespace {

long statusValueKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.startsWith(prefix)) continue;
        const QList<QByteArray> parts = line.mid(prefix.size()).simplified().split(' ');
        // For "VmHWM:   51234 kB" the text after the prefix simplifies to "51234 kB" and the first
        // word gives 51234; -1 means the file or the key could not be read.
        return parts.isEmpty() ? -1 : parts.first().toLong();
    }
    return -1;
}

} // namespace

long peakMemoryKb() {
    return statusValueKb("VmHWM");
}
long currentMemoryKb() {
    return statusValueKb("VmRSS");
}

bool resetPeakMemory() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    // Accepted only when the single byte was written.
    return f.write("5") == 1;
}

void writeInChild(const std::function<void()>& write) {
    // Flushed before the fork so that buffered output is not printed twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int code = 0;
        try {
            write();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "writing in the child failed: %s\n", e.what());
            code = 1;
        } catch (...) {
            code = 1;
        }
        std::fflush(stderr);
        // _exit skips exit handlers and stdio flushing, which is why stderr is flushed just above.
        _exit(code);
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other error throws.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waiting for the writing child failed");
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the writing child failed");
}

Measure::Measure(QString name) : m_name(std::move(name)) {
    m_peakReset = resetPeakMemory();
    m_timer.start();
}

void Measure::finish(const QString& note) {
    const qint64 ns = m_timer.nsecsElapsed();
    const long peak = peakMemoryKb();
    // For example, 1234567 ns prints as "1.2" ms; the name is left-aligned in 44 columns because
    // the field width is negative.
    const QString line = QStringLiteral("%1 %2 %3%4 %5")
                             .arg(m_name, -44)
                             .arg(double(ns) / 1e6, 12, 'f', 1)
                             .arg(double(peak) / 1024.0, 10, 'f', 1)
                             .arg(m_peakReset ? QLatin1Char(' ') : QLatin1Char('*'))
                             .arg(note);
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void printTableHeader() {
    const QString head = QStringLiteral("%1 %2 %3  %4")
                             .arg(QStringLiteral("benchmark"), -44)
                             .arg(QStringLiteral("time, ms"), 12)
                             .arg(QStringLiteral("peak, MiB"), 10)
                             .arg(QStringLiteral("note"));
    // The rule under the header is 20 characters longer than the header text.
    std::printf("%s\n%s\n", head.toUtf8().constData(), QByteArray(head.size() + 20, '-').constData());
    std::fflush(stdout);
}

void printBenchLine(const QString& name, qint64 rows, double programMs, double baselineMs, double peakMib) {
    const QString base = baselineMs >= 0 ? QString::number(baselineMs, 'f', 1) : QStringLiteral("-");
    // The ratio needs a positive baseline; a zero baseline still prints its time but "-" as ratio.
    // For example, 150 ms against 100 ms prints 1.50.
    const QString ratio =
        baselineMs > 0 ? QString::number(programMs / baselineMs, 'f', 2) : QStringLiteral("-");
    const QString line =
        QStringLiteral("BENCH name=%1 rows=%2 program_ms=%3 baseline_ms=%4 ratio=%5 peak_mib=%6")
            .arg(name)
            .arg(rows)
            .arg(programMs, 0, 'f', 1)
            .arg(base, ratio)
            .arg(peakMib, 0, 'f', 1);
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

Timing timed(const std::function<void()>& body) {
    // The reset's result is not checked, so the peak may cover the whole process.
    resetPeakMemory();
    QElapsedTimer t;
    t.start();
    body();
    Timing r;
    r.ms = double(t.nsecsElapsed()) / 1e6;
    r.peakMib = peakMib();
    return r;
}

double peakMib() {
    return double(peakMemoryKb()) / 1024.0;
}

namespace {
// Set from --quick before the benchmarks run.
bool g_quick = false;
} // namespace

bool quickRun() {
    return g_quick;
}
void setQuickRun(bool on) {
    g_quick = on;
}

Options::Options(const QStringList& args) : m_args(args) {}

bool Options::has(const QString& name) const {
    const QString flag = QStringLiteral("--") + name;
    for (const QString& a : m_args)
        if (a == flag || a.startsWith(flag + QLatin1Char('='))) return true;
    return false;
}

QString Options::text(const QString& name, const QString& fallback) const {
    const QString flag = QStringLiteral("--") + name;
    for (int i = 0; i < m_args.size(); ++i) {
        if (m_args[i].startsWith(flag + QLatin1Char('='))) return m_args[i].mid(flag.size() + 1);
        // For "--name value" the following argument is taken as the value, whatever it looks like.
        if (m_args[i] == flag && i + 1 < m_args.size()) return m_args[i + 1];
    }
    return fallback;
}

int Options::number(const QString& name, int fallback) const {
    bool ok = false;
    const int v = text(name).toInt(&ok);
    // A missing or non-numeric value gives the fallback.
    return ok ? v : fallback;
}

} // namespace orv::bench
