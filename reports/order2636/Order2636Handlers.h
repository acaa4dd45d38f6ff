#pragma once
// The main window's commands of the vehicle-traffic chart and the Order 2636 report, by handler
// name: "SystemTranspGraphClick" ("Отчет по ТС" of the menu "Система"), and
// "mnReport2636TamPredstClick", "mnReport2636TranzitClick", "mnReport2636BesposhlClick" (the
// items of the menu "Приказ № 2636", report kinds 1, 2 and 3; the last two items are disabled).

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QWidget;

namespace orv {
class SettingsIni;
}
namespace orv::fb {
class Attachment;
}

namespace orv::order2636 {

// Shows "Движение ТС" modally with `owner` as parent.
void showTransportGraph(QWidget* owner, orv::fb::Attachment& dbORV);
// Shows the Order 2636 window of the kind modally (layout key "Ливорт"); `programDir` holds
// NSI, TEMPLATE and DOTS (empty: the program's resources folder).
void showReport2636(QWidget* owner, orv::fb::Attachment& dbORV, orv::SettingsIni& settings, int reportKind,
                    const QString& programDir = {});

// The (handler name, command) pairs for the main window. The objects passed must outlive the
// commands' use.
QList<QPair<QString, std::function<void()>>> order2636Handlers(QWidget* owner, orv::fb::Attachment& dbORV,
                                                               orv::SettingsIni& settings);

} // namespace orv::order2636
