/*
 * Opens the vehicle-traffic chart and the Order 2636 report window modally, and packages both as
 * named commands for the main window. Each command holds the owner through a QPointer, so an owner
 * that has been deleted reaches the window as a null parent. The database and settings are
 * captured by reference.
 */
#include "reports/order2636/Order2636Handlers.h"

#include "app/ProgramPaths.h"
#include "reports/order2636/TfTSGraph.h"
#include "reports/order2636/TfmRep_2636.h"

#include <QPointer>

namespace orv::order2636 {

void showTransportGraph(QWidget* owner, orv::fb::Attachment& dbORV) {
    TfTSGraph window(dbORV, owner);
    window.exec();
}

void showReport2636(QWidget* owner, orv::fb::Attachment& dbORV, orv::SettingsIni& settings, int reportKind,
                    const QString& programDir) {
    TfmRep_2636 window(dbORV, settings,
                       programDir.isEmpty() ? orv::app::ProgramPaths::resourcesDir() : programDir, owner);
    window.ReportKind = reportKind;
    window.AppKey = QStringLiteral("Ливорт");
    window.exec();
}

QList<QPair<QString, std::function<void()>>> order2636Handlers(QWidget* owner, orv::fb::Attachment& dbORV,
                                                               orv::SettingsIni& settings) {
    QPointer<QWidget> window(owner);
    // Makes the command for one report kind; the kind is copied into it.
    auto report = [window, &dbORV, &settings](int kind) {
        return [window, &dbORV, &settings, kind] { showReport2636(window.data(), dbORV, settings, kind); };
    };
    return {
        {QStringLiteral("SystemTranspGraphClick"),
         [window, &dbORV] { showTransportGraph(window.data(), dbORV); }},
        {QStringLiteral("mnReport2636TamPredstClick"), report(1)},
        {QStringLiteral("mnReport2636TranzitClick"), report(2)},
        {QStringLiteral("mnReport2636BesposhlClick"), report(3)},
    };
}

} // namespace orv::order2636
