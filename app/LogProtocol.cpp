/*
 * Keeps the program's date and time formats, the log folder, the append-only Protocol.txt and the
 * start-up switches read from the command line. The folder and the debug flag are function-local
 * statics that are set at start-up and read from every caller.
 */
#include "app/LogProtocol.h"

#include "app/ProgramPaths.h"
#include "platform/core/OwnFile.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace orv::app {

namespace {
QString& logFolderRef() {
    static QString folder;
    return folder;
}
bool& debugRef() {
    static bool on = false;
    return on;
}
} // namespace

QString shortDateFormat() {
    return QStringLiteral("dd.MM.yyyy");
}
QString longTimeFormat() {
    // "H" gives the hour without a leading zero.
    return QStringLiteral("H:mm:ss");
}

QString dateTimeText(const QDateTime& moment) {
    return moment.toString(shortDateFormat()) + QLatin1Char(' ') + moment.toString(longTimeFormat());
}

void setLogFolder(const QString& folder) {
    logFolderRef() = folder;
}

// An empty folder is resolved on the first call and cached. Calling setLogFolder with an empty
// string makes the next call resolve it again.
QString logFolder() {
    QString& folder = logFolderRef();
    if (folder.isEmpty()) folder = ProgramPaths::logDir();
    return folder;
}

QString protocolPath() {
    return QDir(logFolder()).filePath(QStringLiteral("Protocol.txt"));
}

// The file is opened on each call and closed when the QFile goes out of scope. A short write or a
// failed flush counts as failure.
bool LogProtocol(const QString& message) {
    const QString path = protocolPath();
    QFile file;
    QString error;
    // A link planted in its place is not followed, another account's file not written into.
    if (!appendOwnFile(file, path, &error)) {
        qWarning("Protocol.txt: %s", qPrintable(error));
        return false;
    }
    const QByteArray line =
        (dateTimeText(QDateTime::currentDateTime()) + QLatin1Char(' ') + message + QLatin1Char('\n'))
            .toUtf8();
    if (file.write(line) != line.size() || !file.flush()) {
        qWarning("Protocol.txt: cannot write %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

bool isDebugSwitch(const QStringList& arguments) {
    // Only the first parameter counts, so "debug" and "Debug" both switch the trace on.
    return arguments.size() > 1 && arguments.at(1).toUpper() == QLatin1String("DEBUG");
}

bool isExpertSwitch(const QStringList& arguments) {
    return arguments.size() > 1 && arguments.at(1) == QLatin1String("-expert");
}

void setDebugMode(bool on) {
    debugRef() = on;
}
bool debugMode() {
    return debugRef();
}

void traceStartup(const QString& message) {
    if (debugRef()) LogProtocol(message);
}

} // namespace orv::app
