/*
 * Starts a child program and times it: timedProcess merges its output, reads it line by line until
 * a line begins with the marker, then waits for its end. One budget, kProcessLimitMs counted from
 * before the start, covers the marker and the end together. When a process runs past it, overdue
 * kills it and throws with its last output. The path and environment come from this program's own
 * folder.
 */
#include "bench/ProbeProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <stdexcept>

namespace orv::bench {

QProcessEnvironment withProgramsIcuAnswer(QProcessEnvironment env) {
    // insert replaces any LD_PRELOAD already in `env` rather than adding to it.
    env.insert(
        QStringLiteral("LD_PRELOAD"),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("liborv_icu_preload.so")));
    return env;
}

QString probeProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orv_startup_probe"));
}

void writeTextFile(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        throw std::runtime_error(qPrintable(QStringLiteral("cannot write %1").arg(path)));
}

void overdue(QProcess& p, const QString& program, const QByteArray& out) {
    p.kill();
    p.waitForFinished(5000);
    throw std::runtime_error(qPrintable(QStringLiteral("%1 did not finish within %2 s: %3")
                                            .arg(program)
                                            .arg(kProcessLimitMs / 1000)
                                            .arg(QString::fromUtf8(out.right(2000)))));
}

double timedProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                    const QByteArray& marker, double* peakMib, TimedTo to) {
    QProcess p;
    p.setProcessEnvironment(env);
    // Merged channels let a marker or peak line printed on stderr be seen, and put both streams
    // into the failure message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForStarted(kProcessLimitMs))
        throw std::runtime_error(qPrintable(QStringLiteral("cannot start %1").arg(program)));
    QByteArray out;
    double ms = -1;
    if (!marker.isEmpty()) {
        while (ms < 0) {
            const qint64 left = kProcessLimitMs - t.elapsed();
            if (left <= 0) overdue(p, program, out);
            // No data before the deadline while the process still runs means it is overdue. If it
            // ended without the marker, the break leaves ms at -1, which the check below turns
            // into a failure.
            if (!p.waitForReadyRead(int(left))) {
                if (p.state() == QProcess::Running) overdue(p, program, out + p.readAll());
                break;
            }
            while (p.canReadLine()) {
                const QByteArray line = p.readLine();
                out += line;
                if (line.startsWith(marker)) {
                    ms = double(t.nsecsElapsed()) / 1e6;
                    const int at = line.indexOf("peak_kb=");
                    // The 8 skips "peak_kb=", so "peak_kb=204800" gives 200 MiB.
                    if (peakMib && at >= 0) *peakMib = line.mid(at + 8).trimmed().toDouble() / 1024.0;
                    break;
                }
            }
        }
    }
    const qint64 left = kProcessLimitMs - t.elapsed();
    if (left <= 0 || !p.waitForFinished(int(left))) {
        if (p.state() == QProcess::Running) overdue(p, program, out + p.readAll());
    }
    // With End, the time runs to the exit, but only once the marker was seen; ms stays -1
    // otherwise.
    if (marker.isEmpty() || (to == TimedTo::End && ms >= 0)) ms = double(t.nsecsElapsed()) / 1e6;
    out += p.readAll();
    // "Statement failed" in the output fails the run even when the exit code is 0.
    if (ms < 0 || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
        out.contains("Statement failed"))
        throw std::runtime_error(qPrintable(QStringLiteral("%1 failed (exit %2, %3): %4")
                                                .arg(program)
                                                .arg(p.exitCode())
                                                .arg(p.errorString(), QString::fromUtf8(out.left(2000)))));
    return ms;
}

} // namespace orv::bench
