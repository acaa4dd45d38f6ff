#pragma once
// The main window's command "Загрузка манифеста" (N37Click): the second manifest window when
// Decl\Manifest is 1, the first one otherwise. Nothing is passed or read back.

#include "import/manifest/ManifestContext.h"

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
    ManifestCommands(ManifestContext env, orv::SettingsIni& settings, QWidget* owner);

    void N37Click();

    // The main window's handler names with their commands.
    QList<QPair<QString, std::function<void()>>> handlers();

    // The two windows; tests replace them.
    std::function<void(const ManifestContext&, QWidget*)> showManifest;
    std::function<void(const ManifestContext&, QWidget*)> showManifest2;

private:
    ManifestContext m_env;
    orv::SettingsIni& m_settings;
    QWidget* m_owner;
};

} // namespace orv::manifest
