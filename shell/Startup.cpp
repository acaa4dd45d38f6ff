#include "shell/Startup.h"

#include "app/AppException.h"
#include "app/AppGlobals.h"
#include "app/AppMessages.h"
#include "app/ConnectionKeeper.h"
#include "app/ErrorLog.h"
#include "app/HelpViewer.h"
#include "app/KeyboardHabits.h"
#include "app/LogProtocol.h"
#include "app/PrivateFiles.h"
#include "app/ProgramPaths.h"
#include "app/TFormProgress.h"
#include "app/TfDateChos.h"
#include "platform/settings/SettingsIni.h"
#include "shell/TfSheets.h"
#include "shell/TfmTitle.h"
#include "shell/Tfulmexload.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <utility>

namespace orv::app {

namespace {

// Qt's own Russian texts for standard buttons and dialogs.
void loadRussianTranslations() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    // Calendars, month and day names and standard texts in Russian whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

// A step before the handler exists: its error is shown, not logged, and start-up goes on.
template <typename F> void step(const char* className, F&& f) {
    runGuarded(ErrorSender::plain(QString::fromLatin1(className)), std::forward<F>(f));
}

} // namespace

void connectDatabaseOnly(AppDatabase& database, StartupProgress&) {
    database.connect();
}

Startup::Startup(QStringList arguments, orv::SettingsIni& settings, StartupModules modules)
    : arguments_(std::move(arguments)), settings_(settings), modules_(std::move(modules)) {
    // The names under which the user's data folder lies (~/.local/share/Velmaro/ORV).
    QCoreApplication::setOrganizationName(QStringLiteral("Velmaro"));
    QCoreApplication::setApplicationName(QStringLiteral("ORV"));
    // Before anything is written: what the program makes, and what earlier runs made, is the
    // user's alone.
    privacyNotices_ = keepOwnFilesPrivate();
    if (!modules_.createDM) modules_.createDM = connectDatabaseOnly;
    database_ = std::make_unique<AppDatabase>(
        DatabaseLocation::fromAlias(DatabaseLocation::aliasFilePath(), ProgramPaths::userDataDir()),
        ProgramPaths::dbScriptsDir());
    database_->setPasswords(modules_.databasePasswords);
}

Startup::~Startup() {
    if (keeper_) setConnectionLossHandler({});
    setApplicationExceptionHandler({});
    if (fmTitle) delete fmTitle.data();
    // The windows go first, then the modules bound to them, then the connection.
    dateChos_.reset();
    ulmexload_.reset();
    progress_.reset();
    sheets_.reset();
    if (modules_.releaseModules) modules_.releaseModules();
}

TfSheets* Startup::sheets() const {
    return sheets_.get();
}
TfmTitle* Startup::title() const {
    return fmTitle.data();
}

void Startup::run() {
    setDebugMode(isDebugSwitch(arguments_));

    // 1. The application.
    traceStartup(QStringLiteral("Application.Initialize"));
    loadRussianTranslations();
    installKeyboardHabits(qApp);
    announceUnreadableSettings(settings_);
    for (const QString& notice : privacyNotices_)
        showPlainMessage(notice);
    traceStartup(QStringLiteral("After Application.Initialize"));

    // 2. The splash.
    step("TfmTitle", [] {
        fmTitle = new TfmTitle;
        traceStartup(QStringLiteral("After TfmTitle.Create(Application)"));
        // On the screen before the long steps below (the main window, the database).
        fmTitle->showAtOnce();
        traceStartup(QStringLiteral("After fmTitle.Show"));
        fmTitle->repaint();
        traceStartup(QStringLiteral("After fmTitle.Update"));
    });

    // 3. Title (the caption of the main window and of plain messages) and help.
    setHelpFile(QDir(ProgramPaths::resourcesDir()).filePath(QStringLiteral("help/ORV.html")));

    // 4. The main window: settings store, error log, command-line switch.
    traceStartup(QStringLiteral("Before CreateForm(TfSheets, fSheets)"));
    step("TfSheets", [this] {
        sheets_ = std::make_unique<TfSheets>(settings_, arguments_);
        sheets_->setSplash(fmTitle.data());
        AppDatabase* db = database_.get();
        sheets_->setDbVersionSource([db] { return db->dbVersion(); });
    });
    if (sheets_ && modules_.mainWindowCreated) modules_.mainWindowCreated(*sheets_);
    traceStartup(QStringLiteral("After CreateForm(TfSheets, fSheets)"));

    // 5. The outside tables' data module and the progress window.
    step("TDM_F", [this] {
        if (modules_.createDM_F) modules_.createDM_F();
    });
    traceStartup(QStringLiteral("After CreateForm(TDM_F, DM_F)"));
    step("TFormProgress", [this] {
        progress_ = std::make_unique<TFormProgress>();
        FormProgress = progress_.get();
    });
    traceStartup(QStringLiteral("After CreateForm(TFormProgress, FormProgress)"));

    // 6. The light mode.
    if (sheets_ && modules_.applyLightMode && settings_.readBool(orv::cfg::Settings::Light392))
        step("TfSheets", [this] { modules_.applyLightMode(*sheets_); });

    // 7. Toolbar customising dialog, ULMEX folder dialog.
    step("TCustomizeDialog", [this] {
        if (sheets_ && modules_.createCustomizeDialog) modules_.createCustomizeDialog(*sheets_);
    });
    traceStartup(QStringLiteral("After CreateForm(TCustomizeDialog, CustomizeDialog)"));
    step("Tfulmexload", [this] {
        ulmexload_ = std::make_unique<Tfulmexload>(settings_, sheets_.get());
        fulmexload = ulmexload_.get();
    });
    traceStartup(QStringLiteral("After CreateForm(Tfulmexload, fulmexload)"));

    // 8. From here on every error reaches the main window's handler.
    if (TfSheets* sheets = sheets_.get()) {
        QPointer<TfSheets> guard(sheets);
        setApplicationExceptionHandler([guard](const ErrorSender& sender, std::exception_ptr error) {
            if (guard)
                guard->AppException(sender, error);
            else
                showPlainMessage(shownMessage(error));
        });
    }

    // 9. The central data module, once the database is open. A database that cannot be opened
    // ends the start-up with its reason; no main window is left without data.
    if (!connectDatabase()) return abandon();
    keepConnection();
    runGuarded(ErrorSender::named(QStringLiteral("TDM"), QStringLiteral("DM")), [this] {
        if (fmTitle)
            modules_.createDM(*database_, *fmTitle);
        else {
            struct NoSplash : StartupProgress {
                void SetProgressMax(int) override {}
                void StepProgress() override {}
            } none;
            modules_.createDM(*database_, none);
        }
    });
    traceStartup(QStringLiteral("After CreateForm(TDM, DM)"));
    if (quitBeforeMainWindow_) return abandon();
    // An upgraded database: the user hears once of its new version and of the backup.
    if (const QString notice = database_->upgradeNotice(); !notice.isEmpty()) {
        showPlainMessage(notice);
        database_->upgradeNoticeShown();
    }

    // 10. The pickers and the period chooser.
    runGuarded(ErrorSender::plain(QStringLiteral("TfPPGrid")), [this] {
        if (modules_.createPPGrid) modules_.createPPGrid();
    });
    traceStartup(QStringLiteral("After CreateForm(TfPPGrid, fPPGrid)"));
    if (quitBeforeMainWindow_) return abandon();
    runGuarded(ErrorSender::plain(QStringLiteral("TfZPGrid")), [this] {
        if (modules_.createZPGrid) modules_.createZPGrid();
    });
    traceStartup(QStringLiteral("After CreateForm(TfZPGrid, fZPGrid)"));
    if (quitBeforeMainWindow_) return abandon();
    runGuarded(ErrorSender::plain(QStringLiteral("TfDateChos")), [this] {
        dateChos_ = std::make_unique<TfDateChos>(sheets_.get());
        fDateChos = dateChos_.get();
    });
    traceStartup(QStringLiteral("After CreateForm(TfDateChos, fDateChos)"));
    if (quitBeforeMainWindow_) return abandon();

    // 11. The main window shows; the event loop follows.
    if (sheets_) {
        sheets_->show();
        mainWindowShown_ = true;
    }
}

void Startup::abandon() {
    abandoned_ = true;
    setApplicationExceptionHandler({});
}

bool Startup::connectDatabase() {
    const RetryQuestion askRetry =
        modules_.askRetry ? RetryQuestion(modules_.askRetry) : RetryQuestion(askRetryOrExit);
    for (;;) {
        try {
            database_->connect();
            return true;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            const ConnectFailure failure = connectFailureOf(error, *database_);
            // Logged as the data module's error, whose creation opens the database: what the
            // clerk reads, then the engine's words.
            if (sheets_ && sheets_->ErrorLogIni())
                sheets_->ErrorLogIni()->write(
                    ErrorSender::named(QStringLiteral("TDM"), QStringLiteral("DM")).key(),
                    loggedMessage(failure.text, error));
            if (failure.retry) {
                if (askRetry(failure.text)) continue;
            } else {
                showPlainMessage(failure.text);
            }
            return false;
        }
    }
}

void Startup::keepConnection() {
    ConnectionKeeper::Hooks hooks;
    if (modules_.askRetry) hooks.askRetry = modules_.askRetry;
    hooks.reopen = [this] {
        if (modules_.reopenAfterReconnect) modules_.reopenAfterReconnect();
    };
    hooks.quit = [this] { quitAfterLostConnection(); };
    hooks.log = [this](const ErrorSender& sender, const QString& message) {
        if (sheets_ && sheets_->ErrorLogIni()) sheets_->ErrorLogIni()->write(sender.key(), message);
    };
    keeper_ = std::make_unique<ConnectionKeeper>(*database_, std::move(hooks));
    ConnectionKeeper* keeper = keeper_.get();
    setConnectionLossHandler([keeper](const ErrorSender& sender, std::exception_ptr error) {
        return keeper->recover(sender, error);
    });
}

void Startup::quitAfterLostConnection() {
    // The clerk chose "Выход": no window stays and the loops they run end. A dialog ends as
    // cancelled without its own question (what it holds cannot be written without the
    // connection, and a "keep it" could not keep the program from ending).
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == sheets_.get() || !w->isVisible()) continue;
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->done(QDialog::Rejected);
        else if (!mainWindowShown_)
            w->close();
    }
    if (mainWindowShown_) {
        if (sheets_) sheets_->exitAnswered();
        return;
    }
    // Before the main window (the rate window asked at start): run() stops at its next step.
    quitBeforeMainWindow_ = true;
}

namespace {

// Ends the event loop when the main window closes, whatever other windows (the help, a report
// preview) are still open, so the process ends and the database is released.
class QuitWithMainWindow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && !event->spontaneous()) QCoreApplication::quit();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int Startup::exec() {
    run();
    if (!sheets_ || abandoned_) return 1;
    QuitWithMainWindow quitter;
    sheets_->installEventFilter(&quitter);
    const int result = QApplication::exec();
    sheets_->removeEventFilter(&quitter);
    // Windows without an owner (the help) go with the main window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != sheets_.get() && w->isVisible()) w->close();
    return result;
}

} // namespace orv::app
