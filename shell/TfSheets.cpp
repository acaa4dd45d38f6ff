/*
 * Runs the main window: a page control of linked record grids for organisations, contracts,
 * accounting cards, declarations and more, with shared toolbar buttons acting on the page or grid
 * in use. Commands are stored by handler name in commands_. The Add/Edit/Del/Ref/Print buttons
 * follow a ButtonBinding that names handlers, and bind() swaps that binding when the page changes
 * (onPageChanged) or a grid gains or loses the focus (onFocusChanged). BindDataSources attaches
 * queries to grids through TableModel, and the first activation afterwards restores saved layouts.
 * The constructor installs print and refresh commands from static tables, plus popups, help keys
 * and the payment-order edit mode.
 */
#include "shell/TfSheets.h"
#include "ui_TfSheets.h"

#include "app/AppMessages.h"
#include "app/ErrorLog.h"
#include "app/GridsSorting.h"
#include "app/HelpViewer.h"
#include "app/LogProtocol.h"
#include "app/ProgramPaths.h"
#include "app/TfmCore.h"
#include "app/VersionInfo.h"
#include "app/print/TfPrint.h"
#include "platform/data/DatasetRoutines.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/GridColumns.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"
#include "platform/settings/SettingsIni.h"
#include "shell/GridColors.h"
#include "shell/SheetsFilters.h"
#include "shell/TCustomizeDialog.h"
#include "shell/TFileToolbar.h"
#include "shell/TWhatsNewFrm.h"
#include "shell/TfAbout.h"
#include "shell/TfmTitle.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSettings>
#include <QShortcut>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

using namespace orv::app;

namespace {

// Appended to the group box title in edit mode. toggleEditMode tells the mode by comparing the
// title with the bare base text, so the two must stay distinct.
const QString kEditModeSuffix = QStringLiteral(" - режим редактирования");

// The 14 grids whose layouts the environment keeps.
const QStringList& environmentGridNames() {
    // Resolved by object name in environmentGrids; a name without a matching grid is skipped.
    static const QStringList names = {"grCommis",  "grCredit",     "grDebit",   "grDocsUchcard", "grDogovor",
                                      "grGTD",     "grOrganiz",    "grPayRub",  "grPayVal",      "grPP",
                                      "grStorOrg", "grTovUchCard", "grUchCard", "grZP"};
    return names;
}

// The grids sorted by a click on a column title.
const QStringList& sortingGridNames() {
    // bindGrid sets up title-click sorting only for these. grGTDTov is here but not in the
    // environment list, while grGTD, grPayRub and grPayVal are there but not here.
    static const QStringList names = {"grOrganiz",     "grDogovor", "grUchCard", "grTovUchCard",
                                      "grDocsUchcard", "grGTDTov",  "grCommis",  "grStorOrg",
                                      "grPP",          "grZP",      "grDebit",   "grCredit"};
    return names;
}

// The title of a grid's printout: the fixed text, followed by the fields of the navigation
// datasets that name the current record (each field's text after its own lead-in).
struct PrintTitlePart {
    // Text placed before the field's value. It stays in the title even when the query has no
    // current row.
    const char* lead;
    // Resolved through queryByName at print time.
    const char* query;
    const char* field;
};
struct PrintTitle {
    // The start of the printout title. Example for grCredit: this text, then NAME_ORGANIZ of
    // qOrganiz, then " , договор: ", then NUM_DOG of qDogovor.
    const char* text;
    QList<PrintTitlePart> parts;
};

// One row per grid: the popup its context menu opens and the handler a double click runs. When
// printHandler is set, installOwnCommands makes a print command that prints the named query's grid
// under printTitle.
struct GridInfo {
    const char* grid;
    // Looked up by object name. A missing menu leaves the grid with neither a context menu nor
    // popup shortcuts.
    const char* popup;
    const char* editHandler;
    const char* printHandler;
    const char* query; // the dataset printed
    PrintTitle printTitle;
};

// grEhGTDPays reuses grPayRub's popup and edit handler, so both grids run the same commands. Rows
// with a null printHandler also have a null query and an empty title; installOwnCommands skips
// those rows before reading either.
const QList<GridInfo>& gridInfos() {
    static const QList<GridInfo> infos = {
        {"grOrganiz",
         "pmOrganiz",
         "mnOrganizEditClick",
         "mnOrganizPrintClick",
         "qOrganiz",
         {"Список организаций-контрагентов", {}}},
        {"grDogovor",
         "pmDogovor",
         "mnDogovorEditClick",
         "mnDogovorPrintClick",
         "qDogovor",
         {"Договоры по организации : ", {{"", "qOrganiz", "NAME_ORGANIZ"}}}},
        {"grUchCard",
         "pmUchCard",
         "mnUchCardEditClick",
         "mnUchCardPrintClick",
         "qUchCard",
         {"Учетные карточки по договору № ", {{"", "qDogovor", "NUM_DOG"}}}},
        {"grTovUchCard", "pmTovUchCard", "mnTovUchCardEditClick", nullptr, nullptr, {}},
        {"grDocsUchcard", "pmDocUchCard", "mnDocUchCardEditClick", nullptr, nullptr, {}},
        {"grGTD",
         "pmGTD",
         "mnGTDEditClick",
         "mnGTDPrintClick",
         "qGetGTD",
         {"ГТД по УК № ", {{"", "qUchCard", "ID_UCHCARD"}}}},
        {"grPayRub", "pmPayRub", "mnPayRubEditClick", nullptr, nullptr, {}},
        {"grPayVal", "pmPayVal", "mnPayValEditClick", nullptr, nullptr, {}},
        {"grGTDTov",
         "pmGTDTov",
         "mnGTDTovEditClick",
         "mnGTDTovPrintClick",
         "qGTDTov",
         {"Товары по ГТД № ", {{"", "qGetGTD", "ID_GTD"}}}},
        {"grEhGTDPays", "pmPayRub", "mnPayRubEditClick", nullptr, nullptr, {}},
        {"grCommis", "pmComiss", "mnComissEditClick", nullptr, nullptr, {}},
        {"grStorOrg",
         "pmPayStOrg",
         "mnStorOrgEditClick",
         "mnStorOrgPrintClick",
         "qStorOrg",
         {"Услуги сторонних организаций по УК № ", {{"", "qUchCard", "ID_UCHCARD"}}}},
        {"grPP", "pmPP", "mnPPEditClick", "mnPPPrintClick", "qPP", {"Платежные поручения на таможне", {}}},
        {"grZP", "pmZP", "mnZPEditClick", "mnZPPrintClick", "qZP", {"Заявления на перевод на таможне", {}}},
        {"grDebit",
         "pmVirtBillDebit",
         "mnVirtBillDebitEditClick",
         "mnVirtBillDebitPrintClick",
         "qVirtBillDebit",
         {"Дебит по виртуальному счету организации: ", {{"", "qOrganiz", "NAME_ORGANIZ"}}}},
        {"grCredit",
         "pmVirtBillCredit",
         "mnVirtBillCreditEditClick",
         "mnVirtBillCreditPrintClick",
         "qVirtBillCredit",
         {"Кредит по виртуальному счету организации: ",
          {{"", "qOrganiz", "NAME_ORGANIZ"}, {" , договор: ", "qDogovor", "NUM_DOG"}}}},
    };
    return infos;
}

// Refresh: reopen the list and move back to the row's key.
struct RefreshInfo {
    // Installed under this name by installOwnCommands as a command that reopens the query and
    // returns to the same row.
    const char* handler;
    const char* query;
    // One or more field names separated by ';'. Several names form a compound key that is located
    // as a whole; e.g. pmPPRefClick returns to the row with the same PP_NUMBER and PP_DATE.
    const char* keys;
};
const QList<RefreshInfo>& refreshInfos() {
    static const QList<RefreshInfo> infos = {
        {"pmOrganizRefClick", "qOrganiz", "ID_ORGANIZ"},
        {"pmDogovorRefClick", "qDogovor", "ID_DOG"},
        {"pmUchCardRefClick", "qUchCard", "ID_UCHCARD"},
        {"pmTovUchCardRefClick", "qTovUchCard", "ID_TOV"},
        {"mnDocUchCardRefClick", "qDocUchCard", "ID_DOCS"},
        {"mnGTDRefClick", "qGetGTD", "ID_GTD"},
        {"pmPayRubRefClick", "qPayRub", "ID_RPAY"},
        {"pmPayValRefClick", "qPayVal", "ID_VPAY"},
        {"mnGTDTovRefClick", "qGTDTov", "ID_TOV"},
        {"mnComissRefClick", "qComiss", "ID_COMISSION"},
        {"mnStorOrgRefClick", "qStorOrg", "ID_STOR_ORGANIZ;NUM_BF_STORG;DATE_BF_STORG"},
        {"pmPPRefClick", "qPP", "PP_NUMBER;PP_DATE"},
        {"pmZPRefClick", "qZP", "ZP_NUMBER;ZP_DATE"},
        {"mnVirtBillDebitRefClick", "qVirtBillDebit", "NUM_PP_PKO;DATE_PP_PKO;ID_ORGANIZ"},
        {"mnVirtBillCreditRefClick", "qVirtBillCredit", "NUM_BF;DATE_BF"},
    };
    return infos;
}

// The key values of the dataset's current row; null when it has no row or lacks a field.
QVariant currentKey(orv::data::Dataset& ds, const QStringList& fields) {
    // An inactive or empty dataset has no row to return to, and a missing field has no value. The
    // caller then reopens without locating.
    if (!ds.isActive() || ds.isEmpty()) return {};
    QVariantList values;
    for (const QString& f : fields) {
        if (!ds.findField(f)) return {};
        values << ds.fieldByName(f).value();
    }
    // One field gives its value directly; several give a QVariantList in field order. Example:
    // ZP_NUMBER;ZP_DATE yields a two-item list, matching the ';'-joined names passed to
    // reopenAndLocate.
    return values.size() == 1 ? values.first() : QVariant(values);
}

} // namespace

