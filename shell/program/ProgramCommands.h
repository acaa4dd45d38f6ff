#pragma once
// The main window's commands that live outside the window: the record commands of client
// accounting, the ULMEX loading commands and the act import, set on the window by their
// handler names. Made once the data module exists; lives as long as the window uses them.

#include "shell/program/CommandWindows.h"

#include <QHash>
#include <QString>
#include <memory>

class TfSheets;
namespace orv {
class SettingsIni;
}
namespace orv::dm {
class TDM;
}
namespace orv::load {
class OldLayoutTables;
class ProtocolWindowViewer;
} // namespace orv::load
namespace orv::ulmexold {
class UlmexOldLoader;
class UlmexOldKtsLoader;
} // namespace orv::ulmexold
namespace orv::search {
class SearchCommands;
}
namespace orv::accounting {
struct StorageContext;
}
namespace orv::card {
struct CardContext;
}
namespace orv::rates {
struct RatesContext;
}
namespace orv::accounting {
struct DeclarationContext;
}
namespace orv::tpo {
class TpoCommands;
}
namespace orv::xmlimport {
class XmlCommands;
}
namespace orv::service {
class ServiceCommands;
}
namespace orv::manifest {
class ManifestCommands;
}
namespace orv::dialup {
class TmvDialer;
}
namespace orv::setup {
struct SetupContext;
}
namespace orv::mirdex {
class MirdexProgramCommands;
}
namespace orv::mirdexold {
class MirdexOldCommands;
}
namespace orv::data {
class MemoryDataset;
}
namespace orv::reports {
class ReportCommands;
}
class TfLoadDlg;
namespace orv::accounting {
class ProgramPaymentPickers;
class RecordCommands;
class UserQuestions;
} // namespace orv::accounting
namespace orv::ulmex {
class UlmexCommands;
class UlmexDialogs;
class UlmexNLoader;
} // namespace orv::ulmex

namespace orv::secrets {
class KeychainStore;
class SecretVault;
} // namespace orv::secrets

namespace orv::program {

class ProgramCommands {
public:
    // `secrets`: where passwords are kept (null: a keeper of its own over windows.secretStore,
    // or over the desktop's keyring); `pickers`: the program's payment-order and transfer
    // pickers, which outlive the commands (null: the payment dialogs make their own on first
    // use, and the write-off choice has none).
    ProgramCommands(TfSheets& sheets, orv::dm::TDM& dm, orv::SettingsIni& settings,
                    CommandWindows windows = {}, orv::secrets::SecretVault* secrets = nullptr,
                    orv::accounting::ProgramPaymentPickers* pickers = nullptr);
    ~ProgramCommands();
    ProgramCommands(const ProgramCommands&) = delete;
    ProgramCommands& operator=(const ProgramCommands&) = delete;

    // Sets every command on the main window (setCommand by handler name).
    void bind();

    // The loading commands (each is also the handler of its menu items).
    void mnGTDULMEXClick();       // "Считать из УЛМЕКС"
    void mnGTDULMEXPackedClick(); // "Пакетная загрузка из УЛМЕКС"
    void mnKTSULMEXClick();       // "КТС" > "Из УЛМЕКС"
    void mnKTSULMEXPackedClick(); // "КТС" > "Пакетная загрузка из УЛМЕКС"
    void miUpdateGTDAktClick();   // "Загрузить акты"

    // The warning before a deletion that may slow the database down; true to go on.
    bool HeavyDeletionWarning();

    // Start-up found no US-dollar rate for today.
    void missingRate();

    orv::accounting::RecordCommands& records() { return *m_records; }
    const CommandWindows& windows() const { return m_windows; }

private:
    QString currentGtd() const;

    TfSheets& m_sheets;
    orv::dm::TDM& m_dm;
    orv::SettingsIni& m_settings;
    CommandWindows m_windows;
    std::unique_ptr<orv::accounting::UserQuestions> m_questions;
    std::unique_ptr<orv::accounting::RecordCommands> m_records;
    std::unique_ptr<orv::ulmex::UlmexDialogs> m_ulmexDialogs;
    std::unique_ptr<ActImportWindows> m_actWindows;
    std::unique_ptr<orv::load::OldLayoutTables> m_oldLayout;
    std::unique_ptr<orv::ulmex::UlmexNLoader> m_ulmexLoader;
    std::unique_ptr<TfLoadDlg> m_loadDlg;
    std::unique_ptr<orv::load::ProtocolWindowViewer> m_protocolViewer;
    std::unique_ptr<orv::ulmexold::UlmexOldLoader> m_ulmexOld;
    std::unique_ptr<orv::ulmexold::UlmexOldKtsLoader> m_ulmexOldKts;
    std::unique_ptr<orv::search::SearchCommands> m_search;
    std::unique_ptr<orv::accounting::StorageContext> m_storage;
    std::unique_ptr<orv::card::CardContext> m_card;
    std::unique_ptr<orv::data::MemoryDataset> m_memUchcard;
    std::unique_ptr<orv::rates::RatesContext> m_rates;
    std::unique_ptr<orv::accounting::DeclarationContext> m_declarations;
    std::unique_ptr<orv::tpo::TpoCommands> m_tpo;
    std::unique_ptr<orv::mirdex::MirdexProgramCommands> m_mirdex;
    std::unique_ptr<orv::mirdexold::MirdexOldCommands> m_mirdexOld;
    std::unique_ptr<orv::xmlimport::XmlCommands> m_xml;
    std::unique_ptr<orv::service::ServiceCommands> m_service;
    std::unique_ptr<orv::manifest::ManifestCommands> m_manifest;
    std::unique_ptr<orv::dialup::TmvDialer> m_dialer;
    std::unique_ptr<orv::setup::SetupContext> m_setup;
    // Passwords (dial-up, proxy): in the desktop's secret store, never in the settings file.
    std::unique_ptr<orv::secrets::KeychainStore> m_keychain;
    std::unique_ptr<orv::secrets::SecretVault> m_ownSecrets;
    orv::secrets::SecretVault* m_secrets = nullptr;
    std::unique_ptr<orv::reports::ReportCommands> m_reports;
    std::unique_ptr<orv::ulmex::UlmexCommands> m_ulmex;
};

} // namespace orv::program
