#pragma once
// What an Excel export shows: its messages and its progress window with the cancel button.
// WindowExportUi uses the report window's progress window (TfExpProgr) and the program's
// message boxes; tests put their own in its place.

#include <QString>
#include <memory>

class QWidget;

namespace orv::reports {
class TfExpProgr;
}

namespace orv::excelexport {

class ExportUi {
public:
    virtual ~ExportUi() = default;
    // A plain message box with an OK button.
    virtual void message(const QString& text) = 0;
    // An information box with an OK button.
    virtual void information(const QString& text) = 0;
    // Shows a new progress window for `count` records (not modal), its cancel flag clear.
    virtual void startProgress(int count) = 0;
    // One record more, with the status text.
    virtual void stepProgress(const QString& text) = 0;
    // Lets pending window messages run, then tells whether the user cancelled.
    virtual bool cancelled() = 0;
    // Frees the progress window (also when it is gone already).
    virtual void endProgress() = 0;
};

class WindowExportUi : public ExportUi {
public:
    explicit WindowExportUi(QWidget* owner = nullptr);
    ~WindowExportUi() override;
    void message(const QString& text) override;
    void information(const QString& text) override;
    void startProgress(int count) override;
    void stepProgress(const QString& text) override;
    bool cancelled() override;
    void endProgress() override;

private:
    QWidget* m_owner;
    std::unique_ptr<orv::reports::TfExpProgr> m_progress;
};

} // namespace orv::excelexport