TfSheets::TfSheets(orv::SettingsIni& settings, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), settings_(settings), ui_(std::make_unique<Ui::TfSheets>()) {
    ui_->setupUi(this);
    // Labels that show data (an organisation's name, the payments' totals) wrap instead of
    // widening the window past a small screen.
    for (QLabel* data : {ui_->vbDBText1, ui_->lblGTDPaysFooter})
        data->setWordWrap(true);
    // The name takes the free width of its row, so that it wraps only when the row is short.
    ui_->VirtBillHeader->setStretchFactor(ui_->vbDBText1, 1);
    setObjectName(QStringLiteral("fSheets"));
    setWindowTitle(applicationTitle());
    resize(1024, 700);
    // Starts maximized; the 1024x700 size is what the window returns to when un-maximized.
    setWindowState(windowState() | Qt::WindowMaximized);
    QFont f = font();
    f.setFamily(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);

    traceStartup(QStringLiteral("Inside TfSheets.FormCreate"));
    {
        // The program's folder, for the programs that look for it in the layouts' store.
        orv::SettingsIni layouts(orv::SettingsIni::layoutFilePath());
        // The layouts file gets the program folder with native separators and a trailing
        // separator. The scoped SettingsIni object goes away at the closing brace.
        layouts.writeString(QString::fromUtf8(orv::layoutkeys::VersionSection),
                            QString::fromUtf8(orv::layoutkeys::ProgramFolderValue),
                            QDir::toNativeSeparators(ProgramPaths::recordedProgramDir() + QLatin1Char('/')));
    }
    traceStartup(QStringLiteral("After TfSheets.FormCreate...write registry key "));

    // Errors are logged only when this setting is on. The log is registered globally here and
    // unregistered in the destructor.
    if (settings_.readBool(orv::cfg::Settings::ErrorLog)) {
        errorLog_ = std::make_unique<ErrorLog>(ErrorLog::defaultPath());
        orv::app::setShownErrorLog(errorLog_.get());
    }

    // The page control itself takes the focus off a page (its tab bar may be hidden).
    ui_->PageControl1->setFocusProxy(nullptr);
    ui_->PageControl1->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 120px; }"));
    // The order matters where later steps use what earlier ones made. The grid loop below finds
    // popups with menuNamed, and bind() further down dereferences siFilt_, so the toolbars must
    // exist before it.
    buildToolbars();
    buildMenus();
    buildPopups();
    buildFilters();
    buildActionList();
    installOwnCommands();
    installHelpKeys();
    installKeyboard();

    // The grids: read-only, a double click edits, Ctrl+Alt+Enter switches the payment-order
    // grids' edit mode, the splitters keep the grids visible.
    for (const GridInfo& info : gridInfos()) {
        // A table entry with no grid of that name in the form is skipped.
        QTableView* g = grid(QString::fromLatin1(info.grid));
        if (!g) continue;
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        // Row height is the font height plus 6 pixels; with a 13-pixel font, rows are 19 pixels
        // high.
        g->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        g->verticalHeader()->setVisible(false);
        g->horizontalHeader()->setStretchLastSection(true); // no empty band beside the last column
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        QMenu* popup = menuNamed(QString::fromLatin1(info.popup));
        // The popup is captured when connecting; if there is none, a right click does nothing.
        connect(g, &QWidget::customContextMenuRequested, this, [g, popup](const QPoint& pos) {
            if (popup) popup->popup(g->viewport()->mapToGlobal(pos));
        });
        if (popup) {
            for (QAction* a : popup->actions()) {
                if (a->shortcut().isEmpty()) continue;
                // Widget context limits each shortcut to the grid that holds the focus, so the
                // same key in several grids' popups does not clash.
                a->setShortcutContext(Qt::WidgetShortcut);
                // Insert is the window's: it adds to the page's list wherever the focus is.
                if (a->shortcut() == QKeySequence(Qt::Key_Insert)) continue;
                // Adding the action to the grid is what lets its widget-context shortcut fire
                // there.
                g->addAction(a);
            }
        }
        // A double click runs the edit command until the grid enters edit mode. The viewport
        // filter delivers double clicks; the grid filter handles Ctrl+Alt+Enter and the first
        // Show.
        doubleClickEdit_[g] = true;
        g->viewport()->installEventFilter(this);
        g->installEventFilter(this);
        keepGridLayout(g);
    }
    connect(ui_->PageControl1->tabBar(), &QTabBar::tabBarClicked, this, [this](int) {
        // As in a page control, clicking a tab takes the focus off the page's grids.
        if (ui_->PageControl1->currentWidget() &&
            ui_->PageControl1->currentWidget()->isAncestorOf(QApplication::focusWidget()))
            ui_->PageControl1->setFocus(Qt::MouseFocusReason);
    });
    connect(ui_->PageControl1, &QTabWidget::currentChanged, this, [this](int page) { onPageChanged(page); });
    // Connected to the application object, not to a child, which is why the destructor disconnects
    // it by hand.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { onFocusChanged(old, now); });

    // Creation: the organisation page and the payments tab; the organisation page's commands.
    quietPageChange_ = true;
    // quietPageChange_ makes onPageChanged only record the page. The menus and the binding are set
    // by hand just below.
    ui_->PageControl1->setCurrentIndex(OrganizPage);
    ui_->pcGTD->setCurrentWidget(ui_->tsGTDPays);
    quietPageChange_ = false;
    currentPage_ = OrganizPage;
    bind(pageBinding(OrganizPage));
    // Only the organisation page's menu shows at start; each later page change hides the menu of
    // the page left.
    for (int p = 0; p < SheetsPageCount; ++p)
        setPageMenuVisible(p, p == OrganizPage);

    CheckExpertSwitch(arguments);

    // Confirmations and the history dialog go through replaceable function members, so
    // ConfirmAction and FormActivate call whatever is stored. If askConfirmation is unset,
    // ConfirmAction refuses.
    askConfirmation = [this](const QString& what, bool okFocused) {
        return orv::app::askConfirmationBox(what, this, okFocused);
    };
    // The dialog is modal and exists only for the duration of exec.
    showWhatsNew = [] {
        TWhatsNewFrm dialog;
        dialog.exec();
    };
    ui_->grOrganiz->setFocus();
}

