#pragma once
// What the benchmark programs share: the embedded engine's folders, the database scripts, a
// temporary folder, peak memory from /proc/self/status and a line of the result table.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>

namespace orv::bench {

// Points FIREBIRD_LOCK and FIREBIRD_TMP at folders under `workFolder` (before the first attach).
void prepareEngine(const QString& workFolder);

// The db/ folder of the source tree (ORV_SOURCE_DIR overrides the one compiled in).
QString sqlFolder();

// Peak resident memory of the process in KiB (VmHWM), and the current one (VmRSS).
long peakMemoryKb();
long currentMemoryKb();
// Starts a new peak: the kernel's peak counter is set to the current resident size. Returns
// false where the kernel does not allow it (the peak then covers the whole run).
bool resetPeakMemory();

// Runs `write` in a child process that ends at once (no exit handlers of this one run): what
// writing takes of the heap is the child's, so that a peak measured after it is the measured
// step's alone. The child must not touch the database engine. Throws when the child fails.
void writeInChild(const std::function<void()>& write);

// One measured step: time from construction to finish(), peak memory over the same span.
class Measure {
public:
    explicit Measure(QString name);
    // Ends the measurement and prints the table row ("name  ms  peak MiB  note").
    void finish(const QString& note = {});

private:
    QString m_name;
    QElapsedTimer m_timer;
    bool m_peakReset = false;
};

// The header of the result table.
void printTableHeader();

// One result line of a measure, the form scripts/bench.sh prints and bench/RESULTS.md quotes:
//   BENCH name=<measure> rows=<n> program_ms=<t> baseline_ms=<t> ratio=<program/baseline> peak_mib=<m>
// A measure without a baseline passes a negative baselineMs: baseline_ms and ratio print "-".
void printBenchLine(const QString& name, qint64 rows, double programMs, double baselineMs, double peakMib);

// Peak resident memory in MiB since the last resetPeakMemory() (of the whole process when the
// kernel does not allow the reset).
double peakMib();

// The time and the peak resident memory of one run of a step.
struct Timing {
    double ms = 0;
    double peakMib = 0;
};
Timing timed(const std::function<void()>& body);

// Whether the run is the quick one (orv_bench --quick): measures use their smaller sizes.
bool quickRun();
void setQuickRun(bool on);

// Command-line options of the form --name=value or --name value.
class Options {
public:
    Options(const QStringList& args);
    bool has(const QString& name) const;
    QString text(const QString& name, const QString& fallback = {}) const;
    int number(const QString& name, int fallback) const;

private:
    QStringList m_args;
};

} // namespace orv::bench
