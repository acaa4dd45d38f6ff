/*
 * The main window. At construction it records the program's folder in the layouts' store, opens
 * the error log when the settings allow it and prepares the hidden recalculation action. Each
 * activation then frees the splash, shows the version history after a version change and records
 * the database's version. Errors thrown during activation go through runGuarded, and AppException
 * logs them and shows them to the user.
 */
#include "app/TfSheets.h"

#include "app/AppMessages.h"
#include "app/ErrorLog.h"
#include "app/LogProtocol.h"
#include "app/ProgramPaths.h"
#include "app/TWhatsNewFrm.h"
#include "app/TfmTitle.h"
#include "app/VersionInfo.h"
#include "platform/settings/SettingsIni.h"

#include <QAction>
#include <QDir>
#include <QEvent>

using namespace orv::app;

TfSheets::TfSheets(orv::SettingsIni& settings, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), settings_(settings) {
    setObjectName(QStringLiteral("fSheets"));
    setWindowTitle(applicationTitle());
    resize(1024, 700);

    traceStartup(QStringLiteral("Inside TfSheets.FormCreate"));
    {
        // The program's folder, for the programs that look for it in the layouts' store.
        orv::SettingsIni layouts(orv::SettingsIni::layoutFilePath());
        // The folder is written with native separators and a trailing one.
        layouts.writeString(QStringLiteral("1.0"), QStringLiteral("RTM_PATH"),
                            QDir::toNativeSeparators(ProgramPaths::programDir() + QLatin1Char('/')));
    }
    traceStartup(QStringLiteral("After TfSheets.FormCreate...write registry key "));

    // The log is on unless the settings turn it off; when it is off, errorLog_ stays null and
    // AppException only shows the message.
    if (settings_.readBool(QStringLiteral("Settings"), QStringLiteral("ErrorLog"), true))
        errorLog_ = std::make_unique<ErrorLog>(ErrorLog::defaultPath());

    mnZPRecalc_ = new QAction(QStringLiteral("Пересчитать"), this);
    mnZPRecalc_->setObjectName(QStringLiteral("mnZPRecalc"));
    // The action stays hidden unless CheckExpertSwitch finds the switch on the command line.
    mnZPRecalc_->setVisible(false);
    CheckExpertSwitch(arguments);

    showWhatsNew = [] {
        TWhatsNewFrm dialog;
        dialog.exec();
    };
}

TfSheets::~TfSheets() = default;

void TfSheets::CheckExpertSwitch(const QStringList& arguments) {
    if (isExpertSwitch(arguments)) mnZPRecalc_->setVisible(true);
}

void TfSheets::setSplash(TfmTitle* splash) { splash_ = splash; }

void TfSheets::setDbVersionSource(std::function<std::optional<QString>()> source) {
    dbVersionSource_ = std::move(source);
}

void TfSheets::AppException(const ErrorSender& sender, std::exception_ptr error) {
    // The raw message goes to the log under the sender's key, while the user sees the translated
    // one.
    if (errorLog_) errorLog_->write(sender.key(), rawMessage(error));
    showPlainMessage(shownMessage(error), this);
}

void TfSheets::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    traceStartup(QStringLiteral("After TfSheets.FormShow"));
}

void TfSheets::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Only gaining activation runs FormActivate; losing it does nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        runGuarded(ErrorSender::of(this), [this] { FormActivate(); });
}

void TfSheets::FormActivate() {
    // The flag stops an activation raised while one is still running (the history dialog is modal)
    // from repeating these steps; Reset clears it on every exit, thrown errors included.
    if (activating_) return;
    activating_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{activating_};

    traceStartup(QStringLiteral("After TfSheets.FormActivate...RestoreGrids"));
    const QString version = productVersion();

    if (splash_) {
        // Closing frees it once the activation has been delivered to every window.
        splash_->close();
        splash_->deleteLater();
        // With the pointer cleared, later activations skip this step.
        splash_ = nullptr;
    }

    const QString section = QStringLiteral("Version");
    // A version not recorded yet reads as empty, so the first run counts as a change.
    if (settings_.readString(section, QStringLiteral("Version"), QString()) != version) {
        // The new version is recorded before the history shows, so it shows once per change.
        settings_.writeString(section, QStringLiteral("Version"), version);
        if (settings_.readBool(QStringLiteral("Settings"), QStringLiteral("WhatsNew"), true) && showWhatsNew)
            showWhatsNew();
    }

    if (dbVersionSource_) {
        // No value (no database connected) leaves the recorded database version as it was.
        if (const std::optional<QString> dbVersion = dbVersionSource_())
            settings_.writeString(section, QStringLiteral("Version.ORV.GDB"), *dbVersion);
    }

    traceStartup(QStringLiteral("After TfSheets.FormActivate"));
}