// The global error-log pointer is cleared before errorLog_ is destroyed with the members, so
// nothing that reports errors can reach the freed log.
TfSheets::~TfSheets() {
    if (errorLog_) orv::app::setShownErrorLog(nullptr);
    // The focus handler must not see the window's grids while they go.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// ---------------------------------------------------------------- start-up steps

void TfSheets::CheckExpertSwitch(const QStringList& arguments) {
    // The recalculation item is made visible only with the expert switch; otherwise it keeps the
    // visibility given when the menus were built.
    if (isExpertSwitch(arguments)) mnZPRecalc_->setVisible(true);
}

void TfSheets::setSplash(TfmTitle* splash) {
    splash_ = splash;
}

void TfSheets::setDbVersionSource(std::function<std::optional<QString>()> source) {
    dbVersionSource_ = std::move(source);
}

// Writes to the log under the sender's key when logging is on, then shows one message. It has a
// help link when the error carries a non-zero help context, and is plain otherwise.
void TfSheets::AppException(const ErrorSender& sender, std::exception_ptr error) {
    if (errorLog_) errorLog_->write(sender.key(), loggedMessage(error));
    if (const int help = helpContextOf(error))
        showMessageWithHelp(shownMessage(error), help, this);
    else
        showPlainMessage(shownMessage(error), this);
}

void TfSheets::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only shows requested by the program apply the show-all defaults, selecting item 0 of each
    // filter group; spontaneous shows from the window system do not.
    if (!event->spontaneous()) {
        if (settings_.readBool(orv::cfg::FieldsDefaults::Dogovor_SHOW_ALL))
            runGuarded(ErrorSender::of(this), [this] { applyFilter(QStringLiteral("pmddfltDogovor"), 0); });
        if (settings_.readBool(orv::cfg::FieldsDefaults::UCHCARD_SHOW_ALL))
            runGuarded(ErrorSender::of(this), [this] { applyFilter(QStringLiteral("pmddfltUchcard"), 0); });
    }
    traceStartup(QStringLiteral("After TfSheets.FormShow"));
}

void TfSheets::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Runs on every activation, including each return from a modal dialog; FormActivate's own
    // flags keep its one-time work from repeating.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        runGuarded(ErrorSender::of(this), [this] { FormActivate(); });
}

void TfSheets::FormActivate() {
    // Re-entry guard: a dialog opened from here, such as the history, can reactivate the window
    // while this call is still running. The Reset struct clears the flag on every exit, exceptions
    // included.
    if (activating_) return;
    activating_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{activating_};

    // The grid layouts come back once, at the first activation after the grids were bound;
    // later activations (every return from a dialog) keep what the user changed since.
    if (dataBound_ && !gridsRestored_) {
        gridsRestored_ = true;
        // gridsRestored_ is set even when restoring is off, so turning the setting on later does
        // not restore layouts in the middle of a session.
        if (settings_.readBool(orv::cfg::Settings::EnvirRestSave)) RestoreGrids();
    }
    traceStartup(QStringLiteral("After TfSheets.FormActivate...RestoreGrids"));
    const QString version = productVersion();

    if (splash_) {
        // Closing frees it once the activation has been delivered to every window.
        splash_->close();
        splash_->deleteLater();
        splash_ = nullptr;
    }

    if (settings_.readString(orv::cfg::Version::Version) != version) {
        // The new version is recorded before the history shows, so it shows once per change.
        settings_.writeString(orv::cfg::Version::Version, version);
        if (settings_.readBool(orv::cfg::Settings::WhatsNew) && showWhatsNew) showWhatsNew();
    }

    if (dbVersionSource_) {
        // A nullopt from the source leaves the stored database version unchanged.
        if (const std::optional<QString> dbVersion = dbVersionSource_())
            settings_.writeString(orv::cfg::Version::DatabaseVersion, *dbVersion);
    }

    traceStartup(QStringLiteral("After TfSheets.FormActivate"));
}

