#pragma once
// The windows through which the main window's finds talk to the user: the input box, the
// warning, the shared period chooser and the results window. Behind an interface so that the
// finds run headless in tests; WidgetSearchDialogs is the program's own.

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QWidget;
class TfDateChos;

namespace orv::search {

class TfSearch;

class SearchDialogs {
public:
    virtual ~SearchDialogs() = default;
    // An input box with its caption, prompt and default text; nothing on Cancel.
    virtual std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                              const QString& value) = 0;
    // A warning with an OK button.
    virtual void warning(const QString& text) = 0;
    // The period chooser shown modally; then its dates as text in the short date format
    // (empty when not chosen), however it was closed.
    virtual void choosePeriod(QString& begDate, QString& endDate) = 0;
    // Shows the prepared results window modally.
    virtual void showResults(TfSearch& window) = 0;
};

class WidgetSearchDialogs : public SearchDialogs {
public:
    // `owner`: the main window. The period chooser is the program's fDateChos; without one a
    // chooser of this object's own keeps the last period.
    explicit WidgetSearchDialogs(QWidget* owner);
    ~WidgetSearchDialogs() override;

    std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                      const QString& value) override;
    void warning(const QString& text) override;
    void choosePeriod(QString& begDate, QString& endDate) override;
    void showResults(TfSearch& window) override;

private:
    QWidget* m_owner;
    std::unique_ptr<TfDateChos> m_ownChooser;
};

} // namespace orv::search
