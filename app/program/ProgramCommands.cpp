/*
 * Connects the main window's command handlers to client accounting's record commands and to the
 * ULMEX and act-number loading commands. The constructor fills every window callback the caller
 * left empty with the program's own dialog or message box. It then builds the record commands, the
 * ULMEX loader and the older-layout tables, and hands them the windows chosen. bind() must be
 * called afterwards to register the handlers on the main window. Each click handler asks its
 * window first and stops when that returns nothing.
 */
#include "app/program/ProgramCommands.h"

#include "accounting/DmRecordLists.h"
#include "accounting/RecordCommands.h"
#include "accounting/RecordHandlers.h"
#include "accounting/UserQuestions.h"
#include "app/AppMessages.h"
#include "app/TfSheets.h"
#include "app/Tfulmexload.h"
#include "app/dm/TDM.h"
#include "import/ActNumberImport.h"
#include "import/framework/DmLinks.h"
#include "import/framework/LoadSession.h"
#include "import/framework/OldLayoutTables.h"
#include "import/ulmex/UlmexCommands.h"
#include "import/ulmex/UlmexNLoader.h"
#include "import/ulmex/UlmexProgram.h"
#include "platform/data/Query.h"

#include <QFileDialog>
#include <QLineEdit>

namespace orv::program {

namespace {

// The record commands' questions: the confirmation is the main window's own (ConfirmAction),
// the other questions and messages are message boxes over it.
class SheetsQuestions : public orv::accounting::UserQuestions {
public:
    // Forwards the confirmation to the main window and every other question or message to message
    // boxes parented to it.
    SheetsQuestions(TfSheets& sheets, orv::SettingsIni& settings) : m_sheets(sheets), m_boxes(settings, &sheets) {}
    bool ConfirmAction() override { return m_sheets.ConfirmAction(); }
    bool askYesNo(const QString& question) override { return m_boxes.askYesNo(question); }
    void message(const QString& text) override { m_boxes.message(text); }

private:
    TfSheets& m_sheets;
    orv::accounting::MessageBoxQuestions m_boxes;
};

} // namespace

ProgramCommands::ProgramCommands(TfSheets& sheets, orv::dm::TDM& dm, orv::SettingsIni& settings, CommandWindows windows)
    : m_sheets(sheets), m_dm(dm), m_settings(settings), m_windows(std::move(windows)) {
    // The program's own windows where none was given.
    TfSheets* owner = &sheets;
    if (!m_windows.ulmexFolder)
        m_windows.ulmexFolder = [owner, &settings]() -> std::optional<QString> {
            Tfulmexload dialog(settings, owner);
            // A cancelled dialog yields nullopt, and the loading commands then stop without
            // loading.
            if (dialog.exec() != QDialog::Accepted) return std::nullopt;
            return dialog.DirectoryEdit1()->text();
        };
    if (!m_windows.writeOffChoice)
        m_windows.writeOffChoice = [owner, &dm]() -> std::optional<orv::load::WriteOffChoice> {
            TfDeclData dialog(dm.qGetGTD, owner);
            if (dialog.exec() != QDialog::Accepted) return std::nullopt;
            return dialog.choice();
        };
    if (!m_windows.actListFile)
        m_windows.actListFile = [owner] {
            // Returns an empty string on cancel; miUpdateGTDAktClick treats empty as "do nothing".
            return QFileDialog::getOpenFileName(owner, QStringLiteral("Укажите путь к файлу со списком актов"), QString(),
                                                QStringLiteral("Файлы Excel (*.xls)"));
        };
    if (!m_windows.showMessage)
        m_windows.showMessage = [owner](const QString& text) { orv::app::showPlainMessage(text, owner); };
    if (!m_windows.showError)
        m_windows.showError = [owner](const QString& text) { showTypedMessage(owner, QMessageBox::Critical, text); };
    // Made in every case, even when the caller gave both windows, because programEnvironment below
    // is built on it.
    m_ulmexDialogs = std::make_unique<orv::ulmex::UlmexDialogs>(owner);
    if (!m_windows.loadQuestions) m_windows.loadQuestions = m_ulmexDialogs.get();
    if (!m_windows.messageList) m_windows.messageList = m_ulmexDialogs.get();
    // The act windows are owned here only when the caller supplied none.
    if (!m_windows.actMessages) {
        m_actWindows = std::make_unique<ActImportWindows>(owner);
        m_windows.actMessages = m_actWindows.get();
    }

    // Client accounting's record commands over the data module's lists.
    m_questions = std::make_unique<SheetsQuestions>(sheets, settings);
    // m_questions is made first because the record context is given a reference to it.
    m_records = std::make_unique<orv::accounting::RecordCommands>(
        orv::accounting::RecordContextOf(dm, settings, *m_questions), owner);

    // The ULMEX loader on the data module, its questions and lists in the windows above.
    orv::ulmex::UlmexEnvironment env = orv::ulmex::programEnvironment(dm, settings, *m_ulmexDialogs);
    // Replaces the environment's questions and list with the windows chosen above, which may be
    // the caller's rather than m_ulmexDialogs.
    env.questions = m_windows.loadQuestions;
    env.messageList = m_windows.messageList;
    m_ulmexLoader = std::make_unique<orv::ulmex::UlmexNLoader>(env);
    m_oldLayout = std::make_unique<orv::load::OldLayoutTables>(settings);

    orv::ulmex::UlmexCommands::Hooks hooks;
    // Each lookup opens its own load session on the database.
    hooks.locateGtd = [&dm](const QString& idGtd) {
        orv::load::LoadSession session(dm.dbORV());
        return orv::load::LocateGTD(session, dm, idGtd);
    };
    // The callbacks are copied, so later changes to m_windows do not reach the ULMEX commands.
    hooks.showMessage = m_windows.showMessage;
    hooks.showError = m_windows.showError;
    orv::load::OldLayoutTables* old = m_oldLayout.get();
    hooks.closeDbUlmex = [old] { old->CloseDbUlmex(); };
    m_ulmex = std::make_unique<orv::ulmex::UlmexCommands>(settings, *m_ulmexLoader, hooks);
}

ProgramCommands::~ProgramCommands() = default;

void ProgramCommands::bind() {
    orv::accounting::BindRecordCommands(*m_records, [this](const QString& handler, std::function<void()> command) {
        m_sheets.setCommand(handler, std::move(command));
    });
    // One row per loading command: adding a command means adding its handler name and member
    // function here.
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
        // The member pointer is copied so the lambda captures it by value; `c` refers into a local
        // array that no longer exists once bind() returns.
        const auto run = c.run;
        m_sheets.setCommand(QString::fromLatin1(c.handler), [this, run] { (this->*run)(); });
    }
}

