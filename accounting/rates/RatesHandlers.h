#pragma once
// The main window's rate command by handler name, for the window to bind: "Система" >
// "Курсы валют" (and its action actSystemKursView) run mnSystemKursViewClick, which shows the
// rate window modally.

#include "accounting/rates/TfmValuta.h"

#include <QString>
#include <functional>

class QWidget;

namespace orv::rates {

// Gives "mnSystemKursViewClick" to `setCommand` (the main window's setCommand) as the command
// showing the rate window over `owner`. The context's pointers must outlive the window.
void BindRateCommands(
    const RatesContext& context, QWidget* owner,
    const std::function<void(const QString& handler, std::function<void()> command)>& setCommand);

} // namespace orv::rates
