/*
 * Shows a file's last-modified time as label text, either as readable date text or as the packed
 * DOS date number; each setter re-reads the file, so the text always follows the latest setting.
 */
#include "app/TTimeStamp.h"

#include "app/LogProtocol.h"

#include <QCoreApplication>
#include <QFileInfo>

TTimeStamp::TTimeStamp(QWidget* parent) : QLabel(parent), file_(QCoreApplication::applicationFilePath()) {
    refresh();
}

void TTimeStamp::setDisplay(TTimeStampDisplayType display) {
    display_ = display;
    refresh();
}

void TTimeStamp::setFile(const QString& path) {
    file_ = path;
    refresh();
}

quint32 TTimeStamp::packedFileDate(const QDateTime& moment) {
    const QDate d = moment.date();
    const QTime t = moment.time();
    // Years before 1980 count as 0, and seconds keep only even values. Example: 2001-03-04 packs
    // to (21<<9)|(3<<5)|4 = 10852.
    const quint32 year = d.year() < 1980 ? 0u : quint32(d.year() - 1980);
    const quint32 date = (year << 9) | (quint32(d.month()) << 5) | quint32(d.day());
    const quint32 time = (quint32(t.hour()) << 11) | (quint32(t.minute()) << 5) | quint32(t.second() / 2);
    return (date << 16) | time;
}

void TTimeStamp::refresh() {
    const QDateTime modified = QFileInfo(file_).lastModified();
    // A missing file gives no valid time and an empty label.
    if (!modified.isValid()) {
        setText(QString());
        return;
    }
    if (display_ == dtNumber)
        setText(QString::number(packedFileDate(modified)));
    else
        setText(orv::app::dateTimeText(modified));
}
