#pragma once
// The running program as one piece: what start-up creates beside its own windows (the outside
// tables' data module, the light mode, the toolbar customising dialog, the central data module
// with the main window bound to it and the main window's commands set, the pickers), and their
// release when the main window has gone.

#include "shell/Startup.h"
#include "shell/program/CommandWindows.h"

#include <QPointer>
#include <memory>

namespace orv {
class SettingsIni;
}

namespace orv::dm {
class TDM;
}
namespace orv::accounting {
class ProgramPaymentPickers;
}
namespace orv::secrets {
class KeychainStore;
class SecretVault;
} // namespace orv::secrets

namespace orv::program {

class ProgramCommands;

class Program {
public:
    // `settings` is the program's store; `windows` the commands' windows (empty members: the
    // program's own).
    explicit Program(orv::SettingsIni& settings, CommandWindows windows = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The modules for start-up. They refer to this object, which must outlive the start-up.
    orv::app::StartupModules modules();

    // The commands set on the main window (null until the data module was created).
    ProgramCommands* commands() const { return m_commands.get(); }
    // The central data module (null until start-up created it and after release()).
    orv::dm::TDM* dataModule() const;
    // The pickers of payment orders and transfer applications (null until the data module was
    // created and after release()).
    orv::accounting::ProgramPaymentPickers* pickers() const { return m_pickers.get(); }
    // Where the program's passwords are kept.
    orv::secrets::SecretVault& secrets() { return *m_vault; }

    // Frees the commands, the pickers, the data modules; start-up calls it after the main
    // window has gone and before the database connection closes.
    void release();

private:
    void createDM(orv::app::AppDatabase& database, orv::app::StartupProgress& progress);

    orv::SettingsIni& m_settings;
    CommandWindows m_windows;
    std::unique_ptr<orv::secrets::KeychainStore> m_keychain;
    std::unique_ptr<orv::secrets::SecretVault> m_vault;
    std::unique_ptr<ProgramCommands> m_commands;
    QPointer<TfSheets> m_sheets; // the main window, once start-up made it
    QPointer<orv::dm::TDM> m_dm;
    std::unique_ptr<orv::accounting::ProgramPaymentPickers> m_pickers;
};

} // namespace orv::program
