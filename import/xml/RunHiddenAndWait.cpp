#include "import/xml/RunHiddenAndWait.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

namespace orv::xmlimport {

namespace {

// Ends the program's process group (its id is the program's own, see below), then the program
// itself should the group be gone, and waits for the program.
void endGroup(QProcess& process) {
    const auto pid = static_cast<pid_t>(process.processId());
    if (pid > 0) ::kill(-pid, SIGKILL);
    process.kill();
    process.waitForFinished(-1);
}

} // namespace

void RunHiddenAndWait(const QString& program, const QStringList& arguments, const QString& folder,
                      int timeoutSeconds, const std::function<bool()>& cancelRequested) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // A group of its own, so that what the program starts ends with it.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QIODevice::NotOpen);
    if (!process.waitForStarted(-1))
        throw orv::load::LoadError(
            QStringLiteral("Не удается запустить %1: %2").arg(program, process.errorString()));

    // The windows repaint while the converter runs.
    QEventLoop loop;
    bool timedOut = false;
    bool cancelled = false;
    QTimer limit;
    limit.setSingleShot(true);
    QTimer watch;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (!cancelRequested()) return;
        cancelled = true;
        loop.quit();
    });
    if (timeoutSeconds > 0) limit.start(timeoutSeconds * 1000);
    if (cancelRequested) watch.start(100);
    if (process.state() != QProcess::NotRunning)
        loop.exec(cancelRequested ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);

    if ((timedOut || cancelled) && process.state() != QProcess::NotRunning) {
        endGroup(process);
        if (cancelled) throw ConversionCancelled();
        throw orv::load::LoadError(
            QStringLiteral("Конвертер не завершил работу за %1 с и был остановлен").arg(timeoutSeconds));
    }
    if (process.exitStatus() != QProcess::NormalExit)
        throw orv::load::LoadError(QStringLiteral("Конвертер завершился аварийно"));
    if (process.exitCode() != 0)
        throw orv::load::LoadError(
            QStringLiteral("Конвертер завершился с ошибкой, код %1").arg(process.exitCode()));
}

} // namespace orv::xmlimport
