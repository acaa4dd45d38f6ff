#pragma once
// The main window's report command "PrintReports": the tag of the menu item or action that
// started it chooses the report. Unless the tag is 10 it first shows the period chooser (its
// result is not examined); it then makes the report window with the main window as owner,
// computes the declaration-kind variant of the include settings, runs the tag's builder,
// shows the window modally and frees it. When the builder fails, the window is freed and the
// error goes on to the caller (the main window's guard sends it to the error handler). A tag
// without a builder opens the window empty.

#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;
class TfDateChos;
namespace orv {
class SettingsIni;
}
namespace orv::fb {
class Attachment;
}

namespace orv::reports {

class TfReports;

// The variant 0..6 of the include flags Reports\PrilIncludeGTD, ...TPO, ...DKD: all three 0;
// else ГТД and ТПО 4; else ТПО and ДКД 6; else ГТД and ДКД 5; else ТПО 2; else ГТД 1; else
// ДКД 3; else 0.
int reportVariant(bool includeGTD, bool includeTPO, bool includeDKD);
int reportVariant(const orv::SettingsIni& settings);

// What a tag runs on the new window, with the variant.
using ReportBuilder = std::function<void(TfReports& window, int variant)>;

class ReportCommands {
public:
    ReportCommands(QWidget* owner, orv::fb::Attachment& db, orv::SettingsIni& settings,
                   TfDateChos* chooser = nullptr);
    ~ReportCommands();

    // The command: the report of `tag`.
    void PrintReports(int tag);

    // The builders by tag: the release (1-4, 30, 31), blank (5-7), Order 392 (10-15, 166, 32-34)
    // and payment (20-29) reports are built in; others may be added or replaced here.
    void setBuilder(int tag, ReportBuilder builder);
    bool hasBuilder(int tag) const { return m_builders.contains(tag); }

    // The tag of the command being run (the main window's commandTag).
    std::function<int()> currentTag;
    // Shows the period chooser modally; by default the chooser given (or the program's).
    std::function<void()> showChooser;
    // Shows the ready window modally; by default pending events are processed, then exec().
    std::function<void(TfReports&)> showWindow;
    // Set up each new window before its builder runs (e.g. its Excel export).
    std::function<void(TfReports&)> prepareWindow;
    // The chooser the builders take their period from.
    TfDateChos* chooser() const;

private:
    QWidget* m_owner;
    orv::fb::Attachment& m_db;
    orv::SettingsIni& m_settings;
    QPointer<TfDateChos> m_chooser;
    QHash<int, ReportBuilder> m_builders;
};

// The main window's handler name of the command.
inline const QString PrintReportsHandler = QStringLiteral("PrintReports");

// Gives "PrintReports" to `setCommand` (the main window's setCommand) as a command running on
// `commands` with the tag `tag()` gives (the main window's commandTag); `commands` must outlive
// the window's use of it.
void BindReportCommands(
    ReportCommands& commands, const std::function<int()>& tag,
    const std::function<void(const QString& handler, std::function<void()> command)>& setCommand);

} // namespace orv::reports