void TfSheets::closeEvent(QCloseEvent* event) {
    // exitAnswered() sets the flag before calling close(), so an exit already confirmed is not
    // asked again. allowed is set only if the question returns; a throw leaves it false and the
    // window open.
    bool allowed = exitAnswered_;
    if (!allowed) runGuarded(ErrorSender::of(this), [&] { allowed = ConfirmAction(exitWhat(), true); });
    if (!allowed) {
        event->ignore();
        return;
    }
    if (settings_.readBool(orv::cfg::Settings::EnvirRestSave))
        runGuarded(ErrorSender::of(this), [this] { mnEnvirSaveClick(); });
    event->accept();
}

void TfSheets::exitAnswered() {
    exitAnswered_ = true;
    close();
}

// ---------------------------------------------------------------- confirmation

bool TfSheets::QueriesOff() const {
    return !settings_.readBool(orv::cfg::Settings::DoQueries);
}

bool TfSheets::ConfirmAction(const QString& what, bool okFocused) {
    // With queries off, every action counts as confirmed without asking; with them on but no
    // askConfirmation set, every action is refused.
    if (QueriesOff()) return true;
    return askConfirmation ? askConfirmation(what, okFocused) : false;
}

QString TfSheets::exitWhat() {
    return QStringLiteral("Работа с программой будет завершена.");
}

void TfSheets::installOwnCommands() {
    // A handler that already has a command keeps it, so an earlier setCommand for the same name
    // wins over the table.
    for (const GridInfo& info : gridInfos()) {
        if (!info.printHandler || commands_.contains(QString::fromLatin1(info.printHandler))) continue;
        const QString gridName = QString::fromLatin1(info.grid);
        const QString queryName = QString::fromLatin1(info.query);
        // The table data is copied into the lambda, so each command carries its own grid name,
        // query name and title.
        const PrintTitle printTitle = info.printTitle;
        setCommand(QString::fromLatin1(info.printHandler), [this, gridName, queryName, printTitle] {
            QTableView* g = grid(gridName);
            if (!g || !g->model()) return;
            // Example for grUchCard when qDogovor's current NUM_DOG is 17: "Учетные карточки по
            // договору № 17". If qDogovor is closed or empty, the title ends at "№ ".
            QString title = QString::fromUtf8(printTitle.text);
            for (const PrintTitlePart& part : printTitle.parts) {
                title += QString::fromUtf8(part.lead);
                orv::data::Query* q = queryByName(QString::fromLatin1(part.query));
                if (q && q->isActive() && !q->isEmpty())
                    title += q->fieldByName(QString::fromLatin1(part.field)).asString();
            }
            // Printer choice, margins and the DBF export folder are read from the settings at each
            // print, so changes apply to the next print.
            orv::print::PrintOptions options;
            options.printer.usePrinterSetup = settings_.readBool(orv::cfg::PrinterSetup::UsePrinterSetup);
            options.printer.left = settings_.readInteger(orv::cfg::PrinterSetup::MarginLeft);
            options.printer.right = settings_.readInteger(orv::cfg::PrinterSetup::MarginRight);
            options.printer.top = settings_.readInteger(orv::cfg::PrinterSetup::MarginTop);
            options.printer.bottom = settings_.readInteger(orv::cfg::PrinterSetup::MarginBottom);
            options.exportDbfFolder = settings_.readString(orv::cfg::Reports::ExportDBF);
            // The printed list stays still while its preview is built and shown.
            orv::data::Query* printed = queryByName(queryName);
            // disableControls is paired with enableControls in the scope guard, which runs when
            // the lambda leaves, even through an exception from printGrid.
            if (printed) printed->disableControls();
            const auto enableAgain = qScopeGuard([printed] {
                if (printed) printed->enableControls();
            });
            orv::print::TfPrint::printGrid(g, title, this, options);
        });
    }
    for (const RefreshInfo& info : refreshInfos()) {
        const QString queryName = QString::fromLatin1(info.query);
        // Example: NUM_BF;DATE_BF splits into two key fields, joined again below for
        // reopenAndLocate.
        const QStringList keys = QString::fromLatin1(info.keys).split(QLatin1Char(';'));
        setCommand(QString::fromLatin1(info.handler), [this, queryName, keys] {
            orv::data::Query* q = queryByName(queryName);
            if (!q) return;
            const QVariant key = currentKey(*q, keys);
            // Without a current key (closed or empty query, or a missing field), the query is just
            // reopened and stays on whatever row reopening gives.
            if (key.isValid())
                q->reopenAndLocate(keys.join(QLatin1Char(';')), key);
            else
                q->reopen();
        });
    }
    setCommand(QStringLiteral("mnEnvirSaveClick"), [this] { mnEnvirSaveClick(); });
    setCommand(QStringLiteral("mnEnvirRestoreClick"), [this] { mnEnvirRestoreClick(); });
    setCommand(QStringLiteral("CallCustomizeDialog"), [this] { CallCustomizeDialog(); });
    setCommand(QStringLiteral("mnSystemExitClick"), [this] { close(); });
    setCommand(QStringLiteral("mnHelpContentsClick"), [] { showHelpContext(0); });
    setCommand(QStringLiteral("mnHelpWhatsNewClick"), [this] {
        if (showWhatsNew) showWhatsNew();
    });
    setCommand(QStringLiteral("mnHelpAboutClick"), [this] {
        // The source is copied into the About box's callback, which turns a missing source or a
        // nullopt into an empty string. The label then reads "Версия БД: " with nothing after it.
        auto source = dbVersionSource_;
        TfAbout about(
            [source]() -> QString {
                if (!source) return {};
                return source().value_or(QString());
            },
            this);
        about.exec();
    });
}

// ---------------------------------------------------------------- commands

void TfSheets::setCommand(const QString& handler, std::function<void()> command) {
    // An empty function removes the handler. That disables every action recorded for it and,
    // through updateCommandStates, every common button bound to it.
    if (command)
        commands_[handler] = std::move(command);
    else
        commands_.remove(handler);
    // Each action recorded for the handler in commandActions_ is enabled exactly when a command
    // exists for it.
    for (QAction* a : commandActions_.value(handler))
        a->setEnabled(commands_.contains(handler));
    updateCommandStates();
}

bool TfSheets::hasCommand(const QString& handler) const {
    return commands_.contains(handler);
}

void TfSheets::runCommand(const QString& handler, QObject* sender) {
    const auto it = commands_.constFind(handler);
    // Empty or unknown handler names are ignored without any message.
    if (handler.isEmpty() || it == commands_.constEnd()) return;
    // A copy is run because the command may call setCommand on its own handler, which would
    // destroy the stored function while it runs.
    const std::function<void()> command = *it; // the command may replace itself
    // The previous sender is saved and restored, so a command run from inside another sees its own
    // sender in commandTag.
    QPointer<QObject> previous = commandSender_;
    commandSender_ = sender;
    runGuarded(ErrorSender::named(QStringLiteral("TfSheets"), handler), command);
    commandSender_ = previous;
}

