#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace orv::app {

// The program's short date and long time formats (Russian conventions whatever the locale).
QString shortDateFormat();
QString longTimeFormat();
// A moment as the logs write it: short date, a blank, long time.
QString dateTimeText(const QDateTime& moment);

// The folder of the logs: the program's folder when it can be written to, else the user's
// data folder. Fixed at start-up; tests point it elsewhere.
void setLogFolder(const QString& folder);
QString logFolder();

// The debug log: logFolder() + "/Protocol.txt".
QString protocolPath();

// Appends date + " " + time + " " + message as one line, creating the file when missing.
// A failing write never fails the caller: it returns false and warns on the console.
bool LogProtocol(const QString& message);

// The start-up trace is on when the first command-line parameter, upper-cased, is "DEBUG".
// `arguments` is the full list (program name first).
bool isDebugSwitch(const QStringList& arguments);
// "-expert", exact case, as the first parameter.
bool isExpertSwitch(const QStringList& arguments);

// The process-wide debug switch, set once at start-up from the command line.
void setDebugMode(bool on);
bool debugMode();
// Writes the line only in debug mode.
void traceStartup(const QString& message);

} // namespace orv::app
