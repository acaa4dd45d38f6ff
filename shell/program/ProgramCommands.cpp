/*
 * Builds the main window's commands that live outside the window and sets them on it. The
 * constructor first fills each empty hook in `windows` with a default dialog owned by the main
 * window. It then wraps showError so that every shown error is logged, and builds the loaders,
 * contexts and command objects in the order their dependencies need. Several objects share the
 * same data module, settings, old-layout tables, questions and secret vault. bind() must run after
 * construction: it hands every command to TfSheets::setCommand by handler name. The loading
 * commands read the current declaration from the data module's qGetGTD query and ask the user
 * through the hooks.
 */
#include "shell/program/ProgramCommands.h"

#include "platform/secrets/KeychainStore.h"
#include "platform/secrets/SecretVault.h"

#include "accounting/DmRecordLists.h"
#include "accounting/RecordCommands.h"
#include "accounting/RecordHandlers.h"
#include "accounting/UserQuestions.h"
#include "accounting/card/CardDialogs.h"
#include "accounting/cargo/CargoCommands.h"
#include "accounting/cargo/CodeSearch.h"
#include "accounting/cargo/TfUCCodes.h"
#include "accounting/declarations/DeclarationCommands.h"
#include "accounting/declarations/DeclarationContext.h"
#include "accounting/invoices/InvoiceDialogs.h"
#include "accounting/licence/LicenceHandlers.h"
#include "accounting/payments/PaymentContext.h"
#include "accounting/payments/PaymentDialogs.h"
#include "accounting/payments/TfPPGrid.h"
#include "accounting/rates/RatesHandlers.h"
#include "accounting/rates/TfmValuta.h"
#include "accounting/storage/StorageDialogs.h"
#include "accounting/storage/TfStorOrg.h"
#include "accounting/storage/TfUCUsl.h"
#include "accounting/storage/TfUchCardTransGrid.h"
#include "app/AppMessages.h"
#include "app/ErrorLog.h"
#include "app/dm/LoadSession.h"
#include "app/dm/TDM.h"
#include "import/ActNumberImport.h"
#include "import/framework/DmLinks.h"
#include "import/framework/OldLayoutTables.h"
#include "import/framework/TfLoadDlg.h"
#include "import/framework/TfProtocol.h"
#include "import/manifest/ManifestCommands.h"
#include "import/manifest/ManifestContext.h"
#include "import/mirdex/MirdexProgramCommands.h"
#include "import/mirdexold/MirdexOldCommands.h"
#include "import/tpo/TpoCommands.h"
#include "import/ulmex/UlmexCommands.h"
#include "import/ulmex/UlmexNLoader.h"
#include "import/ulmex/UlmexProgram.h"
#include "import/ulmexold/UlmexOldKts.h"
#include "import/ulmexold/UlmexOldLoader.h"
#include "import/xml/XmlCommands.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/Query.h"
#include "platform/dialup/TmvDialer.h"
#include "platform/settings/SettingsCatalog.h"
#include "reports/CardPrint.h"
#include "reports/ReportCommands.h"
#include "reports/excel/ExcelExport.h"
#include "reports/order2636/Order2636Handlers.h"
#include "shell/TfSheets.h"
#include "shell/Tfulmexload.h"
#include "shell/program/ReportHandlers.h"
#include "shell/search/SearchCommands.h"
#include "shell/search/SearchHandlers.h"
#include "shell/service/ServiceCommands.h"
#include "shell/setup/SetupContext.h"
#include "shell/setup/SetupHandlers.h"

#include <QFileDialog>
#include <QLineEdit>