int TfSheets::commandTag() const {
    // 0 when there is no sender, when it has been deleted (the QPointer is then null) or when it
    // has no tag property.
    return commandSender_ ? commandSender_->property("tag").toInt() : 0;
}

QMenu* TfSheets::menuNamed(const QString& name) const {
    return findChild<QMenu*>(name);
}

QAction* TfSheets::actionNamed(const QString& name) const {
    // Several QActions can share a name. The first one without a submenu is returned, or null if
    // all have one.
    for (QAction* a : findChildren<QAction*>(name))
        if (!a->menu()) return a;
    return nullptr;
}

// ---------------------------------------------------------------- the common buttons

QToolButton* TfSheets::commonButton(CommonButton button) const {
    switch (button) {
    case CommonButton::Add:
        return siAdd_;
    case CommonButton::Edit:
        return siEdit_;
    case CommonButton::Del:
        return siDel_;
    case CommonButton::Ref:
        return siRef_;
    case CommonButton::Print:
        return siPrint_;
    }
    return nullptr;
}

QToolButton* TfSheets::filterButton() const {
    return siFilt_;
}

QString TfSheets::boundCommand(CommonButton button) const {
    switch (button) {
    case CommonButton::Add:
        return binding_.add;
    case CommonButton::Edit:
        return binding_.edit;
    case CommonButton::Del:
        return binding_.del;
    case CommonButton::Ref:
        return binding_.ref;
    case CommonButton::Print:
        return binding_.print;
    }
    return {};
}

QString TfSheets::boundFilter() const {
    return binding_.filter;
}

void TfSheets::clickCommon(CommonButton button) {
    runCommand(boundCommand(button), commonButton(button));
}

void TfSheets::bind(const ButtonBinding& binding) {
    binding_ = binding;
    // The filter button's dropdown is the menu named in the binding. No name, or no menu of that
    // name, leaves it without a menu and, below, disabled.
    siFilt_->setMenu(binding.filter.isEmpty() ? nullptr : menuNamed(binding.filter));
    updateCommandStates();
}

void TfSheets::updateCommandStates() {
    // Returns while siAdd_ is still null; the other buttons are taken to exist together with it.
    if (!siAdd_) return;
    for (CommonButton b :
         {CommonButton::Add, CommonButton::Edit, CommonButton::Del, CommonButton::Ref, CommonButton::Print}) {
        const QString h = boundCommand(b);
        // A button is enabled only when its binding names a handler and that handler has a
        // command.
        commonButton(b)->setEnabled(!h.isEmpty() && commands_.contains(h));
    }
    siFilt_->setEnabled(siFilt_->menu() != nullptr);
}

// ---------------------------------------------------------------- pages and focus

QTabWidget* TfSheets::pageControl() const {
    return ui_->PageControl1;
}

int TfSheets::currentPage() const {
    return ui_->PageControl1->currentIndex();
}

void TfSheets::selectPage(int page) {
    // Moving the focus to the page control first lets the old grid's leave binding run before the
    // page switch, as a tab click does.
    if (ui_->PageControl1->currentWidget() &&
        ui_->PageControl1->currentWidget()->isAncestorOf(QApplication::focusWidget()))
        ui_->PageControl1->setFocus(Qt::OtherFocusReason);
    ui_->PageControl1->setCurrentIndex(page);
}

void TfSheets::setPageMenuVisible(int page, bool visible) {
    // Hiding the menu's menuAction removes the whole menu from the menu bar; a page without a
    // named menu is ignored.
    if (QMenu* m = menuNamed(pageMenuName(page))) m->menuAction()->setVisible(visible);
}

void TfSheets::onPageChanged(int page) {
    const int left = currentPage_;
    currentPage_ = page;
    // During a quiet change only currentPage_ is updated; the caller sets the menus and the
    // binding itself.
    if (quietPageChange_) return;
    setPageMenuVisible(left, false);
    setPageMenuVisible(page, true);
    runGuarded(ErrorSender::of(this), [&] {
        // Returning to the organisation page with item 2 of the contracts filter checked resets it
        // to item 0.
        if (page == OrganizPage && checkedFilter(QStringLiteral("pmddfltDogovor")) == 2)
            applyFilter(QStringLiteral("pmddfltDogovor"), 0);
    });
    const QWidget* focus = QApplication::focusWidget();
    // If the focus already sits in one of the page's own grids, that grid's binding stays and the
    // page binding is not applied.
    if (focus && pageKeepingGrids(page).contains(focus->objectName()) && isAncestorOf(focus)) return;
    bind(pageBinding(page));
    // A page whose record commands belong to its grids puts the focus into its main grid, so
    // the record buttons work at once, without a click into the grid first.
    const QString mainGrid = page == GTDPage ? QStringLiteral("grGTD") : pageKeepingGrids(page).value(0);
    // A hidden or missing grid is not focused; the page binding set above stays in force.
    if (QTableView* g = mainGrid.isEmpty() ? nullptr : grid(mainGrid); g && g->isVisible())
        g->setFocus(Qt::OtherFocusReason);
}

void TfSheets::onFocusChanged(QWidget* old, QWidget* now) {
    // Leave is applied before enter, so when the focus moves between two bound grids, the binding
    // that stays is the new grid's enter binding.
    if (old && isAncestorOf(old)) {
        if (const auto b = gridFocusBinding(old->objectName())) bind(b->leave);
    }
    if (now && isAncestorOf(now)) {
        if (const auto b = gridFocusBinding(now->objectName())) bind(b->enter);
        // Only table views on the current page are remembered, as that page's last grid.
        if (qobject_cast<QTableView*>(now) && ui_->PageControl1->currentWidget() &&
            ui_->PageControl1->currentWidget()->isAncestorOf(now))
            lastGrid_[currentPage_] = now->objectName();
    }
}

// ---------------------------------------------------------------- filters

int TfSheets::checkedFilter(const QString& dropDown) const {
    const QList<QAction*> items = filterItems_.value(dropDown);
    const FilterGroupDef* group = filterGroup(dropDown);
    if (!group) return -1;
    // The group's actions may appear more than once in items, so the index is taken modulo the
    // group's size: with 3 items, action 4 gives item 1. -1 means no such group or nothing
    // checked.
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked()) return i % group->items.size();
    return -1;
}

