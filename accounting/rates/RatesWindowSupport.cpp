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

std::optional<orv::Decimal> parseRate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return orv::Decimal::tryParse(t);
}

} // namespace orv::rates
