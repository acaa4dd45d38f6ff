#pragma once
// The report command on the running program's main window: "PrintReports" on every report
// menu item and action, the item's tag choosing the report.

#include "reports/ReportCommands.h"

#include <QString>
#include <functional>
#include <memory>

class TfSheets;

namespace orv::reports {

// Makes the report commands over the main window (owner of the report windows, source of the
// tag) and the program's period chooser, and sets "PrintReports" on the window. The returned
// object must live as long as the window uses the command.
std::unique_ptr<ReportCommands> registerReportCommands(TfSheets& sheets, orv::fb::Attachment& dbORV,
                                                       orv::SettingsIni& settings);

// The card menu's "Печать протокола" (handler "N38Click" of `sheets`): the manifest protocol of
// the card `currentCard` gives (the number of the card list's current row), in a report window
// owned by the main window.
inline const QString ManifestProtocolHandler = QStringLiteral("N38Click");
void registerManifestProtocolCommand(TfSheets& sheets, orv::fb::Attachment& dbORV, orv::SettingsIni& settings,
                                     std::function<QString()> currentCard);

} // namespace orv::reports
