#include "import/framework/DamagedSet.h"

#include "platform/dbf/OutsideTable.h"

#include <QDate>
#include <QHash>
#include <variant>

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

bool NumberCarriesDate(const QDate& date) {
    return date.isValid() && date.year() >= 1990 && date.year() <= 2089;
}

QList<std::pair<int, int>> RepeatedRecords(const OutsideTable& table) {
    // Rows are grouped by a hash of their fields' values, so that no text of a whole row is built
    // or kept; rows of one group are the same record when every field reads alike and compares
    // equal.
    QList<std::pair<int, int>> out;
    const int fields = table.fieldCount();
    // A cell's hash: equal values of one kind hash alike (a number by its value, not its text).
    const auto cellHash = [&table](int r, int f) -> size_t {
        const OutsideValue& v = table.value(r, f);
        if (std::holds_alternative<std::monostate>(v)) return 0;
        if (const auto* text = std::get_if<QString>(&v)) return qHash(*text, size_t(1));
        if (const auto* whole = std::get_if<qint64>(&v)) return qHash(*whole, size_t(2));
        if (const auto* real = std::get_if<double>(&v)) return qHash(*real == 0 ? 0.0 : *real, size_t(3));
        if (const auto* day = std::get_if<QDate>(&v)) return qHash(day->toJulianDay(), size_t(4));
        return qHash(table.rawText(r, f), size_t(5));
    };
    const auto sameRecord = [&table, fields](int a, int b) {
        for (int f = 0; f < fields; ++f) {
            const OutsideValue& x = table.value(a, f);
            const OutsideValue& y = table.value(b, f);
            if (compareOutsideValues(x, y) != 0) return false;
            if (!std::holds_alternative<QString>(x) && table.rawText(a, f) != table.rawText(b, f))
                return false;
        }
        return true;
    };
    QHash<size_t, QList<int>> byHash;
    byHash.reserve(table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        size_t h = 0;
        for (int f = 0; f < fields; ++f)
            h = qHashMulti(h, cellHash(r, f));
        QList<int>& same = byHash[h];
        for (int earlier : same) {
            if (sameRecord(r, earlier)) {
                out.append({r, earlier});
                break;
            }
        }
        same.append(r);
    }
    return out;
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

void DamagedSet::addDefect(const OutsideTable& table, const QString& tableName, int row, const QString& field,
                           const QString& what, const NumberPattern& belongsTo) {
    const QString where = rowName(table, tableName, row, field) + QStringLiteral(": ") + what;
    m_damage.append({QStringLiteral("Набор таблиц поврежден: ") + where, where, belongsTo});
}

void DamagedSet::addSameNumber(const OutsideTable& table, const QString& tableName, int earlier, int row,
                               const QString& field, const NumberPattern& belongsTo) {
    const QString where = QStringLiteral("таблица %1, записи %2 и %3, поле %4: номер декларации повторяется")
                              .arg(tableName)
                              .arg(table.recordNumber(earlier) + 1)
                              .arg(table.recordNumber(row) + 1)
                              .arg(field);
    m_damage.append({QStringLiteral("Набор таблиц поврежден: ") + where, where, belongsTo});
}

void DamagedSet::addRepeated(const OutsideTable& table, const QString& tableName, int earlier, int row,
                             const NumberPattern& belongsTo) {
    const QString where = QStringLiteral("таблица %1, записи %2 и %3 совпадают во всех полях")
                              .arg(tableName)
                              .arg(table.recordNumber(earlier) + 1)
                              .arg(table.recordNumber(row) + 1);
    m_damage.append({QStringLiteral("Набор таблиц поврежден: ") + where, where, belongsTo});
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
