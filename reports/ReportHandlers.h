#pragma once
// The report command on the running program's main window: "PrintReports" on every report
// menu item and action, the item's tag choosing the report.

#include "reports/ReportCommands.h"

#include <memory>

class TfSheets;

namespace orv::reports {

// Makes the report commands over the main window (owner of the report windows, source of the
// tag) and the program's period chooser, and sets "PrintReports" on the window. The returned
// object must live as long as the window uses the command.
std::unique_ptr<ReportCommands> registerReportCommands(TfSheets& sheets, orv::fb::Attachment& dbORV,
                                                       orv::SettingsIni& settings);

} // namespace orv::reports
