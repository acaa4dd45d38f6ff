/*
 * Picks and runs the export for the layout a report window shows, and wires it into report
 * windows. registerExcelExport adds to ReportCommands' prepareWindow so that each new window gets
 * installExcelExport. That sets the window's excelExport callback, which blocks a second run,
 * builds the window UI and calls SpeedButton1Click with the Calc book factory. SpeedButton1Click
 * checks the layout against exportableLayouts, builds the texts and context, and sends the work on
 * by the layout's name.
 */
#include "reports/excel/ExcelExport.h"

#include "reports/excel/ExportContext.h"
#include "reports/excel/ExportUi.h"
#include "reports/excel/Pril6Export.h"
#include "reports/excel/Pril8Export.h"
#include "reports/excel/RegisterExports.h"
#include "reports/excel/ReportTexts.h"

#include "reports/ReportCommands.h"
#include "reports/TfReports.h"

#include <memory>

namespace orv::excelexport {

const QStringList& exportableLayouts() {
    static const QStringList layouts = {QStringLiteral("ppPril81"), QStringLiteral("ppPril82"),
                                        QStringLiteral("ppPril83"), QStringLiteral("ppPril6"),
                                        QStringLiteral("ppYear"),   QStringLiteral("ppSverka"),
                                        QStringLiteral("ppPril7"),  QStringLiteral("ppPril7Dop")};
    return layouts;
}

void SpeedButton1Click(orv::reports::TfReports& window, ExportUi& ui, const ExcelBookFactory& books) {
    orv::reports::ReportSession& session = window.session();
    const QString shown = session.layoutName();
    if (!exportableLayouts().contains(shown)) {
        ui.information(QStringLiteral("Выгрузка не доступна для данного отчета!"));
        return;
    }
    ReportTexts texts(session.layout(), window.generated());
    ExportContext context{session.qReport(), session.settings(), texts, ui, books, QString()};
    if (shown == QLatin1String("ppPril81") || shown == QLatin1String("ppPril82") ||
        shown == QLatin1String("ppPril83")) {
        // The last character of the name picks the part: "ppPril82" gives 2.
        Pril8Export(context, shown.right(1).toInt()).run();
    } else if (shown == QLatin1String("ppPril6")) {
        Pril6Export(context).run();
    } else if (shown == QLatin1String("ppYear")) {
        ExportYearToExcel(context);
    } else if (shown == QLatin1String("ppSverka")) {
        const orv::reports::ReportPeriod p = session.period();
        // periodCaption is only set when at least one date is there; otherwise it stays empty, as
        // the context was built.
        if (!p.d1.isEmpty() || !p.d2.isEmpty())
            context.periodCaption = QStringLiteral("за период: ") + p.d1 + QStringLiteral(" - ") + p.d2;
        ExportSverkaToExcel(context);
    } else {
        // Only ppPril7 and ppPril7Dop reach here after the list check; ppPril7Dop passes 1.
        ExportPril7ToExcel(context, shown == QLatin1String("ppPril7Dop") ? 1 : 0);
    }
}

void installExcelExport(orv::reports::TfReports& window) {
    // The export lets window messages run between records: a second click meanwhile is ignored.
    auto running = std::make_shared<bool>(false);
    // The shared flag belongs to this window's callback, so every copy of the lambda sees the same
    // value.
    window.excelExport = [running](orv::reports::TfReports& w) {
        if (*running) return;
        *running = true;
        // Done clears the flag when the callback ends, also when the export throws, so a failed
        // export does not block the button for good.
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{*running};
        WindowExportUi ui(&w);
        SpeedButton1Click(w, ui, calcBookFactory());
    };
}

void registerExcelExport(orv::reports::ReportCommands& commands) {
    auto before = commands.prepareWindow;
    // The earlier preparation runs first, then the export is installed.
    commands.prepareWindow = [before](orv::reports::TfReports& window) {
        if (before) before(window);
        installExcelExport(window);
    };
}

} // namespace orv::excelexport