// Returns an empty string when the declaration query is missing, closed or empty, or when its
// current ID_GTD is null.
QString ProgramCommands::currentGtd() const {
    orv::data::Query* q = m_dm.qGetGTD;
    if (!q || !q->isActive() || q->isEmpty()) return {};
    const QVariant v = q->currentRecord().value(QStringLiteral("ID_GTD"));
    return v.isNull() ? QString() : v.toString();
}

void ProgramCommands::mnGTDULMEXClick() {
    const std::optional<orv::load::WriteOffChoice> choice = m_windows.writeOffChoice();
    if (!choice) {
        // The older layout's connection is closed also when the choice was cancelled.
        m_oldLayout->CloseDbUlmex();
        return;
    }
    m_ulmex->LoadCurrentGTDFromUlmex(currentGtd(), *choice);
}

void ProgramCommands::mnGTDULMEXPackedClick() {
    // Checked before the folder dialog, so nothing is shown when the batch load is not allowed.
    if (!m_ulmex->UlmexBatchAllowed()) return;
    const std::optional<QString> folder = m_windows.ulmexFolder();
    if (!folder) return;
    m_ulmex->UlmexBatchFolderChosen(*folder);
}

void ProgramCommands::mnKTSULMEXClick() { m_ulmex->KtsFromUlmex(currentGtd()); }

void ProgramCommands::mnKTSULMEXPackedClick() { m_ulmex->KtsBatchFromUlmex(); }

void ProgramCommands::miUpdateGTDAktClick() {
    const QString file = m_windows.actListFile();
    if (file.isEmpty()) return;
    // Writes through the data module's database, with its messages going to the act windows
    // (always set by the constructor).
    orv::ActNumberImport import(m_dm.dbORV(), *m_windows.actMessages);
    import.run(file);
    // The declaration list shows the act numbers written.
    if (m_dm.qGetGTD->isActive()) orv::accounting::RecordCommands::relocate(m_dm.qGetGTD, QStringLiteral("ID_GTD"));
}

} // namespace orv::program
