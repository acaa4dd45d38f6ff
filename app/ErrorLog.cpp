/*
 * Keeps the error log as an INI-style text file, one section per moment and one "key=value" line
 * per error. Each write reads the whole file into lines, finds or appends the moment's section,
 * picks a key not yet used in that section, and writes all lines back through replaceOwnFile. A
 * process-wide pointer, set by setShownErrorLog, decides whether logShownError records anything.
 */
#include "app/ErrorLog.h"

#include "app/LogProtocol.h"
#include "platform/core/OwnFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

#include <utility>

namespace orv::app {

namespace {

QString oneLine(QString text) {
    // The "\r\n" pair is replaced first so it becomes one "\n" marker rather than two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    return text;
}

bool isSection(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

// A line without '=' yields an empty key, which still counts as a key of its section.
QString keyOf(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

} // namespace

ErrorLog::ErrorLog(QString path) : path_(std::move(path)) {}

namespace {
// Function-local static, so the pointer starts null and stays null until setShownErrorLog is
// called.
ErrorLog*& shownErrorLog() {
    static ErrorLog* log = nullptr;
    return log;
}
} // namespace

void setShownErrorLog(ErrorLog* log) {
    shownErrorLog() = log;
}

void logShownError(const QString& sender, const QString& text) {
    if (ErrorLog* log = shownErrorLog()) log->write(sender, text);
}

QString ErrorLog::defaultPath() {
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // Falls back to "orv" when the program's file name has no base name.
    if (name.isEmpty()) name = QStringLiteral("orv");
    return QDir(logFolder()).filePath(name + QStringLiteral(".err"));
}

bool ErrorLog::write(const QString& key, const QString& message, const QDateTime& moment) {
    const QString section = dateTimeText(moment);
    // The key may not contain '=', since keyOf splits each line at its first '='.
    const QString cleanKey = oneLine(key).remove(QLatin1Char('='));

    // A link planted in its place is neither read nor followed, another account's file is left.
    if (const QString refusal = ownFileRefusal(path_); !refusal.isEmpty()) {
        qWarning("error log: %s", qPrintable(refusal));
        return false;
    }
    QStringList lines;
    {
        QFile in(path_);
        if (in.exists()) {
            if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
                qWarning("error log: cannot read %s: %s", qPrintable(path_), qPrintable(in.errorString()));
                return false;
            }
            lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
            // The file ends with a newline, so the split leaves one empty last element; dropping
            // it keeps blank lines from piling up.
            if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        }
    }

    // Find the section of this moment; collect the keys it holds and where it ends.
    qsizetype start = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isSection(lines[i]) &&
            lines[i].trimmed().mid(1, lines[i].trimmed().size() - 2).compare(section, Qt::CaseInsensitive) ==
                0) {
            start = i;
            break;
        }
    }
    QString finalKey = cleanKey;
    const QString entryValue = oneLine(message);
    if (start < 0) {
        lines << QLatin1Char('[') + section + QLatin1Char(']') << finalKey + QLatin1Char('=') + entryValue;
    } else {
        qsizetype end = start + 1;
        QStringList keys;
        while (end < lines.size() && !isSection(lines[end])) {
            keys << keyOf(lines[end]);
            ++end;
        }
        // Suffixes restart from the plain key: with "TForm1" and "TForm1 (2)" present, the new key
        // is "TForm1 (3)".
        for (int n = 2; keys.contains(finalKey, Qt::CaseInsensitive); ++n)
            finalKey = cleanKey + QStringLiteral(" (%1)").arg(n);
        // Insert after the section's last entry (before trailing blank lines).
        qsizetype at = end;
        // Never moves above the line just after the section header.
        while (at > start + 1 && lines[at - 1].trimmed().isEmpty())
            --at;
        lines.insert(at, finalKey + QLatin1Char('=') + entryValue);
    }

    QString error;
    // The whole file is rewritten with a final newline; on failure the log is left as it was and
    // false is returned.
    if (!replaceOwnFile(path_, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), &error)) {
        qWarning("error log: %s", qPrintable(error));
        return false;
    }
    return true;
}

} // namespace orv::app
