#include "import/xml/RunHiddenAndWait.h"

#include "import/framework/LoadErrors.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace orv::xmlimport {

void RunHiddenAndWait(const QString& program, const QStringList& arguments, const QString& folder,
                      int timeoutSeconds) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::NotOpen);
    if (!process.waitForStarted(-1))
        throw orv::load::LoadError(
            QStringLiteral("Не удается запустить %1: %2").arg(program, process.errorString()));

    // The windows repaint while the converter runs; the user's input waits.
    QEventLoop loop;
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    if (timeoutSeconds > 0) limit.start(timeoutSeconds * 1000);
    if (process.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (timedOut && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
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
