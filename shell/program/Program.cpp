#include "shell/program/Program.h"

#include "accounting/payments/PaymentContext.h"
#include "accounting/payments/TfPPGrid.h"
#include "app/AppDatabase.h"
#include "app/AppGlobals.h"
#include "app/ConnectionKeeper.h"
#include "app/PrivateFiles.h"
#include "app/dm/TDM.h"
#include "import/framework/DmLinks.h"
#include "import/framework/TDM_F.h"
#include "platform/secrets/KeychainStore.h"
#include "platform/secrets/SecretVault.h"
#include "platform/settings/SettingsIni.h"
#include "shell/SheetsDataModule.h"
#include "shell/TfSheets.h"
#include "shell/program/ProgramCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QInputDialog>

namespace orv::program {

Program::Program(orv::SettingsIni& settings, CommandWindows windows)
    : m_settings(settings), m_windows(std::move(windows)) {
    orv::secrets::SecretStore* store = m_windows.secretStore;
    if (!store) {
        m_keychain = std::make_unique<orv::secrets::KeychainStore>();
        store = m_keychain.get();
    }
    m_vault = std::make_unique<orv::secrets::SecretVault>(store, [this](const QString& text) {
        if (m_windows.showMessage)
            m_windows.showMessage(text);
        else
            showTypedMessage(m_sheets.data(), QMessageBox::Warning, text);
    });
    // The proxy's and the dial-up entry's passwords that an older version wrote into the settings
    // file in clear: moved to the secret store and taken out of the file. With no store they stay
    // in the file, which is the user's alone before anything waits for him, and he is told once.
    orv::app::restrictToOwner(m_settings.filePath());
    QStringList left;
    for (const orv::SettingDef& secret :
         {orv::cfg::Internet::ProxyPassword, orv::cfg::Internet::RASPassword}) {
        if (!m_settings.valueExists(secret)) continue;
        const QString clear = m_settings.readString(secret);
        const QString key = orv::secrets::SecretVault::keyOf(secret);
        if (clear.isEmpty() || m_vault->takeOver(key, clear))
            m_settings.deleteKey(orv::SettingsIni::sectionOf(secret), QString::fromUtf8(secret.name));
        else
            left << key;
    }
    if (!left.isEmpty())
        m_vault->noticeLeftInFile(
            QStringLiteral("Пароли, которые прежняя версия программы записала в файл настроек %1 (%2), "
                           "остаются в нём: файл доступен только вам. Программа перенесёт их в хранилище и "
                           "удалит из файла, когда хранилище станет доступно.")
                .arg(QDir::toNativeSeparators(m_settings.filePath()), left.join(QStringLiteral(", "))));
    if (!m_windows.askPassword)
        m_windows.askPassword = [this](const QString& caption) -> std::optional<QString> {
            bool ok = false;
            const QString text =
                QInputDialog::getText(m_sheets.data(), caption, caption, QLineEdit::Password, QString(), &ok);
            if (!ok) return std::nullopt;
            return text;
        };
}

Program::~Program() {
    release();
}

orv::dm::TDM* Program::dataModule() const {
    return m_dm.data();
}

orv::app::StartupModules Program::modules() {
    orv::app::StartupModules m;
    m.createDM_F = [] { orv::load::CreateDM_F(); };
    m.applyLightMode = [](TfSheets& sheets) { sheets.applyLightMode(); };
    m.mainWindowCreated = [this](TfSheets& sheets) { m_sheets = &sheets; };
    m.createCustomizeDialog = [](TfSheets& sheets) { sheets.createCustomizeDialog(); };
    m.createDM = [this](orv::app::AppDatabase& database, orv::app::StartupProgress& progress) {
        createDM(database, progress);
    };
    m.createPPGrid = [this] {
        if (m_pickers) m_pickers->createPPGrid();
    };
    m.createZPGrid = [this] {
        if (m_pickers) m_pickers->createZPGrid();
    };
    m.releaseModules = [this] { release(); };
    // A lost connection made again: the data module's lists where they stood.
    m.reopenAfterReconnect = [this] {
        if (m_dm) m_dm->reopenAfterReconnect();
    };
    // The server database's password: kept in the secret store by user, server and database,
    // asked for when none is kept for them.
    orv::secrets::SecretVault* vault = m_vault.get();
    m.databasePasswords.kept = [vault](const QString& key) { return vault->read(key); };
    m.databasePasswords.ask = [](const orv::app::PasswordRequest& request) {
        return orv::app::askDatabasePassword(request);
    };
    m.databasePasswords.keep = [vault](const QString& key, const QString& password) {
        return vault->takeOver(key, password);
    };
    m.databasePasswords.notKept = [vault](const QString& aliasFile) {
        if (aliasFile.isEmpty()) {
            vault->noticeOnce(orv::secrets::SecretVault::unavailableNotice());
            return;
        }
        vault->noticeLeftInFile(
            QStringLiteral("Пароль базы данных, записанный в файле %1, остаётся в нём: файл доступен только "
                           "вам. Программа перенесёт его в хранилище и удалит из файла, когда хранилище "
                           "станет доступно.")
                .arg(QDir::toNativeSeparators(aliasFile)));
    };
    m.databasePasswords.forget = [vault](const QString& key) { vault->forget(key); };
    return m;
}

void Program::createDM(orv::app::AppDatabase& database, orv::app::StartupProgress& progress) {
    orv::dm::TDM::Context hooks;
    // The creation's first step: the commands are set on the main window, which then binds its
    // grids, labels and combos to the module and rebuilds the user toolbars.
    hooks.bindDataSources = [this](orv::dm::TDM& dm) {
        // Kept from here on, also when a later step of the creation fails.
        m_dm = &dm;
        // The pickers are made in start-up's later steps; the commands hand them on meanwhile.
        m_pickers = std::make_unique<orv::accounting::ProgramPaymentPickers>(dm);
        TfSheets* sheets = m_sheets.data();
        if (!sheets) return;
        m_commands = std::make_unique<ProgramCommands>(*sheets, dm, m_settings, m_windows, m_vault.get(),
                                                       m_pickers.get());
        m_commands->bind();
        orv::app::BindSheetsToDataModule(*sheets, dm);
    };
    hooks.rateMissingForToday = [this] {
        if (m_commands) m_commands->missingRate();
    };
    // The module lives until the program ends (release() frees it before the connection closes).
    orv::dm::createDataModule(database, m_settings, progress, std::move(hooks));
}

void Program::release() {
    m_commands.reset();
    m_pickers.reset();
    delete m_dm.data();
    delete DM_F.data();
}

} // namespace orv::program
