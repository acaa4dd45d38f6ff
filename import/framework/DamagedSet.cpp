#include "import/framework/DamagedSet.h"

#include "platform/dbf/OutsideTable.h"

#include <QDate>

namespace orv::load {

namespace {

bool allDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

std::optional<QString> office(const QString& part) {
    if (part.size() == 8 && allDigits(part)) return part;
    return std::nullopt;
}

std::optional<QString> digits(const QString& part) {
    if (allDigits(part)) return part;
    return std::nullopt;
}

std::optional<QString> datePart(const QString& part) {
    if (IsNumberDate(part)) return part;
    return std::nullopt;
}

QString rowName(const OutsideTable& table, const QString& tableName, int row, const QString& field) {
    return RowPlace(table, tableName, row, field);
}

} // namespace

QString RowPlace(const OutsideTable& table, const QString& tableName, int row, const QString& field) {
    return QStringLiteral("таблица %1, запись %2, поле %3")
        .arg(tableName)
        .arg(table.recordNumber(row) + 1)
        .arg(field);
}

bool IsNumberDate(const QString& part) {
    if (part.size() != 6 || !allDigits(part)) return false;
    const int yy = part.mid(4, 2).toInt();
    return QDate(yy < 90 ? 2000 + yy : 1900 + yy, part.mid(2, 2).toInt(), part.mid(0, 2).toInt()).isValid();
}

bool NumberPattern::mayBe(const QString& number) const {
    if (only) return number == *only;
    // A part of the declaration's own number that is malformed cannot be told apart either.
    const NumberPattern other = PatternOfNumber(number);
    const auto agrees = [](const std::optional<QString>& mine, const std::optional<QString>& theirs) {
        return !mine || !theirs || *mine == *theirs;
    };
    return agrees(office, other.office) && agrees(date, other.date) && agrees(serial, other.serial);
}

NumberPattern PatternOfNumber(const QString& number) {
    const QStringList parts = number.split(QLatin1Char('/'));
    if (parts.size() == 3) return {office(parts[0]), datePart(parts[1]), digits(parts[2])};
    if (number.size() == 23)
        return {office(number.mid(0, 8)), datePart(number.mid(9, 6)), digits(number.mid(16, 7)), false};
    return {std::nullopt, std::nullopt, std::nullopt, false};
}

NumberPattern PatternOfParts(const QString& officePart, const std::optional<QString>& date,
                             const QString& serial) {
    return {office(officePart), date ? datePart(*date) : std::nullopt, digits(serial)};
}

void DamagedSet::add(const OutsideTable& table, const QString& tableName, int row, const QString& field,
                     const NumberPattern& belongsTo) {
    const QString where = rowName(table, tableName, row, field);
    m_damage.append({QStringLiteral("Набор таблиц поврежден: ") + where + QStringLiteral(" не читается"),
                     where + QStringLiteral(" не читается"), belongsTo});
}

void DamagedSet::addOrphan(const OutsideTable& table, const QString& tableName, int row, const QString& field,
                           const NumberPattern& belongsTo) {
    const QString where = rowName(table, tableName, row, field);
    const QString what = QStringLiteral(": нет декларации с таким ключом");
    m_damage.append({QStringLiteral("Набор таблиц поврежден: ") + where + what, where + what, belongsTo});
}

QStringList DamagedSet::leftOut(const QStringList& numbers) const {
    QStringList lines;
    for (const Damage& d : m_damage) {
        bool claimed = false;
        for (const QString& n : numbers)
            claimed = claimed || d.belongsTo.mayBe(n);
        if (!claimed) lines << QStringLiteral("Строка не загружена: ") + d.row;
    }
    return lines;
}

QString DamagedSet::refusalOf(const QString& number) const {
    for (const Damage& d : m_damage)
        if (d.belongsTo.mayBe(number)) return d.message;
    return {};
}

} // namespace orv::load
