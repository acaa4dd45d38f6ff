#pragma once
// The main window's command "Загрузка манифеста" (N37Click): the second manifest window when
// Decl\Manifest is 1, the first one otherwise. Nothing is passed or read back.

#include "import/manifest/ManifestEnvironment.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QWidget;
namespace orv {
class SettingsIni;
}

namespace orv::manifest {

class ManifestCommands {
public:
    // `owner` is the main window (owner of the manifest windows).
    ManifestCommands(ManifestEnvironment env, orv::SettingsIni& settings, QWidget* owner);

    void N37Click();

    // The main window's handler names with their commands.
    QList<QPair<QString, std::function<void()>>> handlers();

    // The two windows; tests replace them.
    std::function<void(const ManifestEnvironment&, QWidget*)> showManifest;
    std::function<void(const ManifestEnvironment&, QWidget*)> showManifest2;

private:
    ManifestEnvironment m_env;
    orv::SettingsIni& m_settings;
    QWidget* m_owner;
};

} // namespace orv::manifest
