#pragma once
// Measures that time a process of their own: the program's start-up probe (orv_startup_probe,
// built beside orv_bench) and the engine's tools run on the same files.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace orv::bench {

// orv_startup_probe beside this program.
QString probeProgram();

// `env` with the program's answer to the engine's ICU search (platform/fb/InstalledIcu) put into
// another program through LD_PRELOAD (liborv_icu_preload.so beside this program), so that an
// engine tool starts as the program's own process does.
QProcessEnvironment withProgramsIcuAnswer(QProcessEnvironment env);

// Writes a text file in UTF-8; throws when it cannot.
void writeTextFile(const QString& path, const QString& text);

// A probe that stops at a dialog or hangs ends the measure instead of waiting for ever: no
// process these measures start takes more than a few seconds on a sound run.
constexpr int kProcessLimitMs = 300'000;
// Kills `p`, which has run past the limit, and throws naming `program` with its last output.
[[noreturn]] void overdue(QProcess& p, const QString& program, const QByteArray& out);

// Where the time of a process ends: at its marker line, or at its end (the marker still
// required, for the peak it gives).
enum class TimedTo { Marker, End };

// Starts `program` and returns the milliseconds until it printed a line beginning with `marker`
// (until it ended when `marker` is empty or `to` is End). Throws when it cannot start, fails or
// never prints the marker. A line "... peak_kb=<n>" sets *peakMib.
double timedProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                    const QByteArray& marker, double* peakMib = nullptr, TimedTo to = TimedTo::Marker);

} // namespace orv::bench
