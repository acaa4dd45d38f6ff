#pragma once
// What the main window's service commands ask and show: warnings and confirmations with OK and
// Cancel, an input box, the progress window of a long run and the message-list window. Behind
// an interface so that the commands run headless in tests; ServiceWindows answers them with
// the program's windows.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;
class TFormProgress;

namespace orv::service {

class ServiceQuestions {
public:
    virtual ~ServiceQuestions() = default;
    // A warning with OK and Cancel: true on OK.
    virtual bool warning(const QString& text) = 0;
    // A confirmation with OK and Cancel: true on OK.
    virtual bool confirmation(const QString& text) = 0;
    // An input box: the text on OK, nothing on Cancel.
    virtual std::optional<QString> inputQuery(const QString& caption, const QString& prompt,
                                              const QString& value) = 0;
    // The progress window: shown with its caption and the bar from 0 to `maximum`, moved, freed.
    virtual void progressStart(const QString& caption, int maximum) = 0;
    virtual void progressPosition(int position) = 0;
    virtual void progressEnd() = 0;
    // The message-list window (TErrorListFrm), modally.
    virtual void showMessageList(const QStringList& lines) = 0;
};

// The program's windows: message boxes and the input box over `owner`; the progress window
// TFormProgress and the message list without owner. While the progress window shows, the
// window repaints but takes no input (no second command starts inside the run).
class ServiceWindows : public ServiceQuestions {
public:
    explicit ServiceWindows(QWidget* owner);
    ~ServiceWindows() override;

    bool warning(const QString& text) override;
    bool confirmation(const QString& text) override;
    std::optional<QString> inputQuery(const QString& caption, const QString& prompt,
                                      const QString& value) override;
    void progressStart(const QString& caption, int maximum) override;
    void progressPosition(int position) override;
    void progressEnd() override;
    void showMessageList(const QStringList& lines) override;

private:
    QWidget* m_owner;
    std::unique_ptr<TFormProgress> m_progress;
};

} // namespace orv::service
