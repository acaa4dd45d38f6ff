#pragma once

#include <QDateTime>
#include <QString>

namespace orv::app {

// The error log: an INI file named like the program file with the extension ".err".
// One entry per handled error: section = the moment as date and time text, key = the
// sender's class name (+ "/" + component name), value = the raw message.
// Every error is kept: a second error of one sender in the same second gets the key with
// " (2)" appended, a third " (3)", and so on. Line breaks of a message are written as "\n".
class ErrorLog {
public:
    explicit ErrorLog(QString path);

    // The log file beside the program: "<program name>.err" in the log folder.
    static QString defaultPath();

    const QString& path() const { return path_; }

    // Writes one entry; false when the file could not be written (the caller goes on).
    bool write(const QString& key, const QString& message,
               const QDateTime& moment = QDateTime::currentDateTime());

private:
    QString path_;
};

// The log that keeps the errors windows show by themselves, outside the application's error
// handler (the main window's log while it lives); null: they are not kept.
void setShownErrorLog(ErrorLog* log);
// Keeps an error a window showed to the clerk, under the window's name.
void logShownError(const QString& sender, const QString& text);

} // namespace orv::app
