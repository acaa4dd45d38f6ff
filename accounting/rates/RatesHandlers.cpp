/*
 * Hands the main window one command under mnSystemKursViewClick; the command opens the rate window
 * over owner with its own copy of the context.
 */
#include "accounting/rates/RatesHandlers.h"

namespace orv::rates {

void BindRateCommands(
    const RatesContext& context, QWidget* owner,
    const std::function<void(const QString& handler, std::function<void()> command)>& setCommand) {
    setCommand(QStringLiteral("mnSystemKursViewClick"), [context, owner] { ShowKursWindow(context, owner); });
}

} // namespace orv::rates
