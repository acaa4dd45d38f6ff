#include "import/xml/RunHiddenAndWait.h"

#include "import/framework/LoadErrors.h"

#include <QProcess>

namespace orv::xmlimport {

void RunHiddenAndWait(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::NotOpen);
    if (!process.waitForStarted(-1))
        throw orv::load::LoadError(QStringLiteral("Не удается запустить %1: %2").arg(program, process.errorString()));
    process.waitForFinished(-1);
}

} // namespace orv::xmlimport
