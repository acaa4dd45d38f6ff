/*
 * Sets report commands on the main window through QPointer copies of it. A command run after the
 * window is gone does nothing, and the tag then reads as 0.
 */
#include "shell/program/ReportHandlers.h"

#include "reports/ManifestProtocol.h"

#include "app/AppGlobals.h"
#include "app/TfDateChos.h"
#include "shell/TfSheets.h"

namespace orv::reports {

std::unique_ptr<ReportCommands> registerReportCommands(TfSheets& sheets, orv::fb::Attachment& dbORV,
                                                       orv::SettingsIni& settings) {
    // The period chooser is the program's global fDateChos, passed as a raw pointer.
    auto commands = std::make_unique<ReportCommands>(&sheets, dbORV, settings, orv::app::fDateChos.data());
    QPointer<TfSheets> window(&sheets);
    BindReportCommands(
        *commands, [window] { return window ? window->commandTag() : 0; },
        [window](const QString& handler, std::function<void()> command) {
            if (window) window->setCommand(handler, std::move(command));
        });
    return commands;
}

void registerManifestProtocolCommand(TfSheets& sheets, orv::fb::Attachment& dbORV, orv::SettingsIni& settings,
                                     std::function<QString()> currentCard) {
    QPointer<TfSheets> window(&sheets);
    // dbORV and settings are captured by reference, so they must outlive the command; with no
    // currentCard, an empty card number is printed.
    sheets.setCommand(ManifestProtocolHandler, [window, &dbORV, &settings, currentCard] {
        if (window) printManifestProtocol(dbORV, settings, window, currentCard ? currentCard() : QString());
    });
}

} // namespace orv::reports
