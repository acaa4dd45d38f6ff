#pragma once

#include "app/AppException.h"
#include "app/TfmTitle.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orv {
class SettingsIni;
}
namespace orv::app {
class ErrorLog;
}
class QAction;

// The main window of the program.
class TfSheets : public QMainWindow {
    Q_OBJECT
public:
    // `settings` is the program's settings store (it lives as long as the process);
    // `arguments` is the command line, program name first.
    explicit TfSheets(orv::SettingsIni& settings, const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TfSheets() override;

    orv::SettingsIni& SettingsIni() const { return settings_; }
    // The error log; null when Settings\ErrorLog is off.
    orv::app::ErrorLog* ErrorLogIni() const { return errorLog_.get(); }

    // The application's exception event: logs the error (when the log is on), translates a
    // database-engine error and shows the message.
    void AppException(const orv::app::ErrorSender& sender, std::exception_ptr error);

    // "-expert" as the first parameter shows the hidden recalculation of transfer applications.
    void CheckExpertSwitch(const QStringList& arguments);
    QAction* mnZPRecalc() const { return mnZPRecalc_; }

    // The splash window to free at the first activation.
    void setSplash(TfmTitle* splash);
    TfmTitle* splash() const { return splash_.data(); }
    // Where the database's version comes from (empty while no database is connected).
    void setDbVersionSource(std::function<std::optional<QString>()> source);

    // What every activation does: frees the splash, shows the version history when the
    // program's version changed, records the database's version.
    void FormActivate();

    // Shows the version history modally; a test may replace it.
    std::function<void()> showWhatsNew;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    orv::SettingsIni& settings_;
    std::unique_ptr<orv::app::ErrorLog> errorLog_;
    QAction* mnZPRecalc_ = nullptr;
    QPointer<TfmTitle> splash_;
    std::function<std::optional<QString>()> dbVersionSource_;
    bool activating_ = false;
};
