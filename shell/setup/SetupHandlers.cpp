/*
 * Builds the settings dialog's context and the one named handler that opens the dialog.
 */
#include "shell/setup/SetupHandlers.h"

#include "app/dm/TDM.h"
#include "shell/setup/TfSetup.h"

namespace orv::setup {

SetupContext SetupContextOf(orv::dm::TDM& dm, orv::SettingsIni& settings) {
    SetupContext context;
    context.settings = &settings;
    context.db = &dm.dbORV();
    context.codes = dm.codes2;
    return context;
}

QList<QPair<QString, std::function<void()>>> setupHandlers(const SetupContext& context, QWidget* owner) {
    // The context is copied into the lambda, so the caller's copy need not outlive the handler.
    return {{QStringLiteral("mnCommonIniClick"), [context, owner] { ShowSetupDialog(context, owner); }}};
}

} // namespace orv::setup
