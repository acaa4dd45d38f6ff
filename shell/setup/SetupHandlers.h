#pragma once
// The main window's handler of the settings dialog ("Настройки" > "Параметры..." and the action
// "Настройки программы"), with what it runs.

#include "shell/setup/SetupContext.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QWidget;

namespace orv::setup {

// {"mnCommonIniClick", shows the settings dialog over `owner`}.
QList<QPair<QString, std::function<void()>>> setupHandlers(const SetupContext& context, QWidget* owner);

} // namespace orv::setup
