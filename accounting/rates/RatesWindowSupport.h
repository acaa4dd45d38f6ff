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

// The decimals a stored rate keeps.
inline constexpr int kRateDecimals = 4;

// A rate as the user types it: trimmed, with a point or a comma as the decimal separator, more
// than zero and with no more decimals than are stored; nothing for any other text.
std::optional<orv::Decimal> parseRate(const QString& text);
// What a rate that parseRate refused is told with: that it is wrong, and what form a rate takes.
QString wrongRateText();

} // namespace orv::rates