void TfSheets::applyFilter(const QString& dropDown, int index) {
    const FilterGroupDef* group = filterGroup(dropDown);
    // An unknown dropdown name or an out-of-range index does nothing, not even a change of check
    // mark.
    if (!group || index < 0 || index >= group->items.size()) return;
    const QList<QAction*> items = filterItems_.value(dropDown);
    // Checks the chosen item in every repeat of the group and unchecks all the others.
    for (int i = 0; i < items.size(); ++i)
        items[i]->setChecked(i % group->items.size() == index);

    orv::data::Query* q = queryByName(group->query);
    // The payments caption is updated even when the group's query is missing.
    if (dropDown == QLatin1String("pmFltGTDPays")) updateGTDPaysCaption(index);
    if (!q) return;
    const QString text = group->items[index].macroText;
    // On first use the macro is registered with all the group's texts as allowed values. A text
    // not yet allowed is added, so the setting below is accepted.
    if (!q->hasMacro(group->macro)) q->registerMacro(group->macro, filterTexts(*group), text);
    if (!q->macroAllows(group->macro, text)) q->allowMacroTexts(group->macro, {text});
    // Groups marked alwaysReopen get their SQL reset to virtBillCreditFilterSql, with ORDERFIELD
    // defaulting to DATE_BF, and the query is then opened directly. All other groups go through
    // SetMacroValue.
    if (group->alwaysReopen) {
        const QString order = QStringLiteral("ORDERFIELD");
        if (!q->hasMacro(order))
            q->registerMacro(order, {QStringLiteral("DATE_BF")}, QStringLiteral("DATE_BF"));
        orv::data::SetQuerySQL(*q, virtBillCreditFilterSql());
        q->setMacro(group->macro, text);
        q->open();
        return;
    }
    orv::data::SetMacroValue(*q, group->macro, text);
}

void TfSheets::updateGTDPaysCaption(int item) {
    // Each piece is the field's display text, or empty when the query is missing, closed or empty,
    // or lacks the field.
    auto text = [this](const char* query, const char* field) -> QString {
        orv::data::Query* q = queryByName(QString::fromLatin1(query));
        if (!q || !q->isActive() || q->isEmpty() || !q->findField(QString::fromLatin1(field))) return {};
        return q->fieldByName(QString::fromLatin1(field)).displayText();
    };
    ui_->lblGTDPaysFilterText->setText(
        gtdPaysFilterCaption(item, text("qOrganiz", "NAME_ORGANIZ"), text("qDogovor", "NUM_DOG"),
                             text("qUchCard", "ID_UCHCARD"), text("qGetGTD", "ID_GTD")));
}

// ---------------------------------------------------------------- data

QTableView* TfSheets::grid(const QString& name) const {
    return findChild<QTableView*>(name);
}

QList<QTableView*> TfSheets::environmentGrids() const {
    QList<QTableView*> grids;
    for (const QString& name : environmentGridNames())
        if (QTableView* g = grid(name)) grids << g;
    return grids;
}

QComboBox* TfSheets::lookupCombo(int level) const {
    // Only levels 0 to 2 exist; any other level gives null.
    return level >= 0 && level < 3 ? lookups_[level] : nullptr;
}

orv::data::Query* TfSheets::queryByName(const QString& name) const {
    // Built on every call from the current sources_. A name not listed, or a source never bound,
    // gives null.
    const QHash<QString, orv::data::Query*> byName = {{"qOrganiz", sources_.qOrganiz},
                                                      {"qDogovor", sources_.qDogovor},
                                                      {"qUchCard", sources_.qUchCard},
                                                      {"qTovUchCard", sources_.qTovUchCard},
                                                      {"qDocUchCard", sources_.qDocUchCard},
                                                      {"qGetGTD", sources_.qGetGTD},
                                                      {"qPayRub", sources_.qPayRub},
                                                      {"qPayVal", sources_.qPayVal},
                                                      {"qGTDTov", sources_.qGTDTov},
                                                      {"qPaysRub", sources_.qPaysRub},
                                                      {"qComiss", sources_.qComiss},
                                                      {"qStorOrg", sources_.qStorOrg},
                                                      {"qPP", sources_.qPP},
                                                      {"qZP", sources_.qZP},
                                                      {"qOrganizVB", sources_.qOrganizVB},
                                                      {"qVirtBillDebit", sources_.qVirtBillDebit},
                                                      {"qVirtBillCredit", sources_.qVirtBillCredit}};
    return byName.value(name);
}

void TfSheets::bindGrid(const QString& gridName, orv::data::Query* query) {
    QTableView* g = grid(gridName);
    // A grid that already has a model is left alone, so binding twice neither replaces models nor
    // doubles connections.
    if (!g || !query || g->model()) return;
    auto* model = new orv::data::TableModel(query, g);
    // Model errors are reported with the sender TDBGridEh plus the grid's name, passing on the
    // exception being handled.
    model->setErrorHandler([this, gridName](const std::exception&) {
        handleApplicationException(ErrorSender::named(QStringLiteral("TDBGridEh"), gridName),
                                   std::current_exception());
    });
    namespace gc = orv::app::gridcolors;
    // A payment row's style depends on whether the current declaration is marked invoiced. The
    // rule asks at paint time, which is why BindDataSources repaints those grids when qGetGTD
    // scrolls.
    const auto gtdInvoiced = [this] {
        orv::data::Query* q = sources_.qGetGTD;
        return q && q->isActive() && !q->isEmpty() && gc::invoiced(q->currentRecord());
    };
    // Shared by all calls. A grid that is neither listed here nor a payment grid gets no style
    // rule.
    static const QHash<QString, orv::data::TableModel::StyleRule> rules = {
        {"grOrganiz", gc::organiz}, {"grDogovor", gc::dogovor}, {"grUchCard", gc::uchCard},
        {"grGTD", gc::getGTD},      {"grGTDTov", gc::gtdTov},   {"grCommis", gc::comiss},
        {"grStorOrg", gc::storOrg}, {"grPP", gc::pp},           {"grZP", gc::zp},
        {"grCredit", gc::credit}};
    if (rules.contains(gridName))
        model->setStyleRule(rules.value(gridName));
    else if (gridName == QLatin1String("grPayRub") || gridName == QLatin1String("grEhGTDPays"))
        model->setStyleRule(gc::payRub(gtdInvoiced));
    else if (gridName == QLatin1String("grPayVal"))
        model->setStyleRule(gc::payVal(gtdInvoiced));
    g->setModel(model);
    model->attachView(g);
    keepGridLayout(g);
    // Until a layout is stored or the user sizes them, columns fit their first rows.
    connect(model, &QAbstractItemModel::modelReset, g, [g] {
        // orvSized limits the automatic fit to the first reset that brings columns, and a stored
        // layout suppresses it. For a hidden grid the fit is deferred, and eventFilter runs it on
        // the grid's Show event.
        if (g->property("orvSized").toBool() || g->model()->columnCount() == 0) return;
        g->setProperty("orvSized", true);
        if (g->property("orvStoredLayout").toBool()) return;
        // A grid on a hidden page is sized when it first shows.
        if (g->isVisible())
            orv::data::fitColumns(g);
        else
            g->setProperty("orvFitOnShow", true);
    });
    models_[gridName] = model;
    if (sortingGridNames().contains(gridName)) {
        // Grids in sortingGridNames get the sort macro; the sortable field list is set only when
        // the query has an ORDERFIELD macro.
        model->setSortMacro();
        if (query->hasMacro(QStringLiteral("ORDERFIELD"))) {
            QStringList sortable;
            for (const orv::data::Field* f : query->fields())
                if (titleSortable(f)) sortable << f->name();
            query->allowSortFields(QStringLiteral("ORDERFIELD"), sortable);
            // Fields that appear when the query opens become sortable then.
            connect(query, &orv::data::Dataset::afterOpen, g, [query] {
                QStringList names;
                for (const orv::data::Field* f : query->fields())
                    if (titleSortable(f)) names << f->name();
                query->allowSortFields(QStringLiteral("ORDERFIELD"), names);
            });
        }
        installTitleSorting(g);
    }
}

