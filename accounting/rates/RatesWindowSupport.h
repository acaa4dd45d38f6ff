#pragma once
// Small pieces the rate window and its dialogs share.

#include "platform/core/Decimal.h"

#include <QString>
#include <optional>

class QWidget;

namespace orv::rates {

// The help topic of the rate window and its dialogs.
inline constexpr int RatesHelpContext = 73;

// F1 on the window opens the help at the topic.
void installHelp(QWidget* window, int context);

// A rate as the user types it: trimmed, with a point or a comma as the decimal separator.
std::optional<orv::Decimal> parseRate(const QString& text);

} // namespace orv::rates
