#pragma once
// What the settings dialog works with: the settings store, the main database and the card-code
// list of the data module for the reference-table page, the connections to the outside
// databases it drops when their folders change, the machine's dial-up entries, and where the
// two passwords of the Internet page are kept.

#include "platform/settings/SettingsCatalog.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace orv {
class SettingsIni;
}
namespace orv::fb {
class Attachment;
}
namespace orv::data {
class Query;
}
namespace orv::dm {
class TDM;
}

namespace orv::setup {

struct SetupContext {
    orv::SettingsIni* settings = nullptr;
    orv::fb::Attachment* db = nullptr; // the main connection (dbORV)
    orv::data::Query* codes = nullptr; // the data module's card-code list (codes2)

    // Close the connection to the Мирдекс database / the older-layout ULMEX tables (CloseDbDecl,
    // CloseDbUlmex), so that the next load opens the new folder; null: nothing is open.
    std::function<void()> closeDbDecl;
    std::function<void()> closeDbUlmex;

    // Fills a list with the machine's dial-up entries (GetRASEntries); null: the dial-up
    // component's own listing.
    std::function<void(QStringList&)> rasEntries;

    // The passwords Internet\ProxyPassword and Internet\RASPassword live in the desktop keyring,
    // never in the settings file. readSecret gives the stored one (null or empty: none);
    // writeSecret keeps a new one (null: the passwords typed here are not kept, and the rate
    // download asks for them when it needs them).
    std::function<std::optional<QString>(const orv::SettingDef& secret)> readSecret;
    std::function<void(const orv::SettingDef& secret, const QString& value)> writeSecret;

    // Asks for a folder starting at `current`; an empty text when cancelled. Null: the
    // standard folder dialog.
    std::function<QString(QWidget* parent, const QString& current)> chooseFolder;
    // Shows an error message with the button OK. Null: a message box with the error icon.
    std::function<void(QWidget* parent, const QString& text)> showError;
    // Asks before the navigator deletes a row. Null: a Yes/No box.
    std::function<bool(QWidget* parent)> confirmDelete;
};

// The context over the program's data module and settings store; the outside connections, the
// secrets and the dialogs are for the caller to add.
SetupContext SetupContextOf(orv::dm::TDM& dm, orv::SettingsIni& settings);

} // namespace orv::setup
