#include "accounting/rates/RatesWindowSupport.h"

#include "app/HelpViewer.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace orv::rates {

void installHelp(QWidget* window, int context) {
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
    QObject::connect(f1, &QShortcut::activated, window, [context] { orv::app::showHelpContext(context); });
}

QString wrongRateText() {
    return QStringLiteral("Неверный курс\nКурс — число больше нуля, не более чем с четырьмя знаками после "
                          "запятой (или точки), например 92,5125.");
}

std::optional<orv::Decimal> parseRate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const std::optional<orv::Decimal> rate = orv::Decimal::tryParse(t);
    // A rate is stored with four decimals: a fifth one would be lost; none is zero or less.
    if (!rate || rate->sign() <= 0 || rate->rounded(kRateDecimals) != *rate) return std::nullopt;
    return rate;
}

} // namespace orv::rates
