/*
 * Runs the main window's manifest command. It opens one of two manifest windows, chosen by a
 * setting, through replaceable show functions that default to ShowManifest and ShowManifest2.
 */
#include "import/manifest/ManifestCommands.h"

#include "import/manifest/TfmManifest.h"
#include "import/manifest/TfmManifest2.h"

#include "platform/settings/SettingsIni.h"

namespace orv::manifest {

ManifestCommands::ManifestCommands(ManifestContext env, orv::SettingsIni& settings, QWidget* owner)
    : showManifest([](const ManifestContext& e, QWidget* o) { ShowManifest(e, o); }),
      showManifest2([](const ManifestContext& e, QWidget* o) { ShowManifest2(e, o); }), m_env(std::move(env)),
      m_settings(settings), m_owner(owner) {}

void ManifestCommands::N37Click() {
    // Only the value 1 picks the second window; any other value, 0 included, picks the first.
    if (m_settings.readInteger(orv::cfg::Decl::Manifest_Command) == 1)
        showManifest2(m_env, m_owner);
    else
        showManifest(m_env, m_owner);
}

QList<QPair<QString, std::function<void()>>> ManifestCommands::handlers() {
    // The command captures this, so the object must outlive the returned handlers.
    return {{QStringLiteral("N37Click"), [this] { N37Click(); }}};
}

} // namespace orv::manifest