void TfSheets::BindDataSources(const DataSources& sources) {
    sources_ = sources;
    const QPair<const char*, orv::data::Query*> grids[] = {{"grOrganiz", sources.qOrganiz},
                                                           {"grDogovor", sources.qDogovor},
                                                           {"grUchCard", sources.qUchCard},
                                                           {"grTovUchCard", sources.qTovUchCard},
                                                           {"grDocsUchcard", sources.qDocUchCard},
                                                           {"grGTD", sources.qGetGTD},
                                                           {"grPayRub", sources.qPayRub},
                                                           {"grPayVal", sources.qPayVal},
                                                           {"grGTDTov", sources.qGTDTov},
                                                           {"grEhGTDPays", sources.qPaysRub},
                                                           {"grCommis", sources.qComiss},
                                                           {"grStorOrg", sources.qStorOrg},
                                                           {"grPP", sources.qPP},
                                                           {"grZP", sources.qZP},
                                                           {"grDebit", sources.qVirtBillDebit},
                                                           {"grCredit", sources.qVirtBillCredit}};
    // Each grid is paired with its source; bindGrid skips null sources and grids that already have
    // a model.
    for (const auto& [name, query] : grids)
        bindGrid(QString::fromLatin1(name), query);

    // The combined payments' footer follows their rows.
    if (sources.qPaysRub) {
        // The footer is recomputed from qPaysRub on open, close, change, post and delete, and once
        // right away.
        auto footer = [this] { ui_->lblGTDPaysFooter->setText(gtdPaysFooter(*sources_.qPaysRub)); };
        for (auto signal : {&orv::data::Dataset::afterOpen, &orv::data::Dataset::afterClose,
                            &orv::data::Dataset::dataSetChanged, &orv::data::Dataset::afterPost,
                            &orv::data::Dataset::afterDelete})
            connect(sources.qPaysRub, signal, this, footer);
        footer();
        // The caption starts from the payments filter item currently checked, which is -1 when
        // none is.
        updateGTDPaysCaption(checkedFilter(QStringLiteral("pmFltGTDPays")));
    }

    // The payment grids repaint when the declaration's invoice mark changes.
    if (sources.qGetGTD) {
        auto repaint = [this] {
            for (const char* name : {"grPayRub", "grPayVal", "grEhGTDPays"})
                if (QTableView* g = grid(QString::fromLatin1(name))) g->viewport()->update();
        };
        connect(sources.qGetGTD, &orv::data::Dataset::afterScroll, this, repaint);
    }

    // The binder is created once. A later call with a different qOrganizVB keeps the first binder
    // and its connections.
    if (sources.qOrganizVB && !vbBinder_) {
        vbBinder_ = new orv::data::FieldBinder(sources.qOrganizVB, this);
        vbBinder_->bind(ui_->vbDBText1, QStringLiteral("NAME_ORGANIZ"));
        vbBinder_->bind(ui_->vbDBText2, QStringLiteral("VIRT_SUMMA"));
        for (auto signal : {&orv::data::Dataset::afterOpen, &orv::data::Dataset::afterClose,
                            &orv::data::Dataset::dataSetChanged})
            connect(sources.qOrganizVB, signal, this, [this] { updateBalanceLabel(); });
        connect(sources.qOrganizVB, &orv::data::Dataset::afterScroll, this, [this] { updateBalanceLabel(); });
        updateBalanceLabel();
    }
    // dataBound_ allows the one-time layout restore in FormActivate; the toolbars are restored
    // right away.
    dataBound_ = true;
    RestoreToolbars();
}

void TfSheets::updateBalanceLabel() {
    const QColor windowText = palette().color(QPalette::WindowText);
    QColor color = windowText;
    orv::data::Query* q = sources_.qOrganizVB;
    // The color changes only for an open, non-empty query: a supplied balanceColor wins, otherwise
    // the VIRT_SUMMA value decides. In every other case the normal text color is used.
    if (q && q->isActive() && !q->isEmpty()) {
        if (sources_.balanceColor)
            color = sources_.balanceColor(windowText);
        else if (q->findField(QStringLiteral("VIRT_SUMMA")))
            color = gridcolors::balance(q->fieldByName(QStringLiteral("VIRT_SUMMA")).value(), windowText);
    }
    // Only vbDBText2's palette changes; the name label keeps its own.
    QPalette p = ui_->vbDBText2->palette();
    p.setColor(QPalette::WindowText, color);
    ui_->vbDBText2->setPalette(p);
}

void TfSheets::gridDoubleClick(QTableView* g) {
    // Grids in edit mode, and grids never registered, ignore the double click. Otherwise every
    // table row with the grid's name runs its edit handler, with the grid as sender.
    if (!doubleClickEdit_.value(g, false)) return;
    for (const GridInfo& info : gridInfos())
        if (g->objectName() == QLatin1String(info.grid)) runCommand(QString::fromLatin1(info.editHandler), g);
}

// ---------------------------------------------------------------- edit mode of grPP and grZP

namespace {
QGroupBox* editModeBox(QTableView* g) {
    // The edit-mode caption lives on the grid's direct parent, which must be a group box.
    return g ? qobject_cast<QGroupBox*>(g->parentWidget()) : nullptr;
}
// Only grPP and grZP have an edit mode; an empty base means toggleEditMode does nothing.
QString editModeBase(const QTableView* g) {
    if (!g) return {};
    if (g->objectName() == QLatin1String("grPP")) return QStringLiteral("Платежные поручения");
    if (g->objectName() == QLatin1String("grZP")) return QStringLiteral("Заявления на перевод");
    return {};
}
} // namespace

bool TfSheets::inEditMode(const QTableView* g) const {
    return editMode_.value(g, false);
}

