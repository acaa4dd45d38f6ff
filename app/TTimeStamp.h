#pragma once

#include <QDateTime>
#include <QLabel>

// A label showing the modification time of the program file.
class TTimeStamp : public QLabel {
    Q_OBJECT
    Q_PROPERTY(TTimeStampDisplayType Display READ Display WRITE setDisplay)
public:
    enum TTimeStampDisplayType { dtString, dtNumber };
    Q_ENUM(TTimeStampDisplayType)

    explicit TTimeStamp(QWidget* parent = nullptr);

    TTimeStampDisplayType Display() const { return display_; }
    void setDisplay(TTimeStampDisplayType display);

    // The file whose time is shown (the program file unless set otherwise).
    void setFile(const QString& path);

    // A moment as a packed file date (the DOS date and time in one 32-bit integer).
    static quint32 packedFileDate(const QDateTime& moment);

private:
    void refresh();

    TTimeStampDisplayType display_ = dtString;
    QString file_;
};