namespace orv::program {

namespace {

// The record commands' questions: the confirmation is the main window's own (ConfirmAction),
// the other questions and messages are message boxes over it.
class SheetsQuestions : public orv::accounting::UserQuestions {
public:
    // Both members hold the main window by reference, so the window and the settings must outlive
    // this object; m_boxes is built over the settings with the main window as the owner of its
    // boxes.
    SheetsQuestions(TfSheets& sheets, orv::SettingsIni& settings)
        : m_sheets(sheets), m_boxes(settings, &sheets) {}
    // The confirmation goes to the window rather than to the message boxes, so record commands
    // confirm in the same way as the main window's own actions.
    bool ConfirmAction(const QString& what) override { return m_sheets.ConfirmAction(what); }
    bool askYesNo(const QString& question) override { return m_boxes.askYesNo(question); }
    void message(const QString& text) override { m_boxes.message(text); }

private:
    TfSheets& m_sheets;
    orv::accounting::MessageBoxQuestions m_boxes;
};

// The manifest windows' environment of the program: the data module's, with the record dialogs
// of client accounting to add a missing receiver or contract.
orv::manifest::ManifestContext manifestEnvironment(orv::dm::TDM& dm, orv::SettingsIni& settings) {
    // Starts from the data module's own environment and replaces only the organisation and
    // contract adders; every other field keeps the value programEnvironment gave it.
    orv::manifest::ManifestContext env = orv::manifest::programEnvironment(dm);
    const orv::accounting::RecordAdders adders = orv::accounting::RecordAddersOf(dm, settings);
    env.addOrganiz = adders.addOrganiz;
    env.addDogovor = adders.addDogovor;
    return env;
}

} // namespace

// The order of the steps below matters: each later object or lambda is given pointers or
// references to members built before it, such as m_questions, m_oldLayout, m_ulmexDialogs, m_rates
// and m_service. A hook passed in `windows` is kept as given, and only empty hooks get the
// defaults below.
ProgramCommands::ProgramCommands(TfSheets& sheets, orv::dm::TDM& dm, orv::SettingsIni& settings,
                                 CommandWindows windows, orv::secrets::SecretVault* secrets,
                                 orv::accounting::ProgramPaymentPickers* pickers)
    : m_sheets(sheets), m_dm(dm), m_settings(settings), m_windows(std::move(windows)), m_secrets(secrets) {
    // The program's own windows where none was given.
    TfSheets* owner = &sheets;
    // The lambda captures the main window by pointer and the settings by reference, so both must
    // outlive the hook; a cancelled dialog gives nullopt, which mnGTDULMEXPackedClick treats as
    // "do nothing".
    if (!m_windows.ulmexFolder)
        m_windows.ulmexFolder = [owner, &settings]() -> std::optional<QString> {
            Tfulmexload dialog(settings, owner);
            if (dialog.exec() != QDialog::Accepted) return std::nullopt;
            return dialog.DirectoryEdit1()->text();
        };
    if (!m_windows.writeOffChoice)
        m_windows.writeOffChoice = [owner, &dm, pickers]() -> std::optional<orv::load::WriteOffChoice> {
            // With no pickers the dialog gets null payment and transfer grids; it works over the
            // data module's qGetGTD query.
            TfDeclData dialog(dm.qGetGTD, owner, pickers ? pickers->fPPGrid() : nullptr,
                              pickers ? pickers->fZPGrid() : nullptr);
            // Cancel gives nullopt; mnGTDULMEXClick then closes the older layout's connection and
            // loads nothing.
            if (dialog.exec() != QDialog::Accepted) return std::nullopt;
            return dialog.choice();
        };
    if (!m_windows.actListFile)
        m_windows.actListFile = [owner] {
            // A cancelled file dialog returns an empty string, which miUpdateGTDAktClick takes as
            // "stop".
            return QFileDialog::getOpenFileName(owner,
                                                QStringLiteral("Укажите путь к файлу со списком актов"),
                                                QString(), QStringLiteral("Файлы Excel (*.xls)"));
        };
    if (!m_windows.showMessage)
        m_windows.showMessage = [owner](const QString& text) { orv::app::showPlainMessage(text, owner); };
    if (!m_windows.warnOkCancel)
        m_windows.warnOkCancel = [owner](const QString& text) {
            // True only when the user presses Ok; Cancel or closing the box counts as false, so a
            // deletion guarded by HeavyDeletionWarning does not go on.
            return QMessageBox::warning(owner, QStringLiteral("Предупреждение"), text,
                                        QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
        };
    if (!m_windows.showError)
        m_windows.showError = [owner](const QString& text) {
            showTypedMessage(owner, QMessageBox::Critical, text);
        };
    // Every error a command shows is kept in the error log as the error handler keeps its own.
    m_windows.showError = [show = std::move(m_windows.showError)](const QString& text) {
        orv::app::logShownError(QStringLiteral("TfSheets"), text);
        show(text);
    };
    // Built unconditionally, because programEnvironment below takes it even when the caller gave
    // its own questions and message list.
    m_ulmexDialogs = std::make_unique<orv::ulmex::UlmexDialogs>(owner);
    // The hooks become raw pointers into m_ulmexDialogs, valid only while this object lives. After
    // these two lines both hooks are non-null, and m_mirdex below dereferences them.
    if (!m_windows.loadQuestions) m_windows.loadQuestions = m_ulmexDialogs.get();
    if (!m_windows.messageList) m_windows.messageList = m_ulmexDialogs.get();
    if (!m_windows.actMessages) {
        // Kept in m_actWindows so that the pointer stored in m_windows.actMessages stays valid for
        // the life of this object.
        m_actWindows = std::make_unique<ActImportWindows>(owner);
        m_windows.actMessages = m_actWindows.get();
    }

    // Client accounting's record commands over the data module's lists.
    m_questions = std::make_unique<SheetsQuestions>(sheets, settings);
    m_records = std::make_unique<orv::accounting::RecordCommands>(
        orv::accounting::RecordContextOf(dm, settings, *m_questions), owner);

    // The ULMEX loader on the data module, its questions and lists in the windows above.
    orv::ulmex::UlmexContext env = orv::ulmex::programEnvironment(dm, settings, *m_ulmexDialogs);
    // Replaces the environment's questions and message list with the windows' ones, which are
    // caller-given when set and m_ulmexDialogs otherwise.
    env.questions = m_windows.loadQuestions;
    env.messageList = m_windows.messageList;
    m_ulmexLoader = std::make_unique<orv::ulmex::UlmexNLoader>(env);
    // One set of old-layout tables is shared by both older loaders, the Мирдекс commands, the
    // setup hooks and the ULMEX close hook, so closing a connection through any of them affects
    // all of them.
    m_oldLayout = std::make_unique<orv::load::OldLayoutTables>(settings);

    // The older layout's loader on the same data module and tables.
    if (!m_windows.loadProgress) {
        // Owned here, not by the window: the window may go first.
        m_loadDlg = std::make_unique<TfLoadDlg>();
        // The window's progress hook points at m_loadDlg, which this object owns.
        m_windows.loadProgress = m_loadDlg.get();
    }
    if (!m_windows.protocol) {
        m_protocolViewer = std::make_unique<orv::load::ProtocolWindowViewer>();
        m_windows.protocol = m_protocolViewer.get();
    }
    // The context holds raw pointers to members and to the window hooks, so it is built only after
    // loadProgress and protocol are set. Both older loaders share it. The date lambda reads
    // today's date at each call, not at construction.
    const orv::ulmexold::UlmexOldContext oldEnv{orv::load::mainDataOf(dm),
                                                m_oldLayout.get(),
                                                &settings,
                                                m_windows.loadProgress,
                                                m_windows.loadQuestions,
                                                m_windows.protocol,
                                                [] { return QDate::currentDate(); }};
    // These two loaders are reached only through the OlderLayout lambdas below, which capture
    // their raw pointers.
    m_ulmexOld = std::make_unique<orv::ulmexold::UlmexOldLoader>(oldEnv);
    m_ulmexOldKts = std::make_unique<orv::ulmexold::UlmexOldKtsLoader>(oldEnv);
    // UlmexCommands sees the older layout only through these four lambdas. Each forwards to the
    // loader object with the same arguments.
    orv::ulmex::UlmexCommands::OlderLayout older;
    orv::ulmexold::UlmexOldLoader* oldLoader = m_ulmexOld.get();
    older.LoadUlmexOldBody = [oldLoader](const QString& idGtd, const QDate& date,
                                         const orv::load::WriteOffChoice& choice) {
        oldLoader->LoadUlmexOldSingle(idGtd, date, choice);
    };
    older.LoadUlmexOldBatch = [oldLoader] { oldLoader->LoadUlmexOldBatch(); };
    orv::ulmexold::UlmexOldKtsLoader* oldKts = m_ulmexOldKts.get();
    older.LoadKtsOld = [oldKts](const QString& idGtd, const QDate& date) { oldKts->LoadKtsOld(idGtd, date); };
    older.LoadKtsOldBatch = [oldKts] { oldKts->LoadKtsOldBatch(); };

    orv::ulmex::UlmexCommands::Context hooks;
    // Each call opens its own LoadSession on the ORV database, and the session ends when the
    // lambda returns.
    hooks.locateGtd = [&dm](const QString& idGtd) {
        orv::load::LoadSession session(dm.dbORV());
        return orv::load::LocateGTD(session, dm, idGtd);
    };
    hooks.showMessage = m_windows.showMessage;
    hooks.showError = m_windows.showError;
    orv::load::OldLayoutTables* old = m_oldLayout.get();
    // Lets the ULMEX commands close the shared older-layout ULMEX connection without holding the
    // tables themselves.
    hooks.closeDbUlmex = [old] { old->CloseDbUlmex(); };
    // Built last in this group, since it takes the loader, the hooks and the older-layout lambdas
    // by the names given above.
    m_ulmex = std::make_unique<orv::ulmex::UlmexCommands>(settings, *m_ulmexLoader, hooks, older);
    // Declarations in XML, converted to a ULMEX table set and loaded from it.
    m_xml = orv::xmlimport::registerXmlCommands(
        settings, *m_ulmex, [this] { mnGTDULMEXClick(); }, owner);

    // Storage organisations, their services and the transport stages; the card editor, which
    // opens them.
    m_storage = std::make_unique<orv::accounting::StorageContext>(
        orv::accounting::StorageContextOf(dm, settings, *m_questions));
    // Storage dialogs are registered on the record commands, so m_records must already exist.
    orv::accounting::registerStorageDialogs(*m_records, *m_storage);
    const orv::accounting::StorageContext* storage = m_storage.get();
    orv::card::CardWindowContext cardHooks;
    // Otpravit maps to the sender table and any other list to the carrier table; the last argument
    // is true only in Add mode, so an edit opens the dialog with false.
    cardHooks.openNameDialog = [storage](QWidget* o, orv::card::CardNameList list,
                                         orv::accounting::DialogMode mode) -> std::optional<int> {
        return orv::accounting::OpenSenderCarrierDialog(*storage, o,
                                                        list == orv::card::CardNameList::Otpravit
                                                            ? orv::accounting::StorOrgTable::Otpravit
                                                            : orv::accounting::StorOrgTable::Perevoz,
                                                        mode == orv::accounting::DialogMode::Add);
    };
    cardHooks.openServices = [storage](QWidget* o) { return orv::accounting::ShowUCUsl(*storage, o); };
    cardHooks.openTransportHistory = [storage](QWidget* o) {
        orv::accounting::ShowUchCardTransGrid(*storage, o);
    };
    // The card printer works over the ORV database and the settings, outside the card context.
    cardHooks.printCard = orv::reports::uchCardPrinter(dm.dbORV(), settings);
    // The card context is given the hooks above by value, so every hook must be set before this
    // line.
    m_card = std::make_unique<orv::card::CardContext>(
        orv::card::CardContextOf(dm, settings, *m_questions, cardHooks));
    orv::card::registerCardDialogs(*m_records, *m_card);

    // Payment orders, transfer applications, the declaration's payments, money received, penalties
    // and the split of a payment.
    orv::accounting::registerPaymentDialogs(*m_records, dm, settings, *m_questions, owner, pickers);

    // Declarations with their goods, blanks, and the batch deletion.
    m_declarations = std::make_unique<orv::accounting::DeclarationContext>(
        orv::accounting::DeclarationContextOf(dm, settings, *m_questions));
    // Declaration dialogs are registered on the same record commands, which bind() later sets on
    // the window.
    orv::accounting::registerDeclarationDialogs(*m_records, *m_declarations);

    // The other sources of declarations: ТПО orders, the Мирдекс databases of both layouts.
    orv::tpo::TpoContext tpoEnv;
    // TPO loading shares the progress window, the questions, the logging showError and the message
    // list with the ULMEX loaders.
    tpoEnv.dm = orv::load::mainDataOf(dm);
    tpoEnv.settings = &settings;
    tpoEnv.progress = m_windows.loadProgress;
    tpoEnv.questions = m_windows.loadQuestions;
    tpoEnv.showError = m_windows.showError;
    tpoEnv.messageList = m_windows.messageList;
    tpoEnv.today = [] { return QDate::currentDate(); };
    orv::tpo::TpoCommandContext tpoHooks;
    // The current declaration is read when the command runs, not when it is built, so it follows
    // the row selected at that moment.
    tpoHooks.currentGtd = [this] { return currentGtd(); };
    tpoHooks.writeOffChoice = m_windows.writeOffChoice;
    m_tpo = std::make_unique<orv::tpo::TpoCommands>(tpoEnv, tpoHooks);
    // Dereferences loadQuestions and messageList; both were made non-null by the defaults above
    // when none was given.
    m_mirdex = std::make_unique<orv::mirdex::MirdexProgramCommands>(
        dm, settings, *m_oldLayout, *m_windows.loadQuestions, *m_windows.messageList, owner,
        m_windows.writeOffChoice);
    // Same fields as the older ULMEX loaders' context, so the older Мирдекс loader shares the
    // tables, progress, questions and protocol window.
    orv::mirdexold::MirdexOldContext mirdexEnv{orv::load::mainDataOf(dm),
                                               m_oldLayout.get(),
                                               &settings,
                                               m_windows.loadProgress,
                                               m_windows.loadQuestions,
                                               m_windows.protocol,
                                               [] { return QDate::currentDate(); }};
    orv::mirdexold::MirdexOldCommandContext mirdexHooks;
    mirdexHooks.confirm = [&sheets](const QString& what) { return sheets.ConfirmAction(what, true); };
    orv::load::OldLayoutTables* tables = m_oldLayout.get();
    // The chooser captures the shared tables by raw pointer and the main window as owner of its
    // dialog.
    mirdexHooks.chooseDkd = [tables, owner](const QString& caption) {
        return orv::mirdex::ChooseDeclarations(*tables, true, caption, owner);
    };
    m_mirdexOld = std::make_unique<orv::mirdexold::MirdexOldCommands>(mirdexEnv, mirdexHooks);

    // Currencies and rates, their files and their download.
    m_rates = std::make_unique<orv::rates::RatesContext>();
    // The rates context keeps a raw pointer to the data module's ORV database, which must outlive
    // it.
    m_rates->db = &dm.dbORV();
    m_rates->settings = &settings;
    // The main window's dialer, used by the rate download.
    m_dialer = std::make_unique<orv::dialup::TmvDialer>();
    m_dialer->setRedialCount(15);
    m_rates->dialer = m_dialer.get();
    // With no vault given, the program keeps its own vault over windows.secretStore or, failing
    // that, over a KeychainStore it owns; its messages go to showMessage.
    if (!m_secrets) {
        orv::secrets::SecretStore* store = m_windows.secretStore;
        if (!store) {
            m_keychain = std::make_unique<orv::secrets::KeychainStore>();
            store = m_keychain.get();
        }
        m_ownSecrets = std::make_unique<orv::secrets::SecretVault>(store, m_windows.showMessage);
        m_secrets = m_ownSecrets.get();
    }
    orv::secrets::SecretVault* vault = m_secrets;
    // Reads and writes go through `vault`, which is either the caller's vault (which must outlive
    // this object) or m_ownSecrets.
    m_rates->secret = [vault](const orv::SettingDef& def) { return vault->read(def); };
    m_rates->keepSecret = [vault](const orv::SettingDef& def, const QString& value) {
        vault->write(def, value);
    };
    // Copied only when given, so the rates context keeps its own askPassword otherwise.
    if (m_windows.askPassword) m_rates->askPassword = m_windows.askPassword;
    if (!m_windows.missingRate) {
        orv::rates::RatesContext* rates = m_rates.get();
        // The default for the start-up "no rate" case opens the rates window over the main window;
        // it captures m_rates by raw pointer.
        m_windows.missingRate = [rates, owner] { orv::rates::ShowKursWindow(*rates, owner); };
    }

    // The service commands: recalculations, organisation clean-up, the brokerage's own data, the
    // rate check of the invoices.
    orv::service::ServiceContext serviceHooks;
    // The service commands use the same Ok/Cancel warning as the declaration handlers in bind().
    serviceHooks.heavyDeletionWarning = [this] { return HeavyDeletionWarning(); };
    serviceHooks.showKursWindow = [this, owner] { orv::rates::ShowKursWindow(*m_rates, owner); };
    // The manifest windows; "Загрузка манифеста" opens the kind Decl\Manifest names.
    m_manifest =
        std::make_unique<orv::manifest::ManifestCommands>(manifestEnvironment(dm, settings), settings, owner);
    // Built before the invoice hooks, which keep a raw pointer to it for the rate check.
    m_service =
        std::make_unique<orv::service::ServiceCommands>(dm, settings, *m_questions, serviceHooks, owner);

    // Commission items with their catalogue, invoices, their printing and acceptance acts.
    orv::accounting::invoices::InvoiceContext invoiceHooks;
    orv::service::ServiceCommands* service = m_service.get();
    // Each invoice rate check is answered by the service commands for the given currency code and
    // date.
    invoiceHooks.checkKursOnDate = [service](const QString& code, const QDate& date) {
        return service->CheckKursOnDate(code, date);
    };
    // Invoice dialogs are registered on the record commands with the hooks set above.
    orv::accounting::invoices::registerInvoiceDialogs(*m_records, dm, settings, *m_questions, invoiceHooks);

    // The settings dialog with its reference tables and dial-up entries; a changed folder of an
    // outside program closes that program's connection.
    m_setup = std::make_unique<orv::setup::SetupContext>(orv::setup::SetupContextOf(dm, settings));
    orv::load::OldLayoutTables* oldTables = m_oldLayout.get();
    // Changing an outside program's folder in the settings closes the matching shared connection,
    // so the next load opens it again.
    m_setup->closeDbDecl = [oldTables] { oldTables->CloseDbDecl(); };
    m_setup->closeDbUlmex = [oldTables] { oldTables->CloseDbUlmex(); };
    // The settings dialog reads and writes passwords through the same vault lambdas as the rate
    // download.
    m_setup->readSecret = m_rates->secret;
    m_setup->writeSecret = m_rates->keepSecret;

    // The finds of the main window and their results window; the search by cargo codes takes
    // its cards from the code chooser.
    m_search = std::make_unique<orv::search::SearchCommands>(dm, settings, owner);
    // The memory dataset is made without an owner, and this object keeps it in m_memUchcard.
    m_memUchcard.reset(orv::accounting::CreateMemUchcard(nullptr));
    orv::data::MemoryDataset* mem = m_memUchcard.get();
    // SearchCommands warns when no chooser is set, so this call is what lets the search by cargo
    // codes open the code chooser.
    m_search->setCodeChooser(
        [&dm, mem](QWidget* o) { return orv::accounting::ChooseCardsByCodes(dm.dbORV(), *mem, o); });
}

ProgramCommands::~ProgramCommands() = default;

// Must run after the constructor, since every group below takes objects the constructor built.
// Groups are set either through a setter lambda or by looping over the handler pairs they return.
// The report commands are made here, so m_reports stays null until bind() runs.
void ProgramCommands::bind() {
    orv::accounting::BindRecordCommands(*m_records,
                                        [this](const QString& handler, std::function<void()> command) {
                                            m_sheets.setCommand(handler, std::move(command));
                                        });
    orv::search::BindSearchCommands(*m_search, [this](const QString& handler, std::function<void()> command) {
        m_sheets.setCommand(handler, std::move(command));
    });
    for (const auto& [handler, command] : orv::card::cardHandlers(*m_card, &m_sheets))
        m_sheets.setCommand(handler, command);
    for (const auto& h : orv::accounting::cargoHandlers(m_dm.dbORV(), m_questions.get(), &m_sheets))
        m_sheets.setCommand(h.name, h.run);
    for (const auto& h : orv::accounting::declarationHandlers(*m_declarations, &m_sheets,
                                                              [this] { return HeavyDeletionWarning(); }))
        m_sheets.setCommand(h.name, h.run);
    for (const auto& [handler, command] : orv::tpo::tpoHandlers(*m_tpo))
        m_sheets.setCommand(handler, command);
    for (const auto& [handler, command] : orv::xmlimport::xmlHandlers(*m_xml))
        m_sheets.setCommand(handler, command);
    for (const auto& [handler, command] : m_mirdex->handlers())
        m_sheets.setCommand(handler, command);
    for (const auto& [handler, command] : m_mirdexOld->handlers())
        m_sheets.setCommand(handler, command);
    for (const auto& [handler, command] : orv::setup::setupHandlers(*m_setup, &m_sheets))
        m_sheets.setCommand(handler, command);
    for (const auto& [handler, command] : m_service->handlers())
        m_sheets.setCommand(handler, command);
    for (const auto& [handler, command] : m_manifest->handlers())
        m_sheets.setCommand(handler, command);
    for (const auto& [handler, command] :
         orv::order2636::order2636Handlers(&m_sheets, m_dm.dbORV(), m_settings))
        m_sheets.setCommand(handler, command);
    for (const auto& [handler, command] :
         orv::accounting::licence::licenceHandlers(m_dm.dbORV(), m_settings, &m_sheets))
        m_sheets.setCommand(handler, command);
    orv::rates::BindRateCommands(*m_rates, &m_sheets,
                                 [this](const QString& handler, std::function<void()> command) {
                                     m_sheets.setCommand(handler, std::move(command));
                                 });
    // The report items of the main window open the report window.
    m_reports = orv::reports::registerReportCommands(m_sheets, m_dm.dbORV(), m_settings);
    orv::excelexport::registerExcelExport(*m_reports);
    // The protocol's card is the ID_UCHCARD of the card query's current row; an empty string is
    // returned when the query is null, closed or empty.
    orv::reports::registerManifestProtocolCommand(m_sheets, m_dm.dbORV(), m_settings, [this]() -> QString {
        orv::data::Query* q = m_dm.qUchCard;
        if (!q || !q->isActive() || q->isEmpty()) return {};
        return q->fieldByName(QStringLiteral("ID_UCHCARD")).asString();
    });
    // A table of handler names and member pointers, so that each of the five loading commands is
    // set with one line.
    const struct {
        const char* handler;
        void (ProgramCommands::*run)();
    } loading[] = {
        {"mnGTDULMEXClick", &ProgramCommands::mnGTDULMEXClick},
        {"mnGTDULMEXPackedClick", &ProgramCommands::mnGTDULMEXPackedClick},
        {"mnKTSULMEXClick", &ProgramCommands::mnKTSULMEXClick},
        {"mnKTSULMEXPackedClick", &ProgramCommands::mnKTSULMEXPackedClick},
        {"miUpdateGTDAktClick", &ProgramCommands::miUpdateGTDAktClick},
    };
    for (const auto& c : loading) {
        const auto run = c.run;
        // The handler names are plain ASCII, so a Latin-1 conversion keeps them unchanged; each
        // lambda captures this and its own member pointer.
        m_sheets.setCommand(QString::fromLatin1(c.handler), [this, run] { (this->*run)(); });
    }
}

bool ProgramCommands::HeavyDeletionWarning() {
    const QString text = QStringLiteral("Чрезмерное употребление этой функции может \r\n"
                                        "существенно замедлить работу программы. \r\n"
                                        "В этом случае для восстановления характеристик \r\n"
                                        "потребуется проводить бэкап/восстановление БД.");
    // False when no warnOkCancel hook is set; otherwise the result is true only for Ok.
    return m_windows.warnOkCancel && m_windows.warnOkCancel(text);
}

void ProgramCommands::missingRate() {
    // After construction the hook is either the caller's one or the default that opens the rates
    // window.
    if (m_windows.missingRate) m_windows.missingRate();
}

// Gives an empty string when qGetGTD is null, closed or empty, or when the current row's ID_GTD is
// null.
QString ProgramCommands::currentGtd() const {
    orv::data::Query* q = m_dm.qGetGTD;
    if (!q || !q->isActive() || q->isEmpty()) return {};
    const QVariant v = q->currentRecord().value(QStringLiteral("ID_GTD"));
    return v.isNull() ? QString() : v.toString();
}

void ProgramCommands::mnGTDULMEXClick() {
    // The write-off choice is asked before the current declaration is read.
    const std::optional<orv::load::WriteOffChoice> choice = m_windows.writeOffChoice();
    if (!choice) {
        // The older layout's connection is closed also when the choice was cancelled.
        m_oldLayout->CloseDbUlmex();
        return;
    }
    // An empty declaration number is passed on unchanged to the ULMEX commands.
    m_ulmex->LoadCurrentGTDFromUlmex(currentGtd(), *choice);
}

void ProgramCommands::mnGTDULMEXPackedClick() {
    // Checked first, so the folder dialog does not open when batch loading is not allowed.
    if (!m_ulmex->UlmexBatchAllowed()) return;
    const std::optional<QString> folder = m_windows.ulmexFolder();
    if (!folder) return;
    m_ulmex->UlmexBatchFolderChosen(*folder);
}

void ProgramCommands::mnKTSULMEXClick() {
    // Reads the declaration current at the moment of the click, which may be empty.
    m_ulmex->KtsFromUlmex(currentGtd());
}

void ProgramCommands::mnKTSULMEXPackedClick() {
    m_ulmex->KtsBatchFromUlmex();
}

// A cancelled file dialog gives an empty name and stops the command before anything is imported.
void ProgramCommands::miUpdateGTDAktClick() {
    const QString file = m_windows.actListFile();
    if (file.isEmpty()) return;
    // The import writes to the ORV database and reports through actMessages, which after
    // construction is either the caller's or m_actWindows.
    orv::ActNumberImport import(m_dm.dbORV(), *m_windows.actMessages);
    import.run(file);
    // The declaration list shows the act numbers written.
    if (m_dm.qGetGTD->isActive())
        orv::accounting::RecordCommands::relocate(m_dm.qGetGTD, QStringLiteral("ID_GTD"));
}

} // namespace orv::program
