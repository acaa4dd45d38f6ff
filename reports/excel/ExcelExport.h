#pragma once
// The report window's "Экспорт в Excel": the export of the report the preview shows, chosen by
// its layout. Приложение 8-1, 8-2, 8-3 and 6, the annual report, the reconciliation register
// and the two registers of contracts have one; for any other report the button only says so.
//
// Wiring: installExcelExport(window) on each new report window (ReportCommands' prepareWindow
// does it for every window of the report command when registerExcelExport was called).

#include "reports/excel/ExcelBook.h"

#include <QString>

namespace orv::reports {
class ReportCommands;
class TfReports;
} // namespace orv::reports

namespace orv::excelexport {

class ExportUi;

// The layouts that have an export, in the order the button compares them.
const QStringList& exportableLayouts();

// The button's handler with what it shows and where its workbooks come from. Errors go on to
// the caller (the window's button sends them to the application's error handler).
void SpeedButton1Click(orv::reports::TfReports& window, ExportUi& ui, const ExcelBookFactory& books);

// Sets the window's Excel export: the handler above with the progress window, message boxes
// and LibreOffice Calc.
void installExcelExport(orv::reports::TfReports& window);

// Makes the report command install the export on every report window it creates (keeping a
// preparation set before).
void registerExcelExport(orv::reports::ReportCommands& commands);

} // namespace orv::excelexport
