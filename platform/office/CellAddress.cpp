/*
 * Converts between A1 names and 1-based row and column numbers. Parsing runs from parseRange
 * through parseCellAddress to columnNumber, and rangeOf turns a failed parse into OfficeError.
 * columnLetters, cellName and rangeName build the names back.
 */
#include "platform/office/CellAddress.h"

#include "platform/office/OfficeError.h"

#include <QRegularExpression>
#include <algorithm>

namespace orv::office {

int columnNumber(const QString& letters) {
    // At most three letters, so the largest column is "ZZZ", 18278.
    if (letters.isEmpty() || letters.size() > 3) return 0;
    int n = 0;
    for (QChar ch : letters) {
        const QChar up = ch.toUpper();
        if (up < QLatin1Char('A') || up > QLatin1Char('Z')) return 0;
        // Letters count from 1, not 0: "AB" gives 1, then 1 * 26 + 2 = 28.
        n = n * 26 + (up.unicode() - 'A' + 1);
    }
    return n;
}

QString columnLetters(int column) {
    QString result;
    while (column > 0) {
        // Subtracting 1 before each division handles the missing zero digit: 28 gives rest 1 ('B')
        // and then 1 gives rest 0 ('A'), so "AB"; 26 gives 'Z' and then stops.
        const int rest = (column - 1) % 26;
        result.prepend(QChar('A' + rest));
        column = (column - 1) / 26;
    }
    return result;
}

std::optional<CellRange> parseCellAddress(const QString& address) {
    // Seven digits at most, so toInt cannot overflow; a "$" may precede the letters, the digits or
    // both.
    static const QRegularExpression re(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})$"));
    const auto m = re.match(address.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const int column = columnNumber(m.captured(1));
    const int row = m.captured(2).toInt();
    // Rejects row 0, as in "A0".
    if (column < 1 || row < 1) return std::nullopt;
    return CellRange::cell(row, column);
}

std::optional<CellRange> parseRange(const QString& address) {
    const QStringList parts = address.split(QLatin1Char(':'));
    if (parts.size() == 1) return parseCellAddress(parts[0]);
    // A text with two or more colons, "A1:B2:C3", is rejected.
    if (parts.size() != 2) return std::nullopt;
    const auto a = parseCellAddress(parts[0]);
    const auto b = parseCellAddress(parts[1]);
    if (!a || !b) return std::nullopt;
    // Corners are normalised: "C5:A1" gives top 1, left 1, bottom 5, right 3.
    return CellRange{std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
                     std::max(a->right, b->right)};
}

CellRange rangeOf(const QString& address) {
    const auto r = parseRange(address);
    if (!r) throw OfficeError(QStringLiteral("Неверный адрес ячейки: %1").arg(address));
    return *r;
}

QString cellName(int row, int column) {
    return columnLetters(column) + QString::number(row);
}

QString rangeName(const CellRange& range) {
    // A one-cell range is named as its cell, "C3" rather than "C3:C3".
    if (range.top == range.bottom && range.left == range.right) return cellName(range.top, range.left);
    return cellName(range.top, range.left) + QLatin1Char(':') + cellName(range.bottom, range.right);
}

} // namespace orv::office
