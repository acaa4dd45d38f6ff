/*
 * Converts between amount texts and Decimal values: spaces and no-break spaces are removed before
 * parsing, and amounts are written with a decimal comma.
 */
#include "reports/excel/Thousands.h"

namespace orv::excelexport {

std::optional<Decimal> amountOf(const QString& text) {
    QString t = text.trimmed();
    t.remove(QChar(0x00A0));
    t.remove(QLatin1Char(' '));
    if (t.isEmpty()) return std::nullopt;
    return Decimal::tryParse(t);
}

QString amountText(const Decimal& value) {
    return value.toPlainString(QLatin1Char(','));
}

} // namespace orv::excelexport
