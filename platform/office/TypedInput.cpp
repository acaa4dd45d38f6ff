/*
 * Reads a typed text the same way whatever the locale. typedValue tries a number first, then a
 * day.month.year date, and otherwise keeps the text; a leading "=" also stays text.
 */
#include "platform/office/TypedInput.h"

#include <QRegularExpression>

namespace orv::office {

std::optional<double> typedNumber(const QString& input) {
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"));
    QString text = input.trimmed();
    if (!re.match(text).hasMatch()) return std::nullopt;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return d;
}

std::optional<QDate> typedDate(const QString& input) {
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})$"));
    const auto m = re.match(input.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    int year = m.captured(3).toInt();
    // Two-digit years: "15.01.24" gives 2024 and "15.01.85" gives 1985.
    if (m.captured(3).size() == 2) year += year < 30 ? 2000 : 1900;
    const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
    // Dates that QDate rejects, such as 31.02.2024, give no date.
    if (!d.isValid()) return std::nullopt;
    return d;
}

QVariant typedValue(const QString& input) {
    if (input.isEmpty()) return {};
    if (input.startsWith(QLatin1Char('='))) return input;
    if (const auto number = typedNumber(input)) return *number;
    if (const auto date = typedDate(input)) return *date;
    return input;
}

} // namespace orv::office