void TfSheets::toggleEditMode(QTableView* g) {
    const QString base = editModeBase(g);
    QGroupBox* box = editModeBox(g);
    if (base.isEmpty() || !box) return;
    const QString popupName =
        g->objectName() == QLatin1String("grPP") ? QStringLiteral("pmPP") : QStringLiteral("pmZP");
    QAction* edit = actionNamed(popupName + QStringLiteral("Edit"));
    QAction* del = actionNamed(popupName + QStringLiteral("Del"));
    auto* model = qobject_cast<orv::data::TableModel*>(g->model());
    QPalette p = box->palette();
    // The caption tells the mode, as the user sees it.
    if (box->title() == base) {
        // Entering edit mode: cells open for editing on a double click or on typing, and a double
        // click no longer runs the edit command. Return and Delete are taken off the popup's Edit
        // and Del actions, so those keys reach the grid.
        g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
        if (model) model->setEditable(true);
        box->setTitle(base + kEditModeSuffix);
        p.setColor(QPalette::WindowText, gridcolors::kBlue);
        doubleClickEdit_[g] = false;
        if (edit) edit->setShortcut({});
        if (del) del->setShortcut({});
        editMode_[g] = true;
    } else {
        // Leaving edit mode makes the cells read-only again and sets Return on Edit and Delete on
        // Del, whatever shortcuts they had before.
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        if (model) model->setEditable(false);
        box->setTitle(base);
        p.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
        doubleClickEdit_[g] = true;
        if (edit) edit->setShortcut(QKeySequence(Qt::Key_Return));
        if (del) del->setShortcut(QKeySequence(Qt::Key_Delete));
        editMode_[g] = false;
    }
    box->setPalette(p);
}

// F1 opens the help of the page shown (pages 50-57); in an open menu of the main menu, the help
// of that menu: "Система" 22, "Отчеты" 23, "Настройки" 24, "Помощь" 43, a page's menu its page's.
void TfSheets::installHelpKeys() {
    // F1 anywhere in the window adds the current page index to the Organizations context, so the
    // order of the pages must match the order of the help contexts.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this,
            [this] { showHelpContext(HelpContext::Organizations + currentPage_); });
    const QPair<const char*, int> menus[] = {
        {"mnSystem", HelpContext::MenuSystem},
        {"mnReports", HelpContext::MenuReports},
        {"mnSettings", HelpContext::MenuSettings},
        {"mnHelp", HelpContext::MenuHelp},
        {"mnOrganiz", HelpContext::Organizations},
        {"mnDogovor", HelpContext::Contracts},
        {"mnUchCard", HelpContext::AccountingCards},
        {"mnPay", HelpContext::Declarations},
        {"mnComiss", HelpContext::Commission},
        {"mnStorOrg", HelpContext::StorageServices},
        {"mnPPZP", HelpContext::Customs},
        {"mnVirtBill", HelpContext::VirtualAccounts},
    };
    for (const auto& [name, context] : menus) {
        if (QMenu* m = menuNamed(QString::fromLatin1(name))) {
            m->setProperty("orvHelpContext", context);
            // The window filters each menu's key presses, so F1 inside an open menu reaches
            // eventFilter.
            m->installEventFilter(this);
        }
    }
}

bool TfSheets::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        // Double clicks are caught on the viewport, whose parent is the grid. Returning true stops
        // the view from also handling them.
        if (auto* g = qobject_cast<QTableView*>(watched->parent())) {
            if (g->viewport() == watched && !inEditMode(g)) {
                gridDoubleClick(g);
                return true;
            }
        }
    } else if (event->type() == QEvent::Show) {
        // The deferred first fit set up in bindGrid; it runs once, and not at all if a layout has
        // been stored in the meantime.
        if (auto* g = qobject_cast<QTableView*>(watched); g && g->property("orvFitOnShow").toBool()) {
            g->setProperty("orvFitOnShow", false);
            if (!g->property("orvStoredLayout").toBool()) orv::data::fitColumns(g);
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // F1 in a menu that has a help context shows that help and is consumed; in other menus it
        // passes on.
        if (key->key() == Qt::Key_F1 && qobject_cast<QMenu*>(watched) &&
            watched->property("orvHelpContext").isValid()) {
            showHelpContext(watched->property("orvHelpContext").toInt());
            return true;
        }
        auto* g = qobject_cast<QTableView*>(watched);
        const Qt::KeyboardModifiers mods =
            key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        // Ctrl+Alt with Return or keypad Enter, without Shift, toggles edit mode in grPP or grZP.
        // Other grids and other keys pass on.
        if (g && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            mods == (Qt::ControlModifier | Qt::AltModifier) && !editModeBase(g).isEmpty()) {
            runGuarded(ErrorSender::of(g), [&] { toggleEditMode(g); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- light mode

void TfSheets::applyLightMode() {
    // Light mode hides the tab bar and shows ftb392_ instead; pages are then changed through
    // lightPageClick.
    lightMode_ = true;
    ui_->PageControl1->tabBar()->hide();
    ftb392_->show();
}

void TfSheets::lightPageClick(int tag) {
    // Tags count from one above the page index; tags outside OrganizPage+1 to GTDPage+1 are
    // ignored.
    const int page = tag - 1;
    if (page < OrganizPage || page > GTDPage) return;
    // The current page's menu is hidden only when that page is not past GTDPage.
    if (currentPage_ <= GTDPage) setPageMenuVisible(currentPage_, false);
    setPageMenuVisible(page, true);
    const QWidget* focus = QApplication::focusWidget();
    const QString focusName = focus && isAncestorOf(focus) ? focus->objectName() : QString();
    // When the focus is already in one of the target page's grids, only the menus switch: the page
    // and that grid's binding stay as they are.
    if (page == GTDPage && (focusName == QLatin1String("grPayRub") || focusName == QLatin1String("grPayVal")))
        return;
    if (page == UchCardPage &&
        (focusName == QLatin1String("grUchCard") || focusName == QLatin1String("grTovUchCard")))
        return;
    if (page == GTDPage && (focusName == QLatin1String("grGTD") || focusName == QLatin1String("grGTDTov")))
        return;
    // The focus leaves the page first (its grid unbinds), so the new page's binding is what
    // stays; a grid losing the focus after the binding would leave the buttons doing nothing.
    if (ui_->PageControl1->currentWidget() &&
        ui_->PageControl1->currentWidget()->isAncestorOf(QApplication::focusWidget()))
        ui_->PageControl1->setFocus(Qt::OtherFocusReason);
    bind(pageBinding(page));
    // Quiet, because the menus and the binding were just set here and onPageChanged would
    // otherwise redo them.
    quietPageChange_ = true;
    ui_->PageControl1->setCurrentIndex(page);
    quietPageChange_ = false;
}
