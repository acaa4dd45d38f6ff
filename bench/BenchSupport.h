#pragma once
// What the benchmark programs share: the embedded engine's folders, the database scripts, a
// temporary folder, peak memory from /proc/self/status and a line of the result table.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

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

// One measure against its baseline of the same run, as one line:
// "BENCH name=<measure> rows=<n> program_ms=<t> baseline_ms=<t> ratio=<program/baseline> peak_mib=<m>".
void printBenchLine(const QString& name, int rows, double programMs, double baselineMs, double peakMib);

// The header of the result table.
void printTableHeader();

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
